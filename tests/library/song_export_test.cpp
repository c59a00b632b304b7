/*
 * Checks the way of a song out of the library: a PLAY string cut into lines, the ASCII and BASIC
 * text made of it, the name of the export file, and the writing of that file. The text tests
 * compare strings in memory and read them back with the importers. The file tests queue the keys
 * first, because opening an export file that exists asks what to do with it, and then compare the
 * bytes on disk. ExportModeTest runs the whole path, with songs going from a song file straight
 * into the export.
 */
#include "library/song_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange_test_support.h"
#include "library/song_file.h"
#include "library/song_import.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;
using test::keys::kEnter;
using test::keys::kEsc;

Strings linesOf(std::string_view play, std::size_t width = kWrapWidth) {
  Strings lines;
  for (std::string_view line : WrapPlayString(play, width)) lines.emplace_back(line);
  return lines;
}

// Nothing is put between the pieces, which is also how the readers put a broken string together
// again.
std::string joined(const Strings& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

// Commands separated by blanks, cut to `length` characters.
std::string spacedCommands(std::size_t length) {
  // The cut can fall anywhere, even inside a command. A blank left at the end becomes a C, since
  // wrapping would drop it and the count of characters in the tests would not come out. The length
  // must be at least 1, because back() needs a character.
  static const Strings kCommands = {"T120", "L8", "O3", "CDE", "F#4", "G.", "A16", "B-", ">C", "<", "P8", "MS"};
  std::string play;
  for (std::size_t i = 0; play.size() < length; ++i) play += kCommands[i % kCommands.size()] + " ";
  play.resize(length);
  if (play.back() == ' ') play.back() = 'C';
  return play;
}

struct WrapCase {
  const char* name;
  std::string play;
  Strings lines;
};

// Lines are joined again without a blank, and that decides where a cut may fall. In "CD
// 12345678" a cut at the blanks would come back as CD12345678, giving the number to the D, so it
// moves back to before the D. The rest, "D   12345678", has no better place and is cut at the full
// width of 10. A "$" at a line start would read as a title, so it is dropped there along with the
// blanks.
TEST(WrapPlayString, CutsBeforeLettersAndBlanks) {
  // A width of 10 keeps the cases readable; the rule is the same at 76.
  const std::vector<WrapCase> cases = {
      {"fits", "T120L16CDE", {"T120L16CDE"}},
      {"before the last letter", "CDEFGABCDEFG", {"CDEFGABCD", "EFG"}},
      {"blanks before that letter go too", "L16 L16 L16", {"L16 L16", "L16"}},
      {"before a run of blanks", "CD   >>>>>>>>", {"CD", ">>>>>>>>"}},
      {"never where a number would join the note before it", "CD   12345678", {"C", "D   123456", "78"}},
      {"no letter or blank past the first character", "T1234567890", {"T123456789", "0"}},
      {"leading blanks", "   CDE", {"CDE"}},
      {"nothing", "", {}},
      {"only blanks", "     ", {}},
      {"never a title mark at a line start", "ABCDEFGH $X", {"ABCDEFGH", "X"}},
      {"nor at the start of the string", " $ $CDE", {"CDE"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(linesOf(c.play, 10), c.lines) << c.name;
}

TEST(WrapPlayString, TwoHundredSpacedCharactersComeBackWithoutTheBlanksAtTheBreaks) {
  const std::string play = spacedCommands(200);
  const Strings lines = linesOf(play);
  // Two lines of 76 hold at most 152 of the 200 characters.
  ASSERT_GE(lines.size(), 3u);
  std::size_t position = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kWrapWidth);
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ') << line;
    // Each line is the next piece of the string; only blanks lie between.
    while (play[position] == ' ') ++position;
    EXPECT_EQ(play.substr(position, line.size()), line);
    position += line.size();
  }
  // Reaching the end shows that no tail of the string was lost.
  EXPECT_EQ(position, play.size());

  std::string file;
  AppendAsciiSong(file, "Spaced", play);
  AsciiSongReader reader(file);
  ImportedSong song;
  ASSERT_TRUE(reader.next(song));
  EXPECT_EQ(song.title, "Spaced");
  // The blanks at the breaks do not come back, so the joined lines are the measure here, not the
  // original string.
  EXPECT_EQ(song.play, joined(lines));
  EXPECT_FALSE(reader.next(song));
}

TEST(WrapPlayString, HundredCharactersWithoutBlanksBreakBeforeTheLastLetterInReach) {
  std::string play;
  while (play.size() < 100) play += "L16C32";
  play.resize(100);
  const Strings lines = linesOf(play);
  ASSERT_EQ(lines.size(), 2u);
  // The letter itself starts the next line, so it may stand at index 75 at the latest. Here
  // letters stand at every third index, 75 among them, and the lines get 75 and 25 characters.
  const std::size_t last_letter = play.find_last_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", kWrapWidth - 1);
  EXPECT_EQ(lines[0], play.substr(0, last_letter));
  EXPECT_EQ(joined(lines), play);
}

TEST(AsciiExport, WritesTitleWrappedStringAndABlankLine) {
  std::string out;
  AppendAsciiSong(out, "First", "T120 CDE");
  AppendAsciiSong(out, "$Dollar", "");
  // The line between songs holds one blank. An empty string gets no line of its own, and a title
  // that begins with "$" still gets its mark in front.
  EXPECT_EQ(out, "$First\r\nT120 CDE\r\n \r\n$$Dollar\r\n \r\n");
}

TEST(BasicExport, NumbersLinesAndDropsComments) {
  std::string out;
  BasicExport basic;
  basic.AppendSong(out, "Tune", "T120 \"verse one\"CDE");
  basic.AppendSong(out, "", "");
  // An empty title leaves a bare REM without a blank behind it, and an empty string makes no PLAY
  // line.
  EXPECT_EQ(out, "10 REM Tune\r\n20 PLAY \"T120 CDE\"\r\n30 REM\r\n");
  EXPECT_EQ(basic.nextLineNumber(), 40);

  BasicExport after("10 REM Old\r\n  120 PLAY \"C\"\r\nno number\r\n90 END\r\n");
  // The highest number counts, 120 here, not the 90 that comes last; the line without a number is
  // passed over.
  EXPECT_EQ(after.nextLineNumber(), 130);
}

TEST(BasicExport, LongStringsReadBackWithTheBasicImporter) {
  const std::string play = spacedCommands(400) + "\"a comment\" CDE";
  std::string out;
  BasicExport basic;
  basic.AppendSong(out, "Long", play);
  std::string_view rest = out;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    ASSERT_NE(end, std::string_view::npos);
    EXPECT_LE(end, 80u) << rest.substr(0, end);
    rest.remove_prefix(end + 2);
  }
  // The comment goes before the string is cut, and the blanks at the cuts are lost, so the
  // expected text is built in that order.
  EXPECT_EQ(JoinBasicPlayStrings(out), joined(linesOf(WithoutPlayComments(play), BasicExport::kPieceWidth)));
}

// Only the part after the last slash is cut: "../A.B/" keeps its dots, while MY.SONGS.SNG loses
// everything from the first one on. An empty name stays empty.
TEST(ExportFileName, CutsTheFileNameAtItsFirstDot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DEMO.SNG", "DEMO.DAT"},
      {"SONGS/DEMO.SNG", "SONGS/DEMO.DAT"},
      {"./DEMO.SNG", "./DEMO.DAT"},
      {"MY.SONGS.SNG", "MY.DAT"},
      {"../A.B/TUNES.SNG", "../A.B/TUNES.DAT"},
      {"DEMO", "DEMO.DAT"},
      {"", ""},
  };
  for (const auto& [song_file, export_file] : cases) EXPECT_EQ(ExportFileName(song_file), export_file) << song_file;
  EXPECT_EQ(ExportFileName("SONGS/DEMO.SNG", ".BAS"), "SONGS/DEMO.BAS");
}

