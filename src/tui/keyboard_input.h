#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/key_words.h"
#include "platform/pit_time.h"

namespace tarvik {

class KeyboardBios;
class TimerTick;
class Clock;
class ScreenDriver;
class TextOutput;
struct TuiHooks;

// Key codes: an ordinary key is its character; an extended key is 256 plus
// its BIOS scan code.
namespace key {

// BIOS scan codes.
namespace scan = bios_key::scan;

// The scan codes `Scans` as a text, the form the end keys of a pick list or
// an input line take.
template <int... Scans>
struct ScanText {
  static constexpr char kCodes[] = {static_cast<char>(Scans)...};
  static constexpr std::string_view kText{kCodes, sizeof...(Scans)};
};

inline constexpr int kCtrlE = 5;
inline constexpr int kCtrlF = 6;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kCtrlS = 19;
inline constexpr int kCtrlU = 21;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
inline constexpr int kCtrlBackspace = 127;

inline constexpr int kExtended = 256;
constexpr int extended(int scan_code) { return kExtended + scan_code; }
inline constexpr int kF1 = extended(scan::kF1);
inline constexpr int kF2 = extended(scan::kF2);
inline constexpr int kF3 = extended(scan::kF3);
inline constexpr int kF4 = extended(scan::kF4);
inline constexpr int kF5 = extended(scan::kF5);
inline constexpr int kF6 = extended(scan::kF6);
inline constexpr int kF7 = extended(scan::kF7);
inline constexpr int kF8 = extended(scan::kF8);
inline constexpr int kF9 = extended(scan::kF9);
inline constexpr int kF10 = extended(scan::kF10);
inline constexpr int kHome = extended(scan::kHome);
inline constexpr int kUp = extended(scan::kUp);
inline constexpr int kPgUp = extended(scan::kPgUp);
inline constexpr int kLeft = extended(scan::kLeft);
inline constexpr int kRight = extended(scan::kRight);
inline constexpr int kEnd = extended(scan::kEnd);
inline constexpr int kDown = extended(scan::kDown);
inline constexpr int kPgDn = extended(scan::kPgDn);
inline constexpr int kIns = extended(scan::kIns);
inline constexpr int kDel = extended(scan::kDel);

}  // namespace key

// A key as the BIOS delivers it.
struct KeyRead {
  int character = 0;
  int scan = 0;
  std::uint8_t shiftFlags = 0;
  // A character of pasted text: text for the field, never a command.
  bool pasted = false;
};

// All keyboard input: the raw BIOS operations, the poll that offers every
// key to the Hot Keys first, the wait that keeps the clock on the Status Line
// running (blocking on the keyboard, never spinning), the key-code reader,
// and the lock indicators.
class KeyboardInput {
 public:
  // Minimum ticks between clock updates (about half a second).
  static constexpr int kClockInterval = 9;

  KeyboardInput(KeyboardBios& keyboard, TimerTick& tick, Clock& clock, ScreenDriver& screen, TextOutput& text,
                const TuiHooks& hooks);

