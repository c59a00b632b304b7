#include "platform/terminal/terminal_keys.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/pc/break_signal.h"
#include "platform/terminal/key_decoder.h"
#include "platform/unique_fd.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace tarvik {
namespace {

// How soon after an Escape another key must arrive to make it an Alt key.
constexpr PitClocks kEscapeWindow = pitFromMilliseconds(25);

// Codes we give the sequences we teach ncurses, clear of its own.
constexpr int kFirstOwnKeyCode = 0x1000;

struct CursesKey {
  int code;
  TermEvent event;
};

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

bool validString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// xterm's modifier numbers: 2 Shift, 3 Alt, 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt.
std::uint8_t modifiersForSuffix(int suffix) {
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
  sigaction(SIGTSTP, &default_action, &previous);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &previous, nullptr);
}

// Bytes at the end of `bytes` that begin a UTF-8 character still to be
// completed; ncurses would drop such a fragment at the end of its input.
std::size_t incompleteTail(const std::string& bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back && byte < 0xF8 ? back : 0;
  }
  return 0;
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void signalEvent(int fd) {
  const std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void clearEvent(int fd) {
  std::uint64_t count = 0;
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// PitClocks to a ppoll timeout, rounded up (1e9 / 1,190,000 = 100,000 / 119).
timespec timeoutFor(PitClocks clocks) {
  const std::int64_t ns = (std::max<PitClocks>(clocks, 0) * 100'000 + 118) / 119;
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Whether the bytes bound to an ncurses key code begin with an Escape.
bool sentWithEscape(int code) {
  char* bound = keybound(code, 0);
  const bool escaped = bound != nullptr && bound[0] == '\x1b';
  std::free(bound);
  return escaped;
}

// Bytes that came from the terminal in one read, and when.
struct Burst {
  std::string bytes;
  PitClocks arrived = 0;
};

// The thread that reads the terminal while the program does other things.
// It reads only while the terminal is the program's (not during a
// suspension or a shell), and holds no lock while it waits.
class TerminalReader {
 public:
  explicit TerminalReader(int tty_fd) : tty_fd_(tty_fd) {}
  ~TerminalReader() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
      }
      signalEvent(wake_fd_.get());
      thread_.join();
    }
  }
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;

  // Becomes readable when bursts are waiting.
  int readyFd() const { return ready_fd_.get(); }
  // The terminal has hung up: nothing more will come from it.
  bool gone() {
    std::lock_guard<std::mutex> guard(mutex_);
    return tty_gone_;
  }
  PitClocks now() const { return arrival_clock_.now(); }

  void setReading(bool on) {
    if (on && !thread_.joinable() && !start()) return;
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      want_reading_ = on;
    }
    signalEvent(wake_fd_.get());
    if (on) return;
    // Whoever has the terminal next (a shell, the user's shell after a stop)
    // must get every byte typed from now on.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(1), [this] { return !reading_; });
  }

  // Waits until the thread has read what the terminal holds now, so that a
  // caller gets every key that had arrived when it asked.
  void catchUp() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!want_reading_ || tty_gone_) return;
    const std::uint64_t seen = reads_;
    lock.unlock();
    pollfd terminal{tty_fd_, POLLIN, 0};
    if (poll(&terminal, 1, 0) <= 0 || (terminal.revents & POLLIN) == 0) return;
    lock.lock();
    changed_.wait_for(lock, std::chrono::milliseconds(200),
                      [&] { return reads_ != seen || !want_reading_ || tty_gone_; });
  }

  std::deque<Burst> take() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ready_fd_) clearEvent(ready_fd_.get());
    std::deque<Burst> bursts;
    bursts.swap(bursts_);
    return bursts;
  }

 private:
  bool start() {
    wake_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    ready_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_fd_ || !ready_fd_) return false;
    // Signals belong to the main flow, whose waits they must break.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return true;
  }

  void run() {
    std::array<char, 4096> buffer{};
    std::string held;
    for (;;) {
      bool reading = false;
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (stop_) return;
        reading_ = want_reading_ && !tty_gone_;
        reading = reading_;
        changed_.notify_all();
      }
      std::array<pollfd, 2> fds{{{wake_fd_.get(), POLLIN, 0}, {tty_fd_, POLLIN, 0}}};
      if (poll(fds.data(), reading ? 2 : 1, -1) < 0) continue;
      if ((fds[0].revents & POLLIN) != 0) clearEvent(wake_fd_.get());
      if (!reading || fds[1].revents == 0) continue;
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!want_reading_ || stop_) continue;
      }
      const ssize_t n = ::read(tty_fd_, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      std::lock_guard<std::mutex> guard(mutex_);
      if (n <= 0) {
        tty_gone_ = true;  // hung up: nothing more will come
        signalEvent(ready_fd_.get());
        changed_.notify_all();
        continue;
      }
      Burst burst{held + std::string(buffer.data(), static_cast<std::size_t>(n)), arrival_clock_.now()};
      held = burst.bytes.substr(burst.bytes.size() - incompleteTail(burst.bytes));
      burst.bytes.resize(burst.bytes.size() - held.size());
      ++reads_;
      if (!burst.bytes.empty()) {
        bursts_.push_back(std::move(burst));
        signalEvent(ready_fd_.get());
      }
      changed_.notify_all();
    }
  }

  const int tty_fd_;
  UniqueFd wake_fd_;
  UniqueFd ready_fd_;
  // Arrival times are real time, whatever clock the program runs on.
  const RealClock arrival_clock_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool want_reading_ = false;
  bool reading_ = false;
  bool tty_gone_ = false;
  std::uint64_t reads_ = 0;
  std::deque<Burst> bursts_;
};

}  // namespace

