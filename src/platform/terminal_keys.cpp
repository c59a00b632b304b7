/*
 * Turns what ncurses reads from the terminal into key words for a KeySink. The first successful
 * ready() starts the display and fills a table from ncurses key codes to TermEvents; drain() then
 * feeds each recognised code or typed character to a KeyDecoder and queues the resulting actions.
 * Both pump() and waitForInput() drain into that one queue, but only pump() empties it, so keys
 * found while preparing to sleep are kept for the next pump(). The break flag is shared with
 * signal handlers and travels outside the queue.
 */
#include "platform/terminal_keys.h"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/break_signal.h"
#include "platform/key_decoder.h"

// Both must come before curses.h: without the first, macros such as erase() and move() would
// rewrite calls to C++ members of the same name; the second makes the header declare wide input
// such as wget_wch().
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace tarvik {
namespace {

// ncurses has already waited its escape delay before it hands over a lone
// Escape, so the decoder need not wait any longer.
constexpr PitClocks kEscapeWindow = 0;

// Codes we give the sequences we teach ncurses, clear of its own.
constexpr int kFirstOwnKeyCode = 0x1000;

struct CursesKey {
  int code;
  TermEvent event;
};

// Built on the first call and shared afterwards. Several codes may lead to one event: KEY_HOME,
// KEY_A1 and KEY_FIND all mean Home.
const std::vector<CursesKey>& standardKeys() {
  static const std::vector<CursesKey> keys = [] {
    std::vector<CursesKey> k = {
        {KEY_UP, TermEvent::named(TermKey::Up)},
        {KEY_DOWN, TermEvent::named(TermKey::Down)},
        {KEY_LEFT, TermEvent::named(TermKey::Left)},
        {KEY_RIGHT, TermEvent::named(TermKey::Right)},
        {KEY_HOME, TermEvent::named(TermKey::Home)},
        {KEY_END, TermEvent::named(TermKey::End)},
        {KEY_PPAGE, TermEvent::named(TermKey::PageUp)},
        {KEY_NPAGE, TermEvent::named(TermKey::PageDown)},
        {KEY_IC, TermEvent::named(TermKey::Insert)},
        {KEY_DC, TermEvent::named(TermKey::Delete)},
        {KEY_BACKSPACE, TermEvent::named(TermKey::Backspace)},
        {KEY_ENTER, TermEvent::named(TermKey::Enter)},
        {KEY_BTAB, TermEvent::named(TermKey::BackTab)},
        {KEY_B2, TermEvent::named(TermKey::Centre)},
        {KEY_A1, TermEvent::named(TermKey::Home)},
        {KEY_A3, TermEvent::named(TermKey::PageUp)},
        {KEY_C1, TermEvent::named(TermKey::End)},
        {KEY_C3, TermEvent::named(TermKey::PageDown)},
        {KEY_FIND, TermEvent::named(TermKey::Home)},
        {KEY_SELECT, TermEvent::named(TermKey::End)},
        {KEY_SLEFT, TermEvent::named(TermKey::Left, kShiftModifier)},
        {KEY_SRIGHT, TermEvent::named(TermKey::Right, kShiftModifier)},
        {KEY_SHOME, TermEvent::named(TermKey::Home, kShiftModifier)},
        {KEY_SEND, TermEvent::named(TermKey::End, kShiftModifier)},
        {KEY_SPREVIOUS, TermEvent::named(TermKey::PageUp, kShiftModifier)},
        {KEY_SNEXT, TermEvent::named(TermKey::PageDown, kShiftModifier)},
        {KEY_SIC, TermEvent::named(TermKey::Insert, kShiftModifier)},
        {KEY_SDC, TermEvent::named(TermKey::Delete, kShiftModifier)},
        {KEY_SR, TermEvent::named(TermKey::Up, kShiftModifier)},
        {KEY_SF, TermEvent::named(TermKey::Down, kShiftModifier)},
    };
    // The terminal description numbers F13-F24 as Shift, F25-F36 Ctrl,
    // F37-F48 Ctrl-Shift, F49-F60 Alt and F61-F63 Alt-Shift F1-F12.
    constexpr std::uint8_t kBanks[] = {0, kShiftModifier, kCtrlModifier, kCtrlModifier | kShiftModifier,
                                       kAltModifier, kAltModifier | kShiftModifier};
    // KEY_F(13) gives 12 % 12 + 1 = F1 from bank 12 / 12 = 1, Shift; KEY_F(63) gives F3 from bank
    // 5, Alt-Shift. Going past 72 would read beyond the six banks.
    for (int n = 1; n <= 63; ++n) {
      k.push_back({KEY_F(n), TermEvent::functionKey((n - 1) % 12 + 1, kBanks[(n - 1) / 12])});
    }
    return k;
  }();
  return keys;
}

// Modified keys have no fixed codes: ncurses numbers them as it reads the
// terminal description, under these names ("kLFT5" is Ctrl-Left).
struct NamedCapability {
  const char* base;
  TermKey key;
};
constexpr NamedCapability kModifiedKeys[] = {
    {"kUP", TermKey::Up},       {"kDN", TermKey::Down},     {"kLFT", TermKey::Left},     {"kRIT", TermKey::Right},
    {"kHOM", TermKey::Home},    {"kEND", TermKey::End},     {"kPRV", TermKey::PageUp},   {"kNXT", TermKey::PageDown},
    {"kIC", TermKey::Insert},   {"kDC", TermKey::Delete},
};

// tigetstr() has two failure values: null for a capability that is absent, and -1 cast to a
// pointer for a name that is not a string capability.
bool validString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// xterm's modifier numbers: 2 Shift, 3 Alt, 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt.
std::uint8_t modifiersForSuffix(int suffix) {
  // Suffix 6 becomes 5, binary 101: Ctrl (4) and Shift (1). The bits are returned unmapped, so
  // this relies on the modifier constants being Shift 1, Alt 2 and Ctrl 4.
  const int bits = suffix - 1;
  return static_cast<std::uint8_t>(bits & 7);
}

std::uint8_t lockBitsFromLeds(unsigned char leds) {
  std::uint8_t bits = 0;
  if ((leds & LED_CAP) != 0) bits |= kCapsLockBit;
  if ((leds & LED_NUM) != 0) bits |= kNumLockBit;
  if ((leds & LED_SCR) != 0) bits |= kScrollLockBit;
  return bits;
}

// Stops the program as the terminal's Ctrl-Z would have, whatever handler
// the session keeps for outside stop signals.
void stopProcess() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction previous {};
  // raise() comes back only once the process is continued, so the session's handler is out of
  // place for exactly the length of the stop.
  sigaction(SIGTSTP, &default_action, &previous);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &previous, nullptr);
}

}  // namespace

