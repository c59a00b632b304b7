#include <gtest/gtest.h>

#include <string>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kSpace = 0x3920;

// F9 on the Display of Songs steps through the current song: the string
// over the screen, the command about to run marked, and the end prompt.
TEST(SongDebuggerScreen, StartMarkedStepAndEndPrompt) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "Steps|in the|debugger\r\nL8 C D E\r\nSecond\r\nG\r\n");
  const auto snap = [&](const std::string& name) { return [&m, name] { expectScreen(m.screen(), name); }; };
  std::string main_screen;
  m.keys.then([&] { main_screen = m.screen(); })
      .key(keys::kF9)
      .then(snap("debugger_start"))
      .key(kSpace)
      .key(kSpace)
      .key(kSpace)
      .then(snap("debugger_marked_step"))
      .key(kSpace)
      .key(kSpace)
      .key(kSpace)
      .key(kSpace)
      .then(snap("debugger_end_prompt"))
      .key(keys::kEsc)
      .then([&] { EXPECT_EQ(m.screen(), main_screen) << "Esc at the end prompt leaves the song"; })
      .key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

}  // namespace
}  // namespace tarvik::test
