// Commands that are declined, answered with nothing, or fail leave the
// user's songs and the current song file as they were.
#include <gtest/gtest.h>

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