struct TerminalKeys::Impl {
  TerminalDisplay& display;
  Clock& clock;
  KeyDecoder decoder{kEscapeWindow};
  // Filled with emplace() only, so the first meaning given to a code stands.
  std::unordered_map<int, TermEvent> codes;
  bool keys_ready = false;
  bool console = false;
  // Scratch for one drain(); pending is what outlives it.
  std::vector<KeyAction> decoded;
  std::deque<KeyAction> pending;
  std::function<void()> on_refused;

  Impl(TerminalDisplay& d, Clock& c) : display(d), clock(c) {}

  bool ready();
  void learnKeys();
  void drain();
};

// False while the display is suspended or closed, or cannot start; callers must then leave ncurses
// alone. The display has to be started before learnKeys(), which queries the terminal description
// ncurses has loaded.
bool TerminalKeys::Impl::ready() {
  if (!display.start() || !display.running()) return false;
  if (!keys_ready) learnKeys();
  return true;
}

// Runs once. The order sets the priority: fixed codes, then the description's modified keys, then
// our own sequences, each filling only what the earlier ones left open.
void TerminalKeys::Impl::learnKeys() {
  keys_ready = true;
  for (const CursesKey& key : standardKeys()) codes.emplace(key.code, key.event);
  for (const NamedCapability& capability : kModifiedKeys) {
    for (int suffix = 2; suffix <= 7; ++suffix) {
      std::string name = capability.base;
      // Shift has the plain name (kLFT) among the standard capabilities.
      if (suffix != 2 || name == "kUP" || name == "kDN") name += std::to_string(suffix);
      const char* sequence = tigetstr(name.c_str());
      if (!validString(sequence)) continue;
      const int code = key_defined(sequence);
      if (code > 0) codes.emplace(code, TermEvent::named(capability.key, modifiersForSuffix(suffix)));
    }
  }
  // Our own table, for what the terminal description lacks (xterm's Home
  // and End under some types, modified keys under others).
  int next_code = kFirstOwnKeyCode;
  // The parser takes a sequence without its first byte, while ncurses needs the whole of it. A
  // negative result from key_defined() means the sequence conflicts with a longer one already
  // bound, and it is left alone.
  for (const std::string& sequence : knownKeySequences()) {
    const std::optional<TermEvent> event = parseKeySequence(std::string_view(sequence).substr(1));
    if (!event) continue;
    const int code = key_defined(sequence.c_str());
    if (code == 0) {
      // The number moves on only when ncurses accepts the definition, so a refused sequence uses
      // none up.
      if (define_key(sequence.c_str(), next_code) == OK) codes.emplace(next_code++, *event);
    } else if (code > 0) {
      codes.emplace(code, *event);
    }
  }
}

