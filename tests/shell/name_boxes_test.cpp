#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlE = 0x1205;
constexpr std::uint16_t kCtrlF = 0x2106;
constexpr std::uint16_t kCtrlS = 0x1F13;
constexpr std::uint16_t kCtrlU = 0x1615;
constexpr std::uint16_t kTab = 0x0F09;

constexpr const char* kTwo = "One\r\nC\r\nTwo\r\nD\r\n";

std::uint16_t letter(char c) { return ScriptedKeys::keyWordFor(c); }

// The song files in the machine's directory, sorted.
std::vector<std::string> songFiles(const TestMachine& m) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m.directory.path())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".SNG")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "a", the three Ctrl letters of the Menu Bar, Tab, "b": what a user types
// out of habit into a name box. Only the letters are names.
void typeHabits(ScriptedKeys& keys) {
  keys.key(letter('a')).key(kCtrlS).key(kCtrlE).key(kCtrlF).key(kTab).key(letter('b'));
}

// Every name box refuses a control character with one beep, as the song
// editor's fields do, so none reaches a file's name.
TEST(NameBoxes, ControlCharactersAreRefusedWithOneBeepEach) {
  struct Case {
    const char* box;
    // Keys that open the box from the main screen, its text emptied.
    std::vector<std::uint16_t> open;
    // Keys that leave it and come back to the main screen.
    std::vector<std::uint16_t> leave;
  };
  const std::vector<std::uint16_t> file_box_leave = {keys::kEsc, keys::kEsc};
  const Case cases[] = {
      {"Load", {kCtrlF, letter('l')}, file_box_leave},
      {"Append", {kCtrlF, letter('a')}, file_box_leave},
      {"Copy", {kCtrlF, letter('c')}, file_box_leave},
      {"New", {kCtrlF, letter('n')}, file_box_leave},
      {"Import", {kCtrlF, letter('i'), keys::kEnter, keys::kEnter}, file_box_leave},
      {"Export", {kCtrlF, letter('e'), keys::kEnter, keys::kEnter, kCtrlU}, file_box_leave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwo);
    for (std::uint16_t word : c.open) m.keys.key(word);
    std::size_t tones_before = 0;
    m.keys.then([&] { tones_before = m.audio.changes().size(); });
    typeHabits(m.keys);
    m.keys.then([&] {
      EXPECT_TRUE(onScreen(m.memory(), "[ab ")) << m.screen();
      // Four beeps, each a tone on and off.
      EXPECT_EQ(m.audio.changes().size() - tones_before, 8u);
    });
    for (std::uint16_t word : c.leave) m.keys.key(word);
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
}

// The name typed is the name made: Copy with the habits typed writes AB.SNG
// and no file with a control character in its name.
TEST(NameBoxes, CopyMakesTheFileOfTheLettersAlone) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kTwo);
  m.keys.key(kCtrlF).key(letter('c'));
  typeHabits(m.keys);
  m.keys.key(keys::kEnter).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("AB.SNG"), kTwo);
  EXPECT_EQ(songFiles(m), (std::vector<std::string>{"AB.SNG", "SONGS.SNG"}));
}

// The start-up prompt, and the pattern typed there for the picker.
TEST(NameBoxes, TheStartUpPromptTakesOnlyTheLetters) {
  TestMachine m;
  m.writeFile("AB.SNG", kTwo);
  std::size_t tones_before = 0;
  m.keys.then([&] { tones_before = m.audio.changes().size(); });
  typeHabits(m.keys);
  m.keys.text("*").then([&] {
    EXPECT_TRUE(onScreen(m.memory(), "[ab* ")) << m.screen();
    EXPECT_EQ(m.audio.changes().size() - tones_before, 8u);
  });
  // The picker lists AB.SNG; Enter loads it.
  m.keys.key(keys::kEnter).key(keys::kEnter).then([&] {
    EXPECT_EQ(m.program->library().currentFileName(), "AB.SNG");
  });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({}), 0);
}

}  // namespace
}  // namespace tarvik::test