struct TerminalKeys::Impl {
  TerminalDisplay& display;
  Clock& clock;
  KeyDecoder decoder{kEscapeWindow};
  std::unordered_map<int, TermEvent> codes;
  bool keys_ready = false;
  bool console = false;
  bool hang_up_told = false;
  std::vector<KeyAction> decoded;
  std::deque<KeyAction> pending;
  TerminalReader reader;
  // ncurses reads the bursts from here, one at a time.
  UniqueFd feed_read;
  UniqueFd feed_write;

  Impl(TerminalDisplay& d, Clock& c) : display(d), clock(c), reader(d.inputFd()) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    feed_read.reset(fds[0]);
    feed_write.reset(fds[1]);
    fcntl(feed_write.get(), F_SETFL, fcntl(feed_write.get(), F_GETFL) | O_NONBLOCK);
    display.setInputFeed(feed_read.get(), [this](bool reading) { reader.setReading(reading); });
  }
  ~Impl() {
    display.setInputFeed(-1, {});
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool ready();
  void learnKeys();
  void drain();
  void decodeCurses(PitClocks arrived);
  void deliver();
};

bool TerminalKeys::Impl::ready() {
  if (!display.start() || !display.running()) return false;
  if (!keys_ready) learnKeys();
  return true;
}

void TerminalKeys::Impl::learnKeys() {
  keys_ready = true;
  for (const CursesKey& key : standardKeys()) {
    codes.emplace(key.code, sentWithEscape(key.code) ? key.event.sentAsSequence() : key.event);
  }
  for (const NamedCapability& capability : kModifiedKeys) {
    for (int suffix = 2; suffix <= 7; ++suffix) {
      std::string name = capability.base;
      // Shift has the plain name (kLFT) among the standard capabilities.
      if (suffix != 2 || name == "kUP" || name == "kDN") name += std::to_string(suffix);
      const char* sequence = tigetstr(name.c_str());
      if (!validString(sequence)) continue;
      const int code = key_defined(sequence);
      const TermEvent event = TermEvent::named(capability.key, modifiersForSuffix(suffix));
      if (code > 0) codes.emplace(code, sequence[0] == '\x1b' ? event.sentAsSequence() : event);
    }
  }
  // Our own table, for what the terminal description lacks (xterm's Home
  // and End under some types, modified keys under others).
  int next_code = kFirstOwnKeyCode;
  for (const std::string& sequence : knownKeySequences()) {
    const std::optional<TermEvent> event = parseKeySequence(std::string_view(sequence).substr(1));
    if (!event) continue;
    const int code = key_defined(sequence.c_str());
    if (code == 0) {
      if (define_key(sequence.c_str(), next_code) == OK) codes.emplace(next_code++, event->sentAsSequence());
    } else if (code > 0) {
      codes.emplace(code, event->sentAsSequence());
    }
  }
}