// Reads until ncurses reports ERR, so it depends on stdscr not blocking when its input runs out.
void TerminalKeys::Impl::drain() {
  decoded.clear();
  for (;;) {
    wint_t ch = 0;
    const int result = wget_wch(stdscr, &ch);
    if (result == ERR) break;
    const PitClocks now = clock.now();
    if (result == KEY_CODE_YES) {
      const int code = static_cast<int>(ch);
      if (code == KEY_RESIZE) {
        // A resize arrives in the key stream but is no key: it goes to the display and never
        // reaches the decoder.
        display.windowChanged();
        continue;
      }
      const auto found = codes.find(code);
      if (found != codes.end()) decoder.feed(found->second, now, decoded);
    } else {
      decoder.feed(TermEvent::typed(static_cast<char32_t>(ch)), now, decoded);
    }
  }
  // Called even when nothing was read, so that an action the decoder was holding back can come out
  // without another key.
  decoder.idle(clock.now(), decoded);
  pending.insert(pending.end(), decoded.begin(), decoded.end());
}

TerminalKeys::TerminalKeys(TerminalDisplay& display, Clock& clock) : impl_(std::make_unique<Impl>(display, clock)) {
  unsigned char leds = 0;
  impl_->console = ioctl(display.inputFd(), KDGETLED, &leds) == 0;
  // beep() belongs to ncurses, so it is kept to the time the display is running.
  impl_->on_refused = [this] {
    if (impl_->display.running()) beep();
  };
}

TerminalKeys::~TerminalKeys() = default;

// Replaces the beep; an empty function makes refusals silent, as pump() checks before calling.
void TerminalKeys::setRefusedHandler(std::function<void()> handler) { impl_->on_refused = std::move(handler); }

void TerminalKeys::pump(KeySink& sink) {
  // A break goes in as key word 0, ahead of queued keys and even when the terminal cannot be read.
  if (breakPending()) {
    clearBreakPending();
    sink.pushKey(0);
  }
  if (impl_->ready()) impl_->drain();
  while (!impl_->pending.empty()) {
    const KeyAction action = impl_->pending.front();
    impl_->pending.pop_front();
    switch (action.kind) {
      case KeyAction::Kind::Key: sink.pushKey(action.key_word); break;
      case KeyAction::Kind::Refused:
        if (impl_->on_refused) impl_->on_refused();
        break;
      case KeyAction::Kind::Suspend:
        // The screen is handed back before the stop and taken again after it. Keys queued behind
        // the Ctrl-Z stay in pending and are delivered once the program continues.
        impl_->display.suspend();
        stopProcess();
        impl_->display.resume();
        break;
    }
  }
}

void TerminalKeys::waitForInput(PitClocks deadline) {
  // The signals that end a wait are held back until ppoll, so one that
  // comes between the last look and the sleep still wakes it.
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&held, signal);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &held, &previous);

  const bool reading = impl_->ready();
  // Must precede the sleep: ncurses may already hold bytes it has read, which ppoll() would not
  // see on the descriptor.
  if (reading) impl_->drain();
  const PitClocks wake = std::min(deadline, impl_->decoder.settleTime());
  const PitClocks now = impl_->clock.now();
  if (!breakPending() && impl_->pending.empty() && wake > now) {
    pollfd terminal{impl_->display.inputFd(), POLLIN, 0};
    timespec timeout{};
    timespec* timeout_pointer = nullptr;
    if (wake != kForever) {
      // PitClocks to nanoseconds (1e9 / 1,190,000 = 100,000 / 119), rounded up.
      const std::int64_t ns = ((wake - now) * 100'000 + 118) / 119;
      // One clock gives (100,000 + 118) / 119 = 841 ns, where truncation would give 840 and wake
      // just before the deadline.
      timeout.tv_sec = ns / 1'000'000'000;
      timeout.tv_nsec = ns % 1'000'000'000;
      timeout_pointer = &timeout;
    }
    // Swaps in the caller's signal mask and sleeps as one step. While the terminal is not being
    // read its descriptor is left out, as unread input would end every wait at once.
    ppoll(&terminal, reading ? 1 : 0, timeout_pointer, &previous);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::uint8_t TerminalKeys::lockStates() const {
  if (!impl_->console) return 0;
  unsigned char leds = 0;
  if (ioctl(impl_->display.inputFd(), KDGETLED, &leds) != 0) return 0;
  return lockBitsFromLeds(leds);
}

}  // namespace tarvik
