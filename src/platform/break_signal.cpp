/*
 * Latches a break request in one flag; repeats before a clear merge.
 */
#include "platform/break_signal.h"

namespace tarvik {
namespace {

// Of a type signal handlers may write.
volatile std::sig_atomic_t g_break_pending = 0;

}  // namespace

bool breakPending() { return g_break_pending != 0; }
void setBreakPending() { g_break_pending = 1; }
void clearBreakPending() { g_break_pending = 0; }

}  // namespace tarvik
