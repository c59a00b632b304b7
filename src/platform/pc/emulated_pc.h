#pragma once

#include <cstdint>

#include "platform/allocation_hook.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/key_input.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/speaker.h"
#include "platform/pc/timer_tick.h"
#include "platform/pc/video_bios.h"

namespace tarvik {

// The emulated PC on the host's display, keys, clock and sound: the
// members are declared in start-up order, so they go in reverse.
struct EmulatedPc {
  EmulatedPc(Clock& host_clock, Display& display, KeyInput& keys, AudioOutput& audio, std::uint32_t ticks_at_start);
  // Stops the tick before anything it calls goes.
  ~EmulatedPc();
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  // Starts the 18.2 Hz tick.
  void startUp();

  Clock& clock;
  InterruptVectors vectors;
  DosServices dos;
  PosixFileSystem files;
  AllocationHook allocation;
  TimerTick tick;
  Speaker speaker;
  VideoBios video;
  KeyboardBios keyboard;
};

}  // namespace tarvik
