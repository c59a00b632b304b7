#include "platform/pc/emulated_pc.h"

namespace tarvik {

EmulatedPc::EmulatedPc(Clock& host_clock, Display& display, KeyInput& keys, AudioOutput& audio,
                       std::uint32_t ticks_at_start)
    : clock(host_clock),
      tick(clock, vectors, ticks_at_start),
      speaker(clock, audio),
      video(display, clock),
      keyboard(keys, clock) {
  // The video BIOS shows the screen whenever the program waits.
  clock.setWaitObserver(&video);
}

EmulatedPc::~EmulatedPc() {
  tick.stop();
  clock.setWaitObserver(nullptr);
}

void EmulatedPc::startUp() { tick.start(); }

}  // namespace tarvik
