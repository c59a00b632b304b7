#pragma once

#include <cstdint>
#include <functional>

namespace tarvik {

// The interrupt vectors the program sets (DOS functions 25h and 35h).
enum class Vector : std::uint8_t { PrintScreen = 0x05, TimerTick = 0x1C, CtrlBreak = 0x23 };

using InterruptHandler = std::function<void()>;

// Told whenever the tick vector is filled or emptied, so the tick can rest
// while nothing is hooked on it.
class TickHookWatcher {
 public:
  virtual ~TickHookWatcher() = default;
  virtual void tickHookChanged(bool installed) = 0;
};

class InterruptVectors {
 public:
  InterruptHandler get(Vector v) const { return slot(v); }
  void set(Vector v, InterruptHandler handler) {
    slot(v) = std::move(handler);
    if (v == Vector::TimerTick && tick_watcher_ != nullptr) tick_watcher_->tickHookChanged(static_cast<bool>(slot(v)));
  }
  bool installed(Vector v) const { return static_cast<bool>(slot(v)); }
  void watchTickHook(TickHookWatcher* watcher) { tick_watcher_ = watcher; }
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
  TickHookWatcher* tick_watcher_ = nullptr;
};

}  // namespace tarvik
