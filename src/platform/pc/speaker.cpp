#include "platform/pc/speaker.h"

#include <algorithm>

#include "platform/pc/break_signal.h"

namespace tarvik {
namespace {

// A wait that starts later than this after the previous one ended is a new
// run of notes: the timeline restarts at the present.
constexpr PitClocks kTimelineSlack = kPitClocksPerSecond / 100;  // 10 ms

constexpr std::uint8_t kGateBit = 0x01;
constexpr std::uint8_t kDataBit = 0x02;

}  // namespace

Speaker::Speaker(Clock& clock, AudioOutput& output) : clock_(clock), output_(output) {}

PitClocks Speaker::timelineNow() {
  const PitClocks now = clock_.now();
  if (now > timeline_ + kTimelineSlack || now < timeline_ - kTimelineSlack) timeline_ = now;
  return timeline_;
}

PitClocks Speaker::stampTime() { return interrupt_time_ >= PitClocks{0} ? interrupt_time_ : timelineNow(); }

Speaker::InterruptScope::InterruptScope(Speaker* speaker, PitClocks tick_time) : speaker_(speaker) {
  if (speaker_ == nullptr) return;
  speaker_->mutex_.lock();
  speaker_->interrupt_time_ = tick_time;
}

Speaker::InterruptScope::~InterruptScope() {
  if (speaker_ == nullptr) return;
  speaker_->interrupt_time_ = PitClocks{-1};
  speaker_->mutex_.unlock();
}

bool Speaker::soundingLocked() const { return (port61_ & (kGateBit | kDataBit)) == (kGateBit | kDataBit); }

bool Speaker::sounding() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return soundingLocked();
}

std::uint8_t Speaker::readPort61() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return port61_;
}

void Speaker::emitIfChanged() {
  const std::uint16_t now_sounding = soundingLocked() ? divisor_ : 0;
  if (now_sounding == last_emitted_) return;
  last_emitted_ = now_sounding;
  output_.toneChanged(ToneChange{stampTime(), now_sounding});
}

void Speaker::writePort43(std::uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // 0xB6: channel 2, low byte then high byte, square wave, binary.
  if ((value & 0xC0) == 0x80) expect_high_ = false;
}

void Speaker::writePort42(std::uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (!expect_high_) {
    pending_low_ = value;
    expect_high_ = true;
    return;
  }
  expect_high_ = false;
  const std::uint32_t d = static_cast<std::uint32_t>(value) << 8 | pending_low_;
  divisor_ = static_cast<std::uint16_t>(d == 0 ? 65535 : d);
  emitIfChanged();
}

void Speaker::writePort61(std::uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  port61_ = value;
  emitIfChanged();
}

std::uint8_t Speaker::modifyPort61(std::uint8_t clear_bits, std::uint8_t set_bits) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  const std::uint8_t old = port61_;
  port61_ = static_cast<std::uint8_t>((old & ~clear_bits) | set_bits);
  emitIfChanged();
  return old;
}

void Speaker::programDivisor(std::uint32_t divisor) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  const std::uint32_t held = std::clamp<std::uint32_t>(divisor, 1, 65535);
  writePort43(0xB6);
  writePort42(static_cast<std::uint8_t>(held & 0xFF));
  writePort42(static_cast<std::uint8_t>(held >> 8));
}

bool Speaker::waitTonePeriods(std::uint64_t count, std::uint32_t divisor, WaitCut* cut) {
  // The true divisor, not the one held for the timer: a note below the
  // timer's lowest pitch still lasts its full written time.
  return waitClocks(PitClocks{count * std::max<std::uint32_t>(divisor, 1)}, cut);
}

bool Speaker::waitClocks(PitClocks clocks, WaitCut* cut) {
  PitClocks end{0};
  {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    end = timelineNow() + clocks;
    timeline_ = end;
  }
  while (clock_.now() < end) {
    // A signal to end the program need not wait out a long note, nor a key
    // that stops the song.
    if (breakPending() || (cut != nullptr && cut->cutNow())) {
      std::lock_guard<std::recursive_mutex> guard(mutex_);
      timeline_ = std::min(timeline_, clock_.now());
      return false;
    }
    if (cut != nullptr) {
      cut->sleepUntil(end);
    } else {
      clock_.waitUntil(end);
    }
  }
  // Woken too late for the timeline to hide it (a busy machine): say so,
  // since the notes after this one are heard late by as much.
  if (const PitClocks late = clock_.now() - end; late > kTimelineSlack) output_.wokeLate(late);
  return true;
}
}  // namespace tarvik
