#pragma once

#include <cstdint>
#include <mutex>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"

namespace tarvik {

// Timer channel 2 (ports 42h, 43h) and the speaker port 61h as a small
// state machine. Every change of what sounds is stamped on the clock and
// handed to the audio back end.
//
// Times are kept on a timeline: while notes follow each other without a
// pause, each starts exactly where the one before ended, so a long song
// never drifts from its computed times even if the main flow wakes late.
class Speaker {
 public:
  Speaker(Clock& clock, AudioOutput& output);

  void writePort43(std::uint8_t value);
  void writePort42(std::uint8_t value);
  std::uint8_t readPort61() const;
  void writePort61(std::uint8_t value);
  // Clears, then sets bits of port 61h in one step, so that a tick handler
  // writing the port meanwhile is not undone; returns the port as it was.
  std::uint8_t modifyPort61(std::uint8_t clear_bits, std::uint8_t set_bits);

  // 0xB6 to port 43h, then the divisor's low and high bytes to port 42h.
  // The divisor is held within 1..65535 (the PIT reads 0 as 65536).
  void programDivisor(std::uint32_t divisor);

  // Waits exactly count tone periods of `divisor` timer clocks, or less when
  // `cut` ends the wait or a break signal comes: false then.
  bool waitTonePeriods(std::uint64_t count, std::uint32_t divisor, WaitCut* cut = nullptr);
  // Waits `clocks` timer clocks on the timeline, cut short as above.
  bool waitClocks(PitClocks clocks, WaitCut* cut = nullptr);

  // Held by the tick thread around a tick handler: the handler's port
  // writes are stamped at its tick's time, not on the main flow's timeline,
  // and the main flow's writes wait until it is done. Nothing is held for a
  // null speaker.
  class InterruptScope {
   public:
    InterruptScope(Speaker* speaker, PitClocks tick_time);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

   private:
    Speaker* speaker_;
  };

  bool sounding() const;

 private:
  bool soundingLocked() const;
  PitClocks stampTime();
  PitClocks timelineNow();
  void emitIfChanged();

  Clock& clock_;
  AudioOutput& output_;
  std::uint8_t port61_ = 0x30;  // the bits a PC/AT shows with the speaker off
  std::uint16_t divisor_ = 65535;
  std::uint8_t pending_low_ = 0;
  bool expect_high_ = false;
  std::uint16_t last_emitted_ = 0;
  PitClocks timeline_{0};
  PitClocks interrupt_time_{-1};
  // Guards everything above: the tick thread and the main flow both use
  // the ports. Recursive, since programDivisor and the interrupt scope hold
  // it around port writes that take it again.
  mutable std::recursive_mutex mutex_;
};

}  // namespace tarvik
