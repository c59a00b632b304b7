/*
 * Checks the song file format on strings in memory: a title line and a PLAY line for each song.
 * The reader is tried with odd line ends, Ctrl-Z, "$" titles and over-long lines, the writer by
 * its exact bytes and by reading them back, and the rule for file names by a table.
 */
#include "library/song_file_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using Songs = std::vector<std::pair<std::string, std::string>>;

// Reads songs until next() reports no more. When asked, it also tells whether at least one of them
// was cut.
Songs readAll(const std::string& bytes, bool* shortened = nullptr) {
  SongFileReader reader(bytes);
  SongFileEntry entry;
  Songs songs;
  bool any_cut = false;
  while (reader.next(entry)) {
    songs.emplace_back(entry.title, entry.play);
    any_cut = any_cut || entry.shortened;
  }
  // Written even when nothing was cut, so a variable used for a second call does not keep its old
  // value.
  if (shortened != nullptr) *shortened = any_cut;
  return songs;
}

// Lines are taken in pairs, so a title left without a partner gives no song. The literal with
// Ctrl-Z inside a line is split in two because the E after \x1a would be read as another hex
// digit.
TEST(SongFileReader, ReadsTwoLinesPerSong) {
  const struct {
    const char* what;
    std::string bytes;
    Songs songs;
  } cases[] = {
      {"CR LF", "One\r\nT120 CDE\r\nTwo\r\nO3 G\r\n", {{"One", "T120 CDE"}, {"Two", "O3 G"}}},
      {"bare LF", "One\nCDE\n", {{"One", "CDE"}}},
      {"mixed line ends", "One\r\nCDE\nTwo\nG\r\n", {{"One", "CDE"}, {"Two", "G"}}},
      {"no line end at the end", "One\r\nCDE", {{"One", "CDE"}}},
      {"a last title without PLAY line is ignored", "One\r\nCDE\r\nLonely\r\n", {{"One", "CDE"}}},
      {"three lines load one song", "A\r\nB\r\nC", {{"A", "B"}}},
      {"empty file", "", {}},
      {"a lone title", "Title\r\n", {}},
      {"Ctrl-Z ends the file", "One\r\nCDE\r\n\x1aTwo\r\nG\r\n", {{"One", "CDE"}}},
      {"Ctrl-Z inside a line", "One\r\nCD\x1a" "E\r\n", {{"One", "CD"}}},
      {"dollar title", "$Word\r\nCDE\r\n", {{"Word", "CDE"}}},
      {"only one dollar goes", "$$Cash\r\nCDE\r\n", {{"$Cash", "CDE"}}},
      {"a dollar later in the title stays", "Price $5\r\nC\r\n", {{"Price $5", "C"}}},
      {"empty lines are empty texts", "\r\n\r\n", {{"", ""}}},
      {"blanks are kept", "  Title  \r\n C D \r\n", {{"  Title  ", " C D "}}},
      {"a lone CR is a character", "A\rB\r\nC\r\n", {{"A\rB", "C"}}},
      {"code page 437 bytes pass through", "\x82t\xe9 \x0e\r\n\x9c\xff\r\n", {{"\x82t\xe9 \x0e", "\x9c\xff"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(readAll(c.bytes), c.songs) << c.what;
}

TEST(SongFileReader, CutsOverLongLinesAndSaysSo) {
  bool shortened = false;
  const std::string long_title(80, 't');
  const std::string long_play(1700, 'p');
  const Songs songs = readAll(long_title + "\r\n" + long_play + "\r\nNext\r\nC\r\n", &shortened);
  // Had the four surplus title characters been left unread, they would have become the PLAY line.
  ASSERT_EQ(songs.size(), 2u) << "the rest of a long line does not become the next line";
  EXPECT_EQ(songs[0].first, std::string(76, 't'));
  EXPECT_EQ(songs[0].second, std::string(1680, 'p'));
  EXPECT_EQ(songs[1], (std::pair<std::string, std::string>{"Next", "C"}));
  EXPECT_TRUE(shortened);

  // Lines exactly at the limits, and a "$" before 76 characters, are whole.
  readAll("$" + std::string(76, 't') + "\r\n" + std::string(1680, 'p') + "\r\n", &shortened);
  // The title line is 77 characters long here, but the "$" comes off before the limit of 76
  // applies.
  EXPECT_FALSE(shortened);
}

TEST(SongFileWriter, WritesCrLfAndProtectsALeadingDollar) {
  std::string out;
  AppendSongLines(out, "One", "T120 CDE");
  AppendSongLines(out, "", "");
  AppendSongLines(out, "$Cash", "C");
  // A song with no title and no music is two empty lines, and a leading "$" is doubled because the
  // reader takes one off.
  EXPECT_EQ(out, "One\r\nT120 CDE\r\n\r\n\r\n$$Cash\r\nC\r\n");
  EXPECT_EQ(readAll(out), (Songs{{"One", "T120 CDE"}, {"", ""}, {"$Cash", "C"}}));
}

// A dot anywhere in the path keeps the extension away, so "my.dir/songs" and "../songs" get none.
// Upper-casing changes ASCII letters alone: the bytes \x82 and \xe9 stay.
TEST(SongFileName, UpperCasesAndAddsTheExtensionWhenThereIsNoDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"songs", "SONGS.SNG"},
      {"Songs.sng", "SONGS.SNG"},
      {"songs.", "SONGS."},
      {"tunes.dat", "TUNES.DAT"},
      {"my.dir/songs", "MY.DIR/SONGS"},
      {"../songs", "../SONGS"},
      {"music/songs", "MUSIC/SONGS.SNG"},
      {"/tmp/x/a", "/TMP/X/A.SNG"},
      {"\x82t\xe9", "\x82T\xe9.SNG"},
  };
  for (const auto& [typed, name] : cases) EXPECT_EQ(SongFileName(typed), name) << typed;
}

}  // namespace
}  // namespace tarvik
