/*
 * Turns buffered BIOS key words into key codes for the screens and keeps the Status Line's clock,
 * lock indicators and short notices current while a screen waits. The waits share one loop: update
 * the clock, poll for a key, then block until input, the next tick due or the caller's deadline.
 * The poll offers a typed key to the Hot Keys before the caller sees it, and the key reported
 * stays buffered until it is read. Clock, indicators and notices share the status row, so a
 * standing notice holds back the indicators, which are drawn again when its time is up.
 */
#include "tui/keyboard_input.h"

#include <algorithm>

#include "platform/pc/clock.h"
#include "platform/pc/key_input.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pit_time.h"
#include "platform/pc/timer_tick.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kLastColumn = ScreenDriver::kColumns - 1;
// The insert part takes 12 cells and the two lock words 8 each: 12 + 8 + 8 = 28. It must match
// what lockIndicatorText builds.
constexpr int kIndicatorLength = 28;

// Ticks counted since the clock's zero at time t, as TimerTick counts them.
std::int64_t ticksElapsed(PitClocks t) {
  // Widened to 128 bits because the product could pass 64 bits before the division; the result
  // drops the part of a tick not yet complete.
  return static_cast<std::int64_t>((static_cast<__int128>(t.count()) * kTickDenominator) / kTickNumerator);
}

}  // namespace

KeyboardInput::KeyboardInput(KeyboardBios& keyboard, TimerTick& tick, Clock& clock, ScreenDriver& screen,
                             TextOutput& text, const TuiHooks& hooks)
    : keyboard_(keyboard), tick_(tick), clock_(clock), screen_(screen), text_(text), hooks_(hooks) {}

bool KeyboardInput::keyAvailable() { return keyboard_.keyAvailable(); }

KeyRead KeyboardInput::peekKey() {
  // Shift flags are left at 0 here; readKey fills them in.
  if (!keyboard_.keyAvailable()) return {};
  const KeyboardBios::BufferedKey key = keyboard_.peekBufferedKey();
  return {key.word & 0xFF, key.word >> 8, 0, key.pasted};
}

// Ctrl-Break is also key word 0, so a caller that must tell it from an empty buffer asks
// keyAvailable first.
std::uint16_t KeyboardInput::readKeyNoWait() { return keyboard_.keyAvailable() ? keyboard_.readKey() : 0; }

std::uint8_t KeyboardInput::shiftFlags() const { return keyboard_.shiftFlags(); }

void KeyboardInput::toggleInsert() { keyboard_.toggleInsert(); }
void KeyboardInput::discardTyped() { keyboard_.discardTyped(); }

KeyRead KeyboardInput::readKey() {
  // These are the flags from before the wait for the key, so the caller gets the insert state that
  // the cursor shape was chosen by.
  const std::uint8_t flags = screen_.applyCursorShape();
  const KeyboardBios::BufferedKey key = keyboard_.readBufferedKey();
  return {key.word & 0xFF, key.word >> 8, flags, key.pasted};
}

bool KeyboardInput::pastesAccepted() const { return keyboard_.pastesAccepted(); }

void KeyboardInput::setPastesAccepted(bool accepted) { keyboard_.setPastesAccepted(accepted); }

bool KeyboardInput::pollKey() {
  bool waiting = false;
  if (keyboard_.keyAvailable()) {
    const KeyRead key = peekKey();
    if (key.pasted) {
      // Text for the field being edited, never a Hot Key.
      waiting = true;
    } else {
      // The BIOS stores Ctrl-Break as key word 0.
      if (key.character == 0 && key.scan == 0) hooks_.BreakHandler();
      // What a Hot Key opens (a menu, help) is no field: a paste there is dropped.
      const PasteScope no_pastes(*this, false);
      waiting = !hooks_.HotKey(key.character, key.scan);
    }
  }
  if (text_.geometry().statusRow < 0) return waiting;
  // Read after the Hot Key has run, so a change it made to the flags is drawn in this same poll.
  const std::uint8_t flags = shiftFlags();
  if (statusNoticeStanding(flags)) return waiting;
  if (!status_redraw_requested_ && flags == last_shift_flags_) return waiting;
  last_shift_flags_ = flags;
  // Cleared before drawing, so a redraw requested by the hook that the drawing calls is kept for
  // the next poll.
  status_redraw_requested_ = false;
  drawLockIndicators(flags);
  return waiting;
}

std::uint32_t KeyboardInput::biosTicks() const { return tick_.biosTicks(); }

void KeyboardInput::idleTick() { drawClock(false); }

void KeyboardInput::showClockNow() { drawClock(true); }

