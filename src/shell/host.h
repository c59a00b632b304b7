#pragma once

#include <cstdint>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/key_input.h"

namespace tarvik {

// What the program runs on: the real terminal, clock and sound, or the
// test machine's memory screen, scripted keys, virtual clock and recorder.
struct Host {
  Display& display;
  KeyInput& keys;
  Clock& clock;
  AudioOutput& audio;
  // BIOS ticks since midnight when the clock read zero.
  std::uint32_t ticks_at_start = 0;
  // False for a run from a script: only the batch modes work then.
  bool interactive = true;
};

}  // namespace tarvik
