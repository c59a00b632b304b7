#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "music/background_buffer.h"
#include "platform/pc/interrupt_vectors.h"

namespace tarvik {

class Clock;
class Speaker;
class TimerTick;

// Sounds a BackgroundBuffer from the 18.2 Hz timer tick (interrupt 1Ch)
// while the rest of the program goes on. The handler runs under the tick's
// interrupt lock; the main flow hands over through the two flags only.
class BackgroundPlayer {
 public:
  BackgroundPlayer(TimerTick& tick, InterruptVectors& vectors, Speaker& speaker, Clock& clock);
  ~BackgroundPlayer();
  BackgroundPlayer(const BackgroundPlayer&) = delete;
  BackgroundPlayer& operator=(const BackgroundPlayer&) = delete;

  // Starts sounding the buffer on the next tick; music already playing is
  // stopped first. The buffer must outlive the music.
  void StartBackgroundMusic(const BackgroundBuffer& buffer);
  // 1 if music was playing (it has stopped, and the speaker port and the
  // tick vector are as they were found), 0 if none was. Returns only once
  // the handler has acknowledged, waiting for the tick rather than spinning.
  int StopBackgroundMusic();

  // Interrupt 1Ah function 0: ticks since midnight.
  std::uint32_t BiosTicks() const;
  // DOS function 25h, taken as the tick handler would see it.
  void SetVector(Vector vector, InterruptHandler handler);

  bool playing() const { return playing_.load(); }
  // The buffer the interpreter compiles into. The player owns it, so it
  // outlives any music the tick still plays from it.
  BackgroundBuffer& buffer() { return own_buffer_; }
  const BackgroundBuffer& buffer() const { return own_buffer_; }

 private:
  // The interrupt 1Ch handler.
  void onTick();
  // Puts back the vector and the speaker port; called under the lock.
  void uninstall();
  void speakerOff();

  TimerTick& tick_;
  InterruptVectors& vectors_;
  Speaker& speaker_;
  Clock& clock_;
  BackgroundBuffer own_buffer_;

  std::atomic<bool> playing_{false};
  std::atomic<bool> stop_request_{false};
  // Touched by the handler only, and by the main flow before it installs
  // the handler (under the same lock).
  InterruptHandler saved_vector_;
  const BackgroundBuffer* buffer_ = nullptr;
  std::size_t read_position_ = 0;
  std::size_t first_entry_ = 0;
  int pending_off_ticks_ = 0;
  std::uint8_t saved_port_ = 0;
  int countdown_ = 0;
};

}  // namespace tarvik
