#include "platform/terminal/terminal_session.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/break_signal.h"

namespace tarvik {
namespace {

// What a signal handler needs to give the terminal back: nothing in it is
// allocated or changed while the handlers are installed.
struct SignalState {
  int fd = -1;
  bool have_termios = false;
  termios saved{};
  std::array<char, 512> reset{};
  std::size_t reset_length = 0;
  std::array<char, 512> resume{};
  std::size_t resume_length = 0;
};

// Signal handlers get no context pointer: this is their one way to the
// session's terminal state, set while a session holds the terminal.
std::atomic<const SignalState*> g_signal_state{nullptr};

void writeRaw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void copyInto(std::array<char, 512>& buffer, std::size_t& length, const std::string& text) {
  length = std::min(text.size(), buffer.size());
  std::memcpy(buffer.data(), text.data(), length);
}

// The program's own mode differs from the user's in echo and line editing;
// while the terminal is in the user's mode (before the screen is taken
// over, during a shell) there is nothing to reset.
bool inProgramMode(const SignalState& state, termios& now) {
  constexpr tcflag_t kModeBits = ICANON | ECHO;
  return tcgetattr(state.fd, &now) == 0 && (now.c_lflag & kModeBits) != (state.saved.c_lflag & kModeBits);
}

void giveTerminalBack(const SignalState& state) {
  if (!state.have_termios) return;
  termios now{};
  if (inProgramMode(state, now)) writeRaw(state.fd, state.reset.data(), state.reset_length);
  tcsetattr(state.fd, TCSANOW, &state.saved);
}

extern "C" void onBreakSignal(int signal) {
  const int saved_errno = errno;
  if (breakPending()) {
    // A closed terminal and a system going down send these more than once
    // (the kernel's hang-up and the shell's, TERM and TERM again): the
    // first is being acted on, and leaving now would lose the songs kept
    // on that way out.
    if (signal == SIGHUP || signal == SIGTERM) {
      errno = saved_errno;
      return;
    }
    // The first one was not acted on: the user wants out now.
    if (const SignalState* state = g_signal_state.load()) giveTerminalBack(*state);
    _exit(1);
  }
  setBreakPending();
  errno = saved_errno;
}

extern "C" void onCrashSignal(int signal) {
  if (const SignalState* state = g_signal_state.load()) giveTerminalBack(*state);
  // The handler was installed to reset itself: this takes the default action.
  std::raise(signal);
}

extern "C" void onStopSignal(int) {
  const int saved_errno = errno;
  const SignalState* state = g_signal_state.load();
  termios program{};
  const bool take_back = state != nullptr && state->have_termios && inProgramMode(*state, program);
  if (take_back) {
    writeRaw(state->fd, state->reset.data(), state->reset_length);
    tcsetattr(state->fd, TCSANOW, &state->saved);
  }
  struct sigaction stop_now {};
  stop_now.sa_handler = SIG_DFL;
  sigemptyset(&stop_now.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop_now, &ours);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop_signal, nullptr);
  std::raise(SIGTSTP);
  // Continued.
  sigaction(SIGTSTP, &ours, nullptr);
  if (take_back) {
    tcsetattr(state->fd, TCSANOW, &program);
    writeRaw(state->fd, state->resume.data(), state->resume_length);
    // The screen was lost; ncurses turns this into a repaint.
    std::raise(SIGWINCH);
  }
  errno = saved_errno;
}

}  // namespace

struct TerminalSession::SavedHandlers {
  SignalState state;
  std::vector<std::pair<int, struct sigaction>> previous;

  void install(int signal, void (*handler)(int), int flags) {
    struct sigaction replaced {};
    if (installSignalHandler(signal, handler, flags, replaced)) previous.emplace_back(signal, replaced);
  }
  void restore() {
    while (!previous.empty()) {
      sigaction(previous.back().first, &previous.back().second, nullptr);
      previous.pop_back();
    }
  }
};

TerminalDisplayOptions TerminalSession::optionsFromEnvironment() {
  TerminalDisplayOptions options;
  options.input_fd = STDIN_FILENO;
  options.output_fd = STDOUT_FILENO;
  const char* no_colour = std::getenv("NO_COLOR");
  options.colour_allowed = no_colour == nullptr || no_colour[0] == '\0';
  return options;
}

TerminalSession::TerminalSession(Clock& clock, TerminalDisplayOptions options)
    : display_(options), keys_(display_, clock), output_fd_(options.output_fd),
      saved_handlers_(std::make_unique<SavedHandlers>()) {
  SignalState& state = saved_handlers_->state;
  state.fd = isatty(options.input_fd) ? options.input_fd : options.output_fd;
  state.have_termios = tcgetattr(state.fd, &state.saved) == 0;
  copyInto(state.reset, state.reset_length, display_.resetSequence());
  copyInto(state.resume, state.resume_length, display_.resumeSequence());
  g_signal_state.store(&state);
  for (int signal : breakSignals()) saved_handlers_->install(signal, onBreakSignal, SA_RESTART);
  for (int signal : crashSignals()) saved_handlers_->install(signal, onCrashSignal, SA_RESETHAND | SA_NODEFER);
  saved_handlers_->install(SIGTSTP, onStopSignal, SA_RESTART);
}

TerminalSession::~TerminalSession() { close(); }

void TerminalSession::close() {
  if (closed_) return;
  closed_ = true;
  display_.close();
  const SignalState& state = saved_handlers_->state;
  if (state.have_termios) tcsetattr(state.fd, TCSADRAIN, &state.saved);
  saved_handlers_->restore();
  g_signal_state.store(nullptr);
}

void TerminalSession::printAfterClose(std::string_view text) {
  close();
  std::string line(text);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  writeRaw(output_fd_, line.data(), line.size());
}

}  // namespace tarvik
