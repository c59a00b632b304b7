// A command that writes songs says what it wrote, on the Status Line for a
// few seconds, without waiting for a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pit_time.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlF = 0x2106;
constexpr std::uint16_t kAlt0 = 0x8100;
constexpr const char* kThree = "T0\r\nA\r\nT1\r\nB\r\nT2\r\nC\r\n";

std::uint16_t letter(char c) { return ScriptedKeys::keyWordFor(c); }

// The Status Line from the lock indicators' column on, blanks trimmed.
std::string statusText(const TestMachine& m) {
  std::string row;
  for (int c = 22; c < 80; ++c) row += static_cast<char>(m.memory().character(24, c));
  const std::size_t first = row.find_first_not_of(' ');
  return first == std::string::npos ? "" : row.substr(first, row.find_last_not_of(' ') - first + 1);
}

TEST(WrittenNotice, SaveCopyAndExportSayWhatWasWritten) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    std::string told;
  };
  const Case cases[] = {
      {"Save", {keys::kDel, letter('y'), kCtrlF, letter('s')}, "2 songs saved to SONGS.SNG."},
      {"Copy", {kCtrlF, letter('c'), letter('m'), letter('i'), letter('n'), letter('e'), keys::kEnter},
       "3 songs saved to MINE.SNG."},
      {"Export", {kCtrlF, letter('e'), keys::kEnter, keys::kEnter, keys::kEnter}, "3 songs exported to SONGS.DAT."},
      {"Export to a sound file", {kCtrlF, letter('e'), keys::kEnter, keys::kDown, keys::kDown, keys::kEnter, keys::kEnter},
       "3 songs exported to SONGS.WAV."},
      {"Export of titles", {kCtrlF, letter('e'), keys::kDown, keys::kEnter, keys::kEnter},
       "3 titles exported to SONGS.TXT."},
      {"Save before loading",
       {keys::kDel, letter('y'), kCtrlF, letter('l'), letter('o'), keys::kEnter, letter('y')},
       "2 songs saved to SONGS.SNG."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("SONGS.SNG", kThree);
    m.writeFile("O.SNG", kThree);
    for (std::uint16_t word : c.keys) m.keys.key(word);
    bool gone_checked = false;
    m.keys.then([&] {
      EXPECT_EQ(statusText(m), c.told) << m.screen();
      // It stands a few seconds, then the Status Line is as before.
      m.keys.keyAt(m.clock.now() + 2 * kPitClocksPerSecond, keys::kF8).then([&] {
        EXPECT_EQ(statusText(m), c.told);
        m.keys.keyAt(m.clock.now() + 4 * kPitClocksPerSecond, keys::kF8).then([&] {
          EXPECT_EQ(statusText(m).find(c.told), std::string::npos) << m.screen();
          gone_checked = true;
          m.keys.key(keys::kEsc);
        });
      });
    });
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_TRUE(gone_checked);
  }
}

// A save that was not made tells nothing.
TEST(WrittenNotice, NothingIsToldWithoutAWrite) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThree);
  // Copy onto an existing file, declined.
  m.writeFile("OLD.SNG", kThree);
  m.keys.key(kCtrlF).key(letter('c')).text("old").key(keys::kEnter).key(letter('n')).then([&] {
    EXPECT_EQ(statusText(m).find("saved"), std::string::npos) << m.screen();
  });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

// Alt 0 saves and leaves with the screen: what was written is told on the
// terminal left behind.
TEST(WrittenNotice, AltZeroTellsTheSaveOnTheWayOut) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThree);
  m.keys.key(keys::kDel).key(letter('y')).key(kAlt0);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.program->farewellText(), "2 songs saved to SONGS.SNG.\n");
  EXPECT_EQ(m.readFile("SONGS.SNG"), "T1\r\nB\r\nT2\r\nC\r\n");
}

}  // namespace
}  // namespace tarvik::test