void KeyboardInput::drawClock(bool at_once) {
  const ScreenGeometry& geometry = text_.geometry();
  if (clock_base_ < 0 || geometry.statusRow < 0) return;
  const std::uint32_t now = biosTicks();
  // After midnight the count starts again: the new day's ticks are the time
  // since the last update.
  const std::uint32_t since = now >= last_clock_tick_ ? now - last_clock_tick_ : now;
  if (!at_once && since < static_cast<std::uint32_t>(kClockInterval)) return;
  last_clock_tick_ = now;

  std::int64_t shown = static_cast<std::int64_t>(now) - clock_base_;
  // A base taken before midnight still counts on into the new day.
  if (shown < 0) shown += TimerTick::kTicksPerDay;
  // 11379 / 625 = 18.2064 ticks a second.
  std::int64_t seconds = shown * 625 / 11379;
  // Hours wrap at 100 so that they stay within two digits.
  const int hours = static_cast<int>(seconds / 3600 % 100);
  const int minutes = static_cast<int>(seconds % 3600 / 60);
  seconds %= 60;

  const CursorGuard kept_cursor(screen_);
  // On the bottom row of the screen the clock starts at column 0 and has seconds; on a higher
  // status row it starts at column 1 without them.
  const bool full = geometry.statusRow == ScreenDriver::kRows - 1;
  screen_.gotoCell(geometry.statusRow, full ? 0 : 1);
  text_.putNumber(hours, 2, 2);
  text_.putCharAdvance(':', 1);
  text_.putNumber(minutes, 2, 2);
  if (full) {
    text_.putCharAdvance(':', 1);
    text_.putNumber(static_cast<int>(seconds), 2, 2);
  }
}

PitClocks KeyboardInput::wakeUpTime() const {
  const ScreenGeometry& geometry = text_.geometry();
  if (geometry.statusRow < 0) return kForever;
  // Without a clock to run, still look at the lock keys now and then: they
  // change the shift flags without sending anything.
  std::int64_t ticks = kClockInterval;
  if (clock_base_ >= 0) {
    const std::uint32_t now = biosTicks();
    // With the last update at 100 and now at 104, 5 ticks remain. After midnight, with now at 3, 6
    // remain, matching how drawClock counts.
    const std::int64_t due = now >= last_clock_tick_
                                 ? static_cast<std::int64_t>(last_clock_tick_) + kClockInterval - now
                                 : kClockInterval - static_cast<std::int64_t>(now);
    // At least one tick, since an overdue update would otherwise give a time already past and the
    // wait would return at once, over and over.
    ticks = std::clamp<std::int64_t>(due, 1, kClockInterval);
  }
  return tickStart(ticksElapsed(clock_.now()) + ticks);
}

void KeyboardInput::waitKey() { waitKeyUntil(kForever); }

bool KeyboardInput::waitKeyFor(PitClocks duration) {
  // A negative duration counts as zero, which still polls once before giving up.
  return waitKeyUntil(clock_.now() + std::max(duration, PitClocks{0}));
}

bool KeyboardInput::waitKeyUntil(PitClocks deadline) {
  screen_.applyCursorShape();
  // Shown before the first poll, so that the poll finds the notice standing and leaves it alone.
  // Without a status row it stays queued.
  if (!queued_notice_.empty() && text_.geometry().statusRow >= 0) {
    showStatusNotice(queued_notice_, queued_notice_ticks_);
    queued_notice_.clear();
  }
  for (;;) {
    idleTick();
    // Polled before the deadline is checked, so a key already waiting wins over a time that has
    // run out.
    if (pollKey()) return true;
    if (clock_.now() >= deadline) return false;
    hooks_.KeyWait();
    // Blocks until a key comes or the clock is due: no busy waiting.
    keyboard_.waitForKey(std::min(wakeUpTime(), deadline));
  }
}

bool KeyboardInput::stoppingKeyWaiting() {
  return keyboard_.anyKeyWaiting([this](std::uint16_t word) {
    const int character = word & 0xFF;
    const int scan = word >> 8;
    // Ctrl-Break counts without asking the Hot Keys. IsHotKey is asked here, not HotKey, which
    // would act on the key.
    return (character == 0 && scan == 0) || !hooks_.IsHotKey(character, scan);
  });
}

void KeyboardInput::sleepUntilInput(PitClocks when) { keyboard_.sleepUntilInput(when); }

