#pragma once

#include <csignal>
#include <memory>
#include <vector>

namespace tarvik {

// The one piece of program-wide mutable state: set by the signal handlers
// (every signal that ends the program the Ctrl-Break way), taken by the key
// source, which turns it into the Ctrl-Break key word 0 the key wait acts on.
bool breakPending();
void setBreakPending();
void clearBreakPending();

// Every signal whose default action ends the process without a core dump,
// and the ones with a core dump that say "stop" rather than "broken"
// (SIGQUIT, SIGXCPU, SIGXFSZ): they take the Ctrl-Break path, so the
// program ends in order (files closed, temporaries removed, exit code 1).
std::vector<int> breakSignals();
// The signals of a fault in the program itself: nothing can be trusted to
// run in order, so the handler gives the terminal back and re-raises.
std::vector<int> crashSignals();

// Installs `handler` for `signal` and keeps the action it replaced in
// `previous`, unless the signal is ignored: whoever started the program
// chose that (nohup, a background job), and such a signal ends nothing.
// False when nothing was installed.
bool installSignalHandler(int signal, void (*handler)(int), int flags, struct sigaction& previous);

// Without a terminal (a batch run) the break signals still end the run in
// order: while this lives, the first one sets the break flag and a second
// one, not yet acted on, ends the process at once with code 1.
class BreakSignals {
 public:
  BreakSignals();
  ~BreakSignals();
  BreakSignals(const BreakSignals&) = delete;
  BreakSignals& operator=(const BreakSignals&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace tarvik
