#include "music/background_player.h"

#include <mutex>
#include <utility>

#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"
#include "platform/pc/timer_tick.h"

namespace tarvik {
namespace {

constexpr std::uint8_t kGateAndSpeaker = 0x03;
constexpr std::uint8_t kSpeakerData = 0x02;
constexpr std::uint8_t kMarkerByte = 0xFF;
// When the tick that should acknowledge is already due but its thread has
// not run yet, look again this much later.
constexpr PitClocks kAcknowledgeRetry = kPitClocksPerSecond / 1000;

}  // namespace

BackgroundPlayer::BackgroundPlayer(TimerTick& tick, InterruptVectors& vectors, Speaker& speaker, Clock& clock)
    : tick_(tick), vectors_(vectors), speaker_(speaker), clock_(clock) {
  // The handler's port writes are stamped at its tick's time.
  tick_.setSpeaker(&speaker_);
}

BackgroundPlayer::~BackgroundPlayer() {
  std::lock_guard<std::mutex> guard(tick_.interruptLock());
  if (playing_) uninstall();
}

void BackgroundPlayer::StartBackgroundMusic(const BackgroundBuffer& buffer) {
  if (playing_) StopBackgroundMusic();
  std::lock_guard<std::mutex> guard(tick_.interruptLock());
  buffer_ = &buffer;
  read_position_ = 0;
  first_entry_ = 0;
  pending_off_ticks_ = 0;
  countdown_ = 1;
  stop_request_ = false;
  playing_ = true;
  saved_vector_ = vectors_.get(Vector::TimerTick);
  saved_port_ = speaker_.readPort61();
  vectors_.set(Vector::TimerTick, [this] { onTick(); });
}

int BackgroundPlayer::StopBackgroundMusic() {
  if (!playing_) return 0;
  stop_request_ = true;
  while (playing_ && stop_request_) {
    PitClocks next = tick_.nextAlarmTime();
    if (next == kForever) {
      // No tick runs that could acknowledge: stop here.
      std::lock_guard<std::mutex> guard(tick_.interruptLock());
      if (playing_) uninstall();
      break;
    }
    const PitClocks now = clock_.now();
    if (next <= now) next = now + kAcknowledgeRetry;
    clock_.waitUntil(next);
  }
  return 1;
}

std::uint32_t BackgroundPlayer::BiosTicks() const { return tick_.biosTicks(); }

void BackgroundPlayer::SetVector(Vector vector, InterruptHandler handler) {
  std::lock_guard<std::mutex> guard(tick_.interruptLock());
  vectors_.set(vector, std::move(handler));
}

void BackgroundPlayer::speakerOff() { speaker_.writePort61(static_cast<std::uint8_t>(saved_port_ & ~kSpeakerData)); }

void BackgroundPlayer::uninstall() {
  speaker_.writePort61(saved_port_);
  buffer_ = nullptr;
  stop_request_ = false;
  playing_ = false;
  // The vector's call runs on a copy, so the handler running right now
  // survives being replaced here.
  vectors_.set(Vector::TimerTick, std::move(saved_vector_));
}

void BackgroundPlayer::onTick() {
  if (stop_request_ || buffer_ == nullptr) {
    uninstall();
    return;
  }
  if (--countdown_ > 0) return;
  if (pending_off_ticks_ > 0) {
    countdown_ = pending_off_ticks_;
    pending_off_ticks_ = 0;
    speakerOff();
    return;
  }
  const BackgroundBuffer& buffer = *buffer_;
  if (read_position_ + BackgroundBuffer::kEntryBytes > BackgroundBuffer::kBytes ||
      buffer.bytes[read_position_] == kMarkerByte) {
    const bool go_back =
        read_position_ + 1 < BackgroundBuffer::kBytes && buffer.word(read_position_) == BackgroundBuffer::kGoBackMarker;
    // A go-back marker with nothing before it would send the player round
    // and round on itself.
    if (!go_back || read_position_ == first_entry_ || buffer.bytes[first_entry_] == kMarkerByte) {
      uninstall();
      return;
    }
    read_position_ = first_entry_;
  }
  pending_off_ticks_ = buffer.bytes[read_position_];
  countdown_ = buffer.bytes[read_position_ + 1];
  const std::uint16_t divisor = buffer.word(read_position_ + 2);
  read_position_ += BackgroundBuffer::kEntryBytes;
  if (countdown_ == 0) {
    countdown_ = pending_off_ticks_;
    pending_off_ticks_ = 0;
    speakerOff();
    return;
  }
  // The divisor before the gate, so the speaker never starts at the last
  // note's pitch.
  speaker_.programDivisor(divisor);
  speaker_.writePort61(static_cast<std::uint8_t>(saved_port_ | kGateAndSpeaker));
}

}  // namespace tarvik
