// Commands that are declined, answered with nothing, or fail leave the
// user's songs and the current song file as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <string_view>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlF = 0x2106;
constexpr const char* kThree = "T0\r\nA\r\nT1\r\nB\r\nT2\r\nC\r\n";

std::uint16_t letter(char c) { return ScriptedKeys::keyWordFor(c); }

std::string titlesOf(const TestMachine& m) {
  std::string found;
  for (const SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
    found += std::string(song->text->title()) + ";";
  }
  return found;
}

// Started without a song file (Esc at the start-up prompt), a song typed in:
// changed songs that no file holds.
void unsavedSong(TestMachine& m) {
  m.keys.key(keys::kEsc).key(keys::kIns).text("Mine").key(keys::kEnter);
}

// YES to saving first, then Enter on the empty name box: the command stops
// as after Esc, and the typed song is still there.
TEST(KeptWork, AnEmptyNameAfterYesStopsTheCommand) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"Load", {kCtrlF, letter('l'), letter('o'), keys::kEnter, letter('y'), keys::kEnter, keys::kEsc}},
      {"Append", {kCtrlF, letter('a'), letter('o'), keys::kEnter, letter('y'), keys::kEnter, keys::kEsc}},
      {"New", {kCtrlF, letter('n'), letter('f'), keys::kEnter, letter('y'), keys::kEnter, keys::kEsc}},
      {"Exit", {keys::kEnter, letter('y'), keys::kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("O.SNG", kThree);
    unsavedSong(m);
    for (std::uint16_t word : c.keys) m.keys.key(word);
    m.keys.then([&] {
      EXPECT_EQ(titlesOf(m), "Mine;");
      EXPECT_TRUE(m.program->library().changed());
      EXPECT_EQ(m.program->library().currentFileName(), "");
      EXPECT_TRUE(onScreen(m.memory(), "Current .SNG file:          <NO FILE>")) << m.screen();
    });
    // Leaving for real: Esc, and YES to throwing the changes away.
    m.keys.key(keys::kEsc).key(letter('y'));
    EXPECT_EQ(m.run({}), 0);
    EXPECT_TRUE(m.keys.empty()) << "the program ended before the script did";
    EXPECT_FALSE(m.directory.exists("F.SNG"));
  }
}

// A copy declined at the overwrite question, a load whose creation is
// declined, and every "Error creating file." keep the current song file:
// its name stays on the file line, and a save still writes it.
TEST(KeptWork, ADeclinedOrFailedCommandKeepsTheCurrentSongFile) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
  };
  const auto named = [](char command, std::string_view name, std::vector<std::uint16_t> after) {
    std::vector<std::uint16_t> words = {kCtrlF, letter(command)};
    for (char c : name) words.push_back(letter(c));
    words.push_back(keys::kEnter);
    words.insert(words.end(), after.begin(), after.end());
    return words;
  };
  const Case cases[] = {
      {"Copy, NO to overwriting", named('c', "old", {letter('n')})},
      {"New, NO to overwriting", named('n', "old", {letter('n')})},
      {"Load, Esc at creating", named('l', "absent", {keys::kEsc})},
      {"Load, NO to creating", named('l', "absent", {letter('n')})},
      {"Load, creation fails", named('l', "nowhere/x", {letter('y'), keys::kEsc})},
      {"Load, a directory", named('l', "dir", {keys::kEsc})},
      {"Copy, a directory", named('c', "dir", {keys::kEsc})},
      {"Copy, a FIFO", named('c', "pipe", {keys::kEsc})},
      {"Copy, nowhere", named('c', "nowhere/x", {keys::kEsc})},
      {"New, a FIFO", named('n', "pipe", {keys::kEsc})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("SONGS.SNG", kThree);
    m.writeFile("OLD.SNG", "Old\r\nG\r\n");
    std::filesystem::create_directory(m.directory.path() + "/DIR.SNG");
    ASSERT_EQ(::mkfifo((m.directory.path() + "/PIPE.SNG").c_str(), 0600), 0);
    for (std::uint16_t word : c.keys) m.keys.key(word);
    m.keys.then([&] {
      EXPECT_EQ(m.program->library().currentFileName(), "SONGS.SNG");
      EXPECT_TRUE(onScreen(m.memory(), "Current .SNG file:              SONGS")) << m.screen();
    });
    // Delete the first song and save: the current file takes it.
    m.keys.key(keys::kDel).key(letter('y')).key(kCtrlF).key(letter('s')).key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty()) << "the program ended before the script did";
    EXPECT_EQ(m.readFile("SONGS.SNG"), "T1\r\nB\r\nT2\r\nC\r\n");
    EXPECT_EQ(m.readFile("OLD.SNG"), "Old\r\nG\r\n");
    EXPECT_FALSE(m.directory.exists("ABSENT.SNG"));
  }
}

// The Save command itself keeps its meaning: an empty name saves nothing.
TEST(KeptWork, SaveWithAnEmptyNameWritesNothing) {
  TestMachine m;
  unsavedSong(m);
  m.keys.key(kCtrlF).key(letter('s')).key(keys::kEnter).then([&] { EXPECT_EQ(titlesOf(m), "Mine;"); });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({}), 0);
}

}  // namespace
}  // namespace tarvik::test
