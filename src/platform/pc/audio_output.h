#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pit_time.h"

namespace tarvik {

// One change of what the speaker sounds: from `when` on, a square wave at
// 1,190,000 / divisor Hz, or silence when divisor is 0.
struct ToneChange {
  PitClocks when{0};
  std::uint16_t divisor = 0;
  bool operator==(const ToneChange&) const = default;
};

// Where the speaker's sound goes. Changes arrive in time order.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void toneChanged(const ToneChange& change) = 0;
  // The start-up checks have passed: a back end that needs a device opens
  // it now (changes sent before wait for it). A refused start never touches
  // the sound system.
  virtual void start() {}
  // The program is ending at `when`: render or drain up to there.
  virtual void finish(PitClocks when) { (void)when; }
  // The main flow woke `late` after the end of a note, more than the
  // speaker's timeline absorbs: what follows starts that much late.
  virtual void wokeLate(PitClocks late) { (void)late; }
  // A one-line notice for the user when this back end fell back to silence
  // (no sound device); empty otherwise. Told once.
  virtual std::string takeNotice() { return {}; }
};

// No sound at all; the clock still times every note.
class SilentAudio final : public AudioOutput {
 public:
  explicit SilentAudio(std::string notice = {}) : notice_(std::move(notice)) {}
  void toneChanged(const ToneChange&) override {}
  std::string takeNotice() override { return std::exchange(notice_, {}); }

 private:
  std::string notice_;
};

// Tests: the list of tone changes with their times.
class RecordingAudio final : public AudioOutput {
 public:
  void start() override { ++starts_; }
  void toneChanged(const ToneChange& change) override { changes_.push_back(change); }
  // The notice the next takeNotice() gives, as a device that failed would.
  void setNotice(std::string notice) { notice_ = std::move(notice); }
  std::string takeNotice() override { return std::exchange(notice_, {}); }
  int starts() const { return starts_; }
  void wokeLate(PitClocks late) override { late_wakes_.push_back(late); }
  const std::vector<ToneChange>& changes() const { return changes_; }
  const std::vector<PitClocks>& lateWakes() const { return late_wakes_; }
  void clear() {
    changes_.clear();
    late_wakes_.clear();
  }

 private:
  std::vector<ToneChange> changes_;
  std::vector<PitClocks> late_wakes_;
  std::string notice_;
  int starts_ = 0;
};

}  // namespace tarvik
