#include <gtest/gtest.h>

#include <string>

#include "tui/tui_rig.h"

namespace tarvik::tui_test {
namespace {

using test::keys::kCtrlBreak;
using test::keys::kDel;
using test::keys::kEnter;
using test::keys::kF3;
using test::keys::kIns;
using test::keys::kUp;

using bios_key::kAltF10;
using bios_key::kF10;
using bios_key::kShiftF10;
constexpr std::uint16_t kShiftF2 = bios_key::word(bios_key::scan::kShiftF1 + 1);
constexpr std::uint16_t kKeyA = 0x1E61;

// The main screen's Status Line: clock, banner, lock indicators from 22.
void mainStatusLine(TuiRig& rig) {
  rig.text.clearRow(24, 0x05);
  rig.screen.gotoCell(24, 9);
  rig.text.putFormatted("\x18Tarvik  v1.00");
  ScreenGeometry& g = rig.text.geometry();
  g.statusRow = 24;
  g.indicatorColumn = 22;
  g.statusTextColumn = 80;
}

TEST(KeyboardInput, GetKeyModes) {
  struct Case {
    std::uint16_t key_word;
    int mode0, mode1, mode2;
  };
  const Case cases[] = {
      {kKeyA, 97, 97, 97},
      {kEnter, key::kEnter, key::kEnter, key::kEnter},
      {kF3, '3', '3', '3'},
      {kF10, '0', '0', '0'},
      {kShiftF2, '@', '@', '@'},
      {kShiftF10, ')', ')', ')'},
      {kUp, 0, key::scan::kUp, key::kUp},
      {kAltF10, key::scan::kAlt0, key::scan::kAlt0, key::extended(key::scan::kAlt0)},
      {kDel, 0, key::scan::kDel, key::kDel},
  };
  for (const Case& c : cases) {
    TuiRig rig;
    rig.keys.key(c.key_word).key(c.key_word).key(c.key_word);
    EXPECT_EQ(rig.input.getKey(0), c.mode0) << std::hex << c.key_word;
    EXPECT_EQ(rig.input.getKey(1), c.mode1) << std::hex << c.key_word;
    EXPECT_EQ(rig.input.getKey(2), c.mode2) << std::hex << c.key_word;
  }
}

TEST(KeyboardInput, InsIsSwallowedWhereItIsNotAllowed) {
  TuiRig rig;
  rig.keys.key(kIns).key(kKeyA).key(kIns).key(kIns).key(kIns);
  EXPECT_EQ(rig.input.getKey(2), 'a');
  rig.input.setInsertKeyAllowed(true);
  EXPECT_EQ(rig.input.getKey(2), key::kIns);
  EXPECT_EQ(rig.input.getKey(0), key::scan::kIns);
}

TEST(KeyboardInput, PollOffersEveryKeyToTheHotKeys) {
  TuiRig rig;
  std::vector<int> offered;
  rig.hooks.hotKey = [&](int character, int scan) {
    offered.push_back(scan << 8 | character);
    if (character != 'x') return false;
    rig.input.readKeyNoWait();
    return true;
  };
  rig.keys.text("xy");
  EXPECT_FALSE(rig.input.pollKey());  // nothing has arrived yet
  rig.input.waitKey();
  EXPECT_EQ(rig.input.readKeyNoWait(), test::ScriptedKeys::keyWordFor('y'));
  EXPECT_EQ(offered, (std::vector<int>{test::ScriptedKeys::keyWordFor('x'), test::ScriptedKeys::keyWordFor('y')}));
  EXPECT_EQ(rig.input.readKeyNoWait(), 0);
  EXPECT_EQ(rig.input.peekKey().character, 0);
}

TEST(KeyboardInput, CtrlBreakGoesToTheBreakHandler) {
  struct Broken {};
  TuiRig rig;
  rig.hooks.breakHandler = [] { throw Broken{}; };
  rig.keys.key(kKeyA).key(kCtrlBreak);
  EXPECT_EQ(rig.input.getKey(2), 'a');
  EXPECT_THROW(rig.input.getKey(2), Broken);
}

TEST(KeyboardInput, LockIndicatorText) {
  struct Case {
    std::uint8_t flags;
    const char* text;
  };
  const Case cases[] = {
      {kInsertBit | kNumLockBit, " <Ins>push  NUMLOCK scrlock "},
      {kInsertBit | kCapsLockBit | kNumLockBit | kScrollLockBit, " <Ins>PUSH  NUMLOCK SCRLOCK "},
      {0, " <Ins>over  numlock scrlock "},
      {kCapsLockBit | kScrollLockBit | 0x0F, " <Ins>OVER  numlock SCRLOCK "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyboardInput::lockIndicatorText(c.flags), c.text);
    EXPECT_EQ(KeyboardInput::lockIndicatorText(c.flags).size(), 28u);
  }
}

TEST(KeyboardInput, StatusLineGolden) {
  TuiRig rig({.ticks_at_start = 12 * 65543 + 1000});
  mainStatusLine(rig);
  int conductor_calls = 0;
  rig.hooks.conductorStatusText = [&] {
    ++conductor_calls;
    rig.text.putFormatted("Contralto Full   Tempo ");
    rig.text.putNumber(100, 3, 1);
    rig.text.putFormatted("%");
  };
  rig.input.setLastShiftFlags(rig.input.shiftFlags());
  rig.input.showClockNow();
  // Nothing changed since start-up: no indicators yet.
  rig.input.pollKey();
  EXPECT_EQ(conductor_calls, 0);
  rig.keys.setLockStates(kNumLockBit);
  rig.input.pollKey();
  EXPECT_EQ(conductor_calls, 1);
  EXPECT_EQ(rig.rowText(24, 22, 49), " <Ins>push  NUMLOCK scrlock ");
  expectScreen(rig.dump(), "status_line");

  // The same flags again: nothing is drawn; a redraw request draws.
  rig.input.pollKey();
  EXPECT_EQ(conductor_calls, 1);
  rig.input.requestStatusRedraw();
  rig.input.pollKey();
  EXPECT_EQ(conductor_calls, 2);
  // An Ins read as a command leaves the Insert state alone; only a text
  // field toggles it.
  rig.keys.key(kIns).key(kKeyA);
  EXPECT_EQ(rig.input.getKey(0), 'a');
  EXPECT_EQ(rig.rowText(24, 22, 49), " <Ins>push  NUMLOCK scrlock ");
  EXPECT_EQ(conductor_calls, 2);
  rig.input.toggleInsert();
  rig.input.pollKey();
  EXPECT_EQ(rig.rowText(24, 22, 49), " <Ins>over  NUMLOCK scrlock ");
  EXPECT_EQ(conductor_calls, 3);
}

TEST(KeyboardInput, NothingIsDrawnBeforeThereIsAStatusLine) {
  TuiRig rig;
  int conductor_calls = 0;
  rig.hooks.conductorStatusText = [&] { ++conductor_calls; };
  rig.keys.setLockStates(kCapsLockBit);
  rig.input.requestStatusRedraw();
  const ScreenImage before = rig.image();
  rig.input.showClockNow();
  rig.input.pollKey();
  EXPECT_EQ(rig.image(), before);
  EXPECT_EQ(conductor_calls, 0);
  // Without an indicator column only the Conductor mark is taken.
  rig.text.geometry().statusRow = 24;
  rig.input.pollKey();
  EXPECT_EQ(conductor_calls, 0);
}

TEST(KeyboardInput, ClockShowsTheTimeOfDayAcrossMidnight) {
  // 23:59:59 is ticks 1573022 to 1573039; the day has 1573040.
  TuiRig rig({.ticks_at_start = 1573022});
  mainStatusLine(rig);
  rig.input.showClockNow();
  EXPECT_EQ(rig.rowText(24, 0, 7), "23:59:59");
  // At midnight the count starts again; the new day's ticks count as the
  // time since the last update.
  rig.clock.advance(tickStart(18));
  rig.input.idleTick();
  EXPECT_EQ(rig.rowText(24, 0, 7), "23:59:59");
  rig.clock.advance(tickStart(27) - tickStart(18));
  rig.input.idleTick();
  EXPECT_EQ(rig.input.biosTicks(), 9u);
  EXPECT_EQ(rig.rowText(24, 0, 7), "00:00:00");

  // A time base from before midnight keeps counting into the new day.
  rig.input.setClockBase(1573040 - 182);
  rig.clock.advance(tickStart(36) - tickStart(27));
  rig.input.idleTick();
  EXPECT_EQ(rig.rowText(24, 0, 7), "00:00:10");
  // The digits keep the cells' attributes.
  EXPECT_EQ(rig.image().attribute(24, 3), 0x05);

  // Off row 24 only hours and minutes, from column 1.
  rig.text.geometry().statusRow = 20;
  rig.input.setClockBase(0);
  rig.clock.advance(tickStart(45) - tickStart(36));
  rig.input.idleTick();
  EXPECT_EQ(rig.rowText(20, 0, 6), " 00:00 ");

  // A negative base switches the clock off.
  rig.input.setClockBase(-1);
  const ScreenImage before = rig.image();
  rig.clock.advance(tickStart(100));
  rig.input.idleTick();
  EXPECT_EQ(rig.image(), before);
}

TEST(KeyboardInput, WaitKeyBlocksUntilTheNextClockUpdate) {
  TuiRig rig;
  mainStatusLine(rig);
  rig.keys.keyAt(10 * kPitClocksPerSecond, kKeyA);
  rig.input.waitKey();
  // The key stays waiting for the caller.
  EXPECT_TRUE(rig.input.keyAvailable());
  EXPECT_EQ(rig.clock.now(), 10 * kPitClocksPerSecond);
  // Woken once for each update (every 9 ticks, 20 of them in 10 s) and
  // once more for the key: never spinning.
  EXPECT_EQ(rig.counting.waits, 21);
  EXPECT_EQ(rig.input.lastClockTick(), 180u);
  EXPECT_EQ(rig.rowText(24, 0, 7), "00:00:09");
  EXPECT_EQ(rig.input.getKey(0), 'a');

  // Without a Status Line there is nothing to wake up for.
  TuiRig quiet;
  quiet.keys.keyAt(60 * kPitClocksPerSecond, kKeyA);
  quiet.input.waitKey();
  EXPECT_EQ(quiet.counting.waits, 1);

  // With the clock off the lock keys are still looked at now and then.
  TuiRig no_clock;
  mainStatusLine(no_clock);
  no_clock.input.setClockBase(-1);
  no_clock.keys.keyAt(5 * kPitClocksPerSecond, kKeyA);
  no_clock.input.waitKey();
  EXPECT_GE(no_clock.counting.waits, 10);
  EXPECT_LE(no_clock.counting.waits, 12);
}

}  // namespace
}  // namespace tarvik::tui_test