  bool keyAvailable();
  // The waiting key left in the buffer; both 0 when none.
  KeyRead peekKey();
  // Key word (scan code high byte, character low byte), or 0 when none.
  std::uint16_t readKeyNoWait();
  std::uint8_t shiftFlags() const;
  // Ins pressed inside a text field: insert becomes overwrite and back.
  void toggleInsert();
  // Drops every key typed so far, waiting or still unread in the terminal.
  void discardTyped();
  // Applies the cursor shape, then waits for and removes a key.
  KeyRead readKey();
  // True when a key is waiting for the caller (the Hot Keys did not take it).
  // Keeps the lock indicators and the Conductor text current.
  bool pollKey();
  // The clock on the Status Line; cheap unless an update is due.
  void idleTick();
  // Until pollKey reports a key, which stays in the buffer.
  void waitKey();
  // As waitKey, but for at most `duration`: true when a key is waiting.
  bool waitKeyFor(PitClocks duration);
  // A key waits that the Hot Keys would not take (Ctrl-Break among them):
  // what cuts a playing note short. Nothing is taken or acted on.
  bool stoppingKeyWaiting();
  // Sleeps until `when`, or until input arrives or a signal comes.
  void sleepUntilInput(PitClocks when);
  // Mode 0: extended keys give 0; 1: their scan code; 2: 256 + scan code.
  // F1-F10 give "1".."0", Shift-F1..F10 "!@#$%^&*()", Alt-F10 is Alt-0.
  int getKey(int mode);
  void drawLockIndicators(std::uint8_t flags);
  // A short notice over the lock indicators for `ticks` timer ticks, then the
  // indicators again. It takes no key and stops nothing: the user reads it
  // while going on.
  void showStatusNotice(std::string_view text, int ticks);
  // How long a notice stands: about five seconds.
  static constexpr int kStatusNoticeTicks = 91;
  // The same, shown at the next wait for a key, after whatever redraw the
  // command that asked for it leads to.
  void queueStatusNotice(std::string_view text, int ticks);
  // The 28 characters of the lock indicators for the given shift flags.
  static std::string lockIndicatorText(std::uint8_t flags);

  // Polling state: the lock indicators are drawn again when the shift
  // flags differ from these, or when a redraw was asked for.
  void setLastShiftFlags(std::uint8_t flags) { last_shift_flags_ = flags; }
  // What the Conductor functions do after a change: the next poll redraws.
  void requestStatusRedraw() { status_redraw_requested_ = true; }
  // Whether pasted characters reach the reader (a field being edited);
  // every other wait for a key drops them.
  bool pastesAccepted() const;
  void setPastesAccepted(bool accepted);
  void setInsertKeyAllowed(bool allowed) { insert_key_allowed_ = allowed; }

  // Clock state. A negative clockBase switches the clock off.
  std::int32_t clockBase() const { return clock_base_; }
  void setClockBase(std::int32_t ticks) { clock_base_ = ticks; }
  std::uint32_t lastClockTick() const { return last_clock_tick_; }
  // The clock on the Status Line now, not at the next half second.
  void showClockNow();
  std::uint32_t biosTicks() const;

 private:
  // When the wait for a key must wake up to serve the Status Line.
  PitClocks wakeUpTime() const;
  // waitKey up to `deadline`: true when a key is waiting.
  bool waitKeyUntil(PitClocks deadline);
  // True while a Status Line notice still stands; redraws the indicators
  // once its time is up.
  bool statusNoticeStanding(std::uint8_t flags);

  KeyboardBios& keyboard_;
  TimerTick& tick_;
  Clock& clock_;
  ScreenDriver& screen_;
  TextOutput& text_;
  const TuiHooks& hooks_;

  // The clock on the Status Line; unless `at_once`, only when an update is due.
  void drawClock(bool at_once);

  std::uint8_t last_shift_flags_ = 0;
  bool status_redraw_requested_ = false;
  bool insert_key_allowed_ = false;
  std::int32_t clock_base_ = 0;
  std::uint32_t last_clock_tick_ = 0;
  // The Status Line notice: shown at notice_start_, for notice_ticks_ (0: none).
  std::uint32_t notice_start_ = 0;
  int notice_ticks_ = 0;
  std::string queued_notice_;
  int queued_notice_ticks_ = 0;
};

// Pasted text is taken (or, with accept false, dropped) while this stands;
// the state before it comes back afterwards.
class PasteScope {
 public:
  explicit PasteScope(KeyboardInput& input, bool accept = true) : input_(input), saved_(input.pastesAccepted()) {
    input_.setPastesAccepted(accept);
  }
  ~PasteScope() { input_.setPastesAccepted(saved_); }
  PasteScope(const PasteScope&) = delete;
  PasteScope& operator=(const PasteScope&) = delete;

 private:
  KeyboardInput& input_;
  bool saved_;
};

}  // namespace tarvik