void TerminalKeys::Impl::deliver() {
  // While the notice hides the screen only Ctrl-C (and Ctrl-Z, which acts
  // on no screen) gets through.
  const bool hidden = display.showingNotice();
  for (const KeyAction& action : decoded) {
    const bool passes = action.kind == KeyAction::Kind::Suspend ||
                        (action.kind == KeyAction::Kind::Key && action.key_word == 0);
    if (!hidden || passes) pending.push_back(action);
  }
  decoded.clear();
}

void TerminalKeys::Impl::decodeCurses(PitClocks arrived) {
  for (;;) {
    wint_t ch = 0;
    const int result = wget_wch(stdscr, &ch);
    if (result == ERR) break;
    if (result == KEY_CODE_YES) {
      const int code = static_cast<int>(ch);
      if (code == KEY_RESIZE) {
        display.windowChanged();
        continue;
      }
      const auto found = codes.find(code);
      if (found != codes.end()) decoder.feed(found->second, arrived, decoded);
    } else {
      decoder.feed(TermEvent::typed(static_cast<char32_t>(ch)), arrived, decoded);
    }
    deliver();
  }
}

void TerminalKeys::Impl::drain() {
  reader.catchUp();
  // One burst at a time, so that each key is decoded with its own arrival.
  for (const Burst& burst : reader.take()) {
    writeAll(feed_write.get(), burst.bytes);
    decodeCurses(burst.arrived);
  }
  // A resize comes without bytes.
  const PitClocks now = reader.now();
  decodeCurses(now);
  decoder.idle(now, decoded);
  deliver();
  // A closed terminal (its window shut without a hang-up signal reaching
  // us) ends the program the Ctrl-Break way, once: no key will ever come.
  if (!hang_up_told && reader.gone()) {
    hang_up_told = true;
    pending.push_back(KeyAction::key(0));
  }
}

TerminalKeys::TerminalKeys(TerminalDisplay& display, Clock& clock) : impl_(std::make_unique<Impl>(display, clock)) {
  unsigned char leds = 0;
  impl_->console = ioctl(display.inputFd(), KDGETLED, &leds) == 0;
}

TerminalKeys::~TerminalKeys() = default;

void TerminalKeys::pump(KeySink& sink) {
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
      case KeyAction::Kind::Pasted: sink.pushPasted(action.key_word); break;
      case KeyAction::Kind::Refused: sink.refuseKey(); break;
      case KeyAction::Kind::Suspend:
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
  if (reading) impl_->drain();
  PitClocks wait = deadline == kForever ? kForever : deadline - impl_->clock.now();
  // A lone Escape becomes the Esc key once its window has passed.
  if (const PitClocks settle = impl_->decoder.settleTime(); settle != kForever) {
    wait = std::min(wait, settle - impl_->reader.now());
  }
  if (!breakPending() && impl_->pending.empty() && wait > 0) {
    pollfd input{impl_->reader.readyFd(), POLLIN, 0};
    timespec timeout{};
    if (wait != kForever) timeout = timeoutFor(wait);
    ppoll(&input, reading && input.fd >= 0 ? 1 : 0, wait == kForever ? nullptr : &timeout, &previous);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalKeys::discardInput() {
  tcflush(impl_->display.inputFd(), TCIFLUSH);
  impl_->reader.take();
  impl_->decoder = KeyDecoder{kEscapeWindow};
  impl_->decoded.clear();
  impl_->pending.clear();
}

void TerminalKeys::sleepUntilInput(Clock& clock, PitClocks deadline) {
  // On the virtual clock (rendering to a file) notes take no time to wait.
  if (clock.isVirtual()) {
    clock.waitUntil(deadline);
    return;
  }
  clock.announceWait(deadline);
  waitForInput(deadline);
}

std::uint8_t TerminalKeys::lockStates() const {
  if (!impl_->console) return 0;
  unsigned char leds = 0;
  if (ioctl(impl_->display.inputFd(), KDGETLED, &leds) != 0) return 0;
  return lockBitsFromLeds(leds);
}

}  // namespace tarvik