int KeyboardInput::getKey(int mode) {
  for (;;) {
    waitKey();
    const KeyRead pressed = readKey();
    if (pressed.character != 0) return pressed.character;
    const int scan = pressed.scan;
    if (scan >= key::scan::kF1 && scan <= key::scan::kF10) {
      // F1 to F9 count up from '1'; F10 would land on the character after '9', so it gets '0' by
      // itself.
      return scan == key::scan::kF10 ? '0' : '1' + (scan - key::scan::kF1);
    }
    if (scan >= key::scan::kShiftF1 && scan <= key::scan::kShiftF10) return "!@#$%^&*()"[scan - key::scan::kShiftF1];
    int code = scan;
    if (scan == key::scan::kIns) {
      // Ins means something only where the main list allows it.
      if (!insert_key_allowed_) continue;
    } else if (scan == key::scan::kAltF10) {
      code = key::scan::kAlt0;
    }
    switch (mode) {
      case 0:
        // Ins and Alt-F10 keep a code even in this mode. The test is on scan because code already
        // holds Alt-0 for Alt-F10.
        return scan == key::scan::kIns || scan == key::scan::kAltF10 ? code : 0;
      case 1:
        return code;
      default:
        return key::extended(code);
    }
  }
}

std::string KeyboardInput::lockIndicatorText(std::uint8_t flags) {
  const bool caps = (flags & kCapsLockBit) != 0;
  std::string text;
  // Caps Lock has no word of its own: the case of the insert word shows it.
  if ((flags & kInsertBit) != 0) {
    text = caps ? " <Ins>PUSH  " : " <Ins>push  ";
  } else {
    text = caps ? " <Ins>OVER  " : " <Ins>over  ";
  }
  text += (flags & kNumLockBit) != 0 ? "NUMLOCK " : "numlock ";
  text += (flags & kScrollLockBit) != 0 ? "SCRLOCK " : "scrlock ";
  return text;
}

void KeyboardInput::drawLockIndicators(std::uint8_t flags) {
  const ScreenGeometry& geometry = text_.geometry();
  const int row = geometry.statusRow;
  const int column = geometry.indicatorColumn;
  if (column == 0) return;
  if (!ScreenImage::inside(row, column)) return;
  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(row, column);
  // The colour comes from the cell already on the screen, so it must be read before the blanks go
  // over it.
  const std::uint8_t base = screen_.readAttribute() & ~kBrightBit;
  // Blanks stop short of the status text, if there is one: indicators at 10 and text at 40 clear
  // columns 10 to 39, 30 cells.
  const int last = geometry.statusTextColumn == 0 ? kLastColumn : std::min(geometry.statusTextColumn - 1, kLastColumn);
  screen_.putRun(' ', base, last - column + 1);
  // Never into the next row.
  const std::string text = lockIndicatorText(flags).substr(0, static_cast<std::size_t>(kLastColumn - column + 1));
  screen_.putText(text);
  // The hook is called with the cursor just behind the indicators.
  screen_.gotoCell(row, column + kIndicatorLength);
  hooks_.ConductorStatusText();
}

void KeyboardInput::queueStatusNotice(std::string_view text, int ticks) {
  // The text is copied, so the caller's may go away before the next wait; a second notice queued
  // before then replaces the first.
  queued_notice_ = text;
  queued_notice_ticks_ = ticks;
}

void KeyboardInput::showStatusNotice(std::string_view text, int ticks) {
  const ScreenGeometry& geometry = text_.geometry();
  const int row = geometry.statusRow;
  const int column = geometry.indicatorColumn;
  if (column == 0 || ticks <= 0 || !ScreenImage::inside(row, column)) return;
  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(row, column);
  const std::uint8_t base = screen_.readAttribute() & ~kBrightBit;
  // Cleared to the end of the row, past any status text column, so the whole rest of the row
  // belongs to the notice.
  screen_.putRun(' ', base, kLastColumn - column + 1);
  // A blank first, as the indicators have, so it stands apart from the banner.
  const std::string shown = " " + std::string(text);
  screen_.putText(std::string_view(shown).substr(0, static_cast<std::size_t>(kLastColumn - column + 1)));
  notice_start_ = biosTicks();
  notice_ticks_ = ticks;
}

bool KeyboardInput::statusNoticeStanding(std::uint8_t flags) {
  if (notice_ticks_ == 0) return false;
  const std::uint32_t now = biosTicks();
  // Past midnight the count starts again: the notice has stood long enough.
  if (now >= notice_start_ && now - notice_start_ < static_cast<std::uint32_t>(notice_ticks_)) return true;
  // A notice of 91 ticks shown at 1000 stands through 1090 and ends here at 1091. Flags and
  // request are marked as served so that pollKey does not draw the indicators a second time.
  notice_ticks_ = 0;
  last_shift_flags_ = flags;
  status_redraw_requested_ = false;
  drawLockIndicators(flags);
  return false;
}

}  // namespace tarvik
