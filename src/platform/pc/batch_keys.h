#pragma once

#include <cstdint>

#include "platform/pc/key_input.h"

namespace tarvik {

// The keyboard of a run without a terminal (play-only or export from a
// script). Nobody is there to type: every wait for a key is answered with
// Esc, which cancels every question and closes every alert; a Ctrl-Break
// signal still arrives as key word 0.
class BatchKeys final : public KeyInput {
 public:
  void pump(KeySink& sink) override;
  void waitForInput(PitClocks deadline) override;

 private:
  bool escape_due_ = false;
};

}  // namespace tarvik
