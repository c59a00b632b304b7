#pragma once

#include <csignal>

namespace tarvik {

// The one piece of program-wide mutable state: set by the signal handlers
// (SIGINT, SIGTERM, SIGHUP), taken by the key source, which turns it into
// the Ctrl-Break key word 0 the key wait acts on.
bool breakPending();
void setBreakPending();
void clearBreakPending();

}  // namespace tarvik
