#pragma once

#include <cstdint>
#include <functional>

namespace tarvik {

// The interrupt vectors the program sets (DOS functions 25h and 35h).
enum class Vector : std::uint8_t { PrintScreen = 0x05, TimerTick = 0x1C, CtrlBreak = 0x23 };

using InterruptHandler = std::function<void()>;

class InterruptVectors {
 public:
  InterruptHandler get(Vector v) const { return slot(v); }
  void set(Vector v, InterruptHandler handler) { slot(v) = std::move(handler); }
  // Calls the handler if one is installed; false when the vector is empty.
  // The call runs on a copy, so a handler may set its own vector (music
  // that ends puts back the tick handler it found) without destroying the
  // function it runs in.
  bool call(Vector v) const {
    const InterruptHandler handler = slot(v);
    if (!handler) return false;
    handler();
    return true;
  }

 private:
  InterruptHandler& slot(Vector v) { return handlers_[index(v)]; }
  const InterruptHandler& slot(Vector v) const { return handlers_[index(v)]; }
  static int index(Vector v) { return v == Vector::PrintScreen ? 0 : v == Vector::TimerTick ? 1 : 2; }

  InterruptHandler handlers_[3];
};

}  // namespace tarvik
