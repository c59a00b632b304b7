#pragma once

namespace tarvik {

// Thrown by the program's ends (FinishProgram, BreakHandler) and caught by
// Tarvik::run, so every end unwinds through the owners' destructors and the
// terminal is restored on the way out.
struct ProgramExit {
  int code = 0;
};

}  // namespace tarvik