// The exporter, the screen, the scripted keys and the dialogs come from ExchangeRig. Keys have to
// be queued before exportText is called, because the question about an existing file is answered
// inside it.
class ExportFileTest : public ::testing::Test, protected ExchangeRig {
 protected:
  // Opens `name`, writes `text` and closes it; false when no file was had.
  bool exportText(const std::string& name, const std::string& text) {
    std::optional<ExportFile> file = exporter.OpenExportFile(name);
    if (!file) return false;
    file->text() = text;
    return exporter.CloseExportFile(*file);
  }
  bool fileExistsListShown() const {
    for (int row = 0; row < 25; ++row) {
      if (widgets.rowText(row).find("File exists.") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(ExportFileTest, AnExistingFileIsOverwrittenAppendedToOrLeftAlone) {
  struct Case {
    const char* name;
    std::uint16_t key;
    bool opened;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"overwrite (Enter on the first item)", kEnter, true, "$New\r\n"},
      {"append", test::ScriptedKeys::keyWordFor('a'), true, "OLD\r\n$New\r\n"},
      {"cancel export", test::ScriptedKeys::keyWordFor('C'), false, "OLD\r\n"},
      {"Esc", kEsc, false, "OLD\r\n"},
  };
  for (const Case& c : cases) {
    writeBytes("demo.dat", "OLD\r\n");
    bool shown = false;
    // The look at the screen is queued ahead of the key, so it happens while the list is still
    // open.
    widgets.keys.then([&] { shown = fileExistsListShown(); }).key(c.key);
    EXPECT_EQ(exportText("DEMO.DAT", "$New\r\n"), c.opened) << c.name;
    EXPECT_TRUE(shown) << c.name;
    EXPECT_EQ(readBytes("demo.dat"), c.after) << c.name;
    // The file is found as demo.dat and keeps that name; neither a second DEMO.DAT nor a temporary
    // file may remain.
    EXPECT_EQ(directoryNames(dir.path()), (std::set<std::string>{"demo.dat"})) << c.name;
  }
  EXPECT_FALSE(fileExistsListShown()) << "the list is closed again";
  EXPECT_TRUE(dialogs.alerts().empty());
}

TEST_F(ExportFileTest, AppendingGoesAfterTheLastLineAndBeforeACtrlZ) {
  writeBytes("old.dat", "$Old\r\nCDE\r\n \x1a");
  widgets.keys.text("A");
  ASSERT_TRUE(exportText("OLD.DAT", "$New\r\n"));
  // The last line, a lone blank, had no line end, so it gets one before the new text. The Ctrl-Z
  // stays at the very end.
  EXPECT_EQ(readBytes("old.dat"), "$Old\r\nCDE\r\n \r\n$New\r\n\x1a");
}

TEST_F(ExportFileTest, AppendingKeepsWhatFollowsACtrlZ) {
  // The hex escape ends at the "$"; a hex digit in its place would become part of the escape.
  const std::string hidden = "\x1a$Hidden\r\nGAB\r\n";
  writeBytes("old.dat", "$Old\r\nCDE" + hidden);
  widgets.keys.text("A");
  ASSERT_TRUE(exportText("OLD.DAT", "$New\r\nC\r\n"));
  EXPECT_EQ(readBytes("old.dat"), "$Old\r\nCDE\r\n$New\r\nC\r\n" + hidden);

  // A reader finds the new songs and still stops at the Ctrl-Z.
  const std::string after = readBytes("old.dat");
  AsciiSongReader reader(after);
  ImportedSong song;
  Strings titles;
  while (reader.next(song)) titles.push_back(song.title);
  // Hidden is still in the file but lies behind the Ctrl-Z, so the reader does not offer it.
  EXPECT_EQ(titles, (Strings{"Old", "New"}));
}

TEST_F(ExportFileTest, ANewFileIsCreatedWithTheNameAsShownInTheMatchingDirectory) {
  std::filesystem::create_directory("songs");
  ASSERT_TRUE(exportText("SONGS/DEMO.DAT", "$A\r\n"));
  // The directory is matched without regard to case, while the new file keeps the capitals it was
  // asked for with.
  EXPECT_EQ(directoryNames(dir.path() + "/songs"), (std::set<std::string>{"DEMO.DAT"}));
  EXPECT_EQ(readBytes("songs/DEMO.DAT"), "$A\r\n");
}

TEST_F(ExportFileTest, FailuresAreToldAndNeverTakenForSuccess) {
  // A directory in the file's place and a missing parent directory both fail at opening, before
  // there is any text to lose.
  std::filesystem::create_directory("PLACE.DAT");
  EXPECT_FALSE(exporter.OpenExportFile("PLACE.DAT"));
  EXPECT_FALSE(exporter.OpenExportFile("MISSING/X.DAT"));
  EXPECT_EQ(dialogs.alerts(), (Strings(2, "Error opening export file.  No songs exported.")));

  dialogs.calls.clear();
  writeBytes("full.dat", "OLD\r\n");
  // The failure comes only when the file is closed, after the user has chosen to overwrite; the
  // old contents must survive it.
  files.replace_error = ENOSPC;
  widgets.keys.key(kEnter);
  EXPECT_FALSE(exportText("FULL.DAT", "$New\r\n"));
  EXPECT_EQ(dialogs.alerts(), (Strings{"Disk full.  No songs exported."}));
  EXPECT_EQ(readBytes("full.dat"), "OLD\r\n");
}

class ExportModeTest : public ExportFileTest {
 protected:
  // Loaded when the file was opened and read through.
  SongFiles::LoadResult exportSongFile(const std::string& name) {
    library.currentFileName() = name;
    if (song_files.OpenSongFile(library.currentFileName()) != SongFiles::OpenResult::Opened) {
      return SongFiles::LoadResult::NotLoaded;
    }
    // With the mode passed in, the songs read go to the export instead of the library's list.
    return song_files.LoadSongFile(true, &mode);
  }

  // Both are built from members of the base class, which is complete before them; mode comes
  // second but does not depend on song_files.
  SongFiles song_files{library, dialogs, dos, files};
  ExportMode mode{library, exporter};
};

TEST_F(ExportModeTest, EverySongIsWrittenAndNoneIsKept) {
  const std::string long_play = spacedCommands(120);
  writeBytes("Demo.Sng", "$First\r\nT120 CDE\r\nSecond\r\n" + long_play + "\r\n");
  ASSERT_EQ(exportSongFile("demo.sng"), SongFiles::LoadResult::Loaded);
  EXPECT_TRUE(mode.exported());
  EXPECT_EQ(mode.songsWritten(), 2);
  std::string expected;
  AppendAsciiSong(expected, "First", "T120 CDE");
  AppendAsciiSong(expected, "Second", long_play);
  // The song file is Demo.Sng, opened as demo.sng, and the export file is named in capitals. The
  // second string, 120 characters on one line, is written wrapped.
  EXPECT_EQ(readBytes("DEMO.DAT"), expected);
  EXPECT_TRUE(library.songs().empty());
  EXPECT_NE(dialogs.find(FakeDialogs::Kind::Message, "Exporting songs..."), nullptr);
  EXPECT_EQ(dialogs.openMessages(), 0u);
  EXPECT_TRUE(dialogs.alerts().empty());
}

TEST_F(ExportModeTest, TheExportFileIsFoundWithoutRegardToCase) {
  writeBytes("TUNES.SNG", "A\r\nC\r\n");
  writeBytes("tunes.dat", "OLD\r\n");
  widgets.keys.text("a");
  ASSERT_EQ(exportSongFile("TUNES.SNG"), SongFiles::LoadResult::Loaded);
  EXPECT_EQ(readBytes("tunes.dat"), "OLD\r\n$A\r\nC\r\n \r\n");
  EXPECT_EQ(directoryNames(dir.path()), (std::set<std::string>{"TUNES.SNG", "tunes.dat"}));
}

TEST_F(ExportModeTest, CancellingOrAFullDiskExportsNothing) {
  writeBytes("TUNES.SNG", "A\r\nC\r\n");
  writeBytes("TUNES.DAT", "OLD\r\n");
  widgets.keys.key(kEsc);
  // Esc refuses the export file, so the song file is not read through and no alert appears.
  EXPECT_EQ(exportSongFile("TUNES.SNG"), SongFiles::LoadResult::NotLoaded);
  EXPECT_FALSE(mode.exported());

  files.replace_error = ENOSPC;
  widgets.keys.key(kEnter);
  // The songs were read to the end before the write failed, so the result is still Loaded. Only
  // exported() tells whether the export file was written.
  EXPECT_EQ(exportSongFile("TUNES.SNG"), SongFiles::LoadResult::Loaded);
  EXPECT_FALSE(mode.exported());
  EXPECT_EQ(dialogs.alerts(), (Strings{"Disk full.  No songs exported."}));
  EXPECT_EQ(readBytes("TUNES.DAT"), "OLD\r\n");
}

}  // namespace
}  // namespace tarvik
