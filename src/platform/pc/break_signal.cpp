/*
 * Turns the signals that would end a batch run into one pending flag that ordinary code polls and
 * clears. While a BreakSignals object lives, its handler stands on the break signals; its
 * destructor puts the earlier actions back.
 */
#include "platform/pc/break_signal.h"

#include <unistd.h>

#include <utility>

namespace tarvik {
namespace {

// A handler can store to this type in one piece, and volatile makes ordinary code read it afresh.
volatile std::sig_atomic_t g_break_pending = 0;

extern "C" void onBatchBreakSignal(int) {
  // The first one was not acted on: the user wants out now.
  if (breakPending()) _exit(1);
  setBreakPending();
}

}  // namespace

bool breakPending() { return g_break_pending != 0; }
void setBreakPending() { g_break_pending = 1; }
void clearBreakPending() { g_break_pending = 0; }

std::vector<int> breakSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  // SIGRTMIN is read at run time because the C library keeps some real-time signals for itself.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

std::vector<int> crashSignals() { return {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}; }

bool installSignalHandler(int signal, void (*handler)(int), int flags, struct sigaction& previous) {
  // The query comes first, so an ignored signal is never given a handler, not even briefly.
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return sigaction(signal, &action, nullptr) == 0;
}

struct BreakSignals::Saved {
  std::vector<std::pair<int, struct sigaction>> previous;
};

BreakSignals::BreakSignals() : saved_(std::make_unique<Saved>()) {
  for (int signal : breakSignals()) {
    struct sigaction previous {};
    // Only signals really hooked are saved, so the destructor leaves the others alone.
    if (installSignalHandler(signal, onBatchBreakSignal, SA_RESTART, previous)) {
      saved_->previous.emplace_back(signal, previous);
    }
  }
}

BreakSignals::~BreakSignals() {
  for (auto it = saved_->previous.rbegin(); it != saved_->previous.rend(); ++it) {
    sigaction(it->first, &it->second, nullptr);
  }
}

}  // namespace tarvik
