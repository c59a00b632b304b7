#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_file_output.h"

namespace tarvik {

// One note of the speaker's timeline: a tone of one divisor from start to
// end (a legato run of one divisor is one note).
struct SpeakerNote {
  int key = 0;
  PitClocks start = 0;
  PitClocks end = 0;
  bool operator==(const SpeakerNote&) const = default;
};

// The MIDI key nearest a tone of 1,190,000 / divisor Hz (A 440 Hz is 69),
// held within 0..127.
int midiKeyForDivisor(std::uint16_t divisor);

// The notes of a timeline of tone changes that ends at `end`.
std::vector<SpeakerNote> speakerNotes(const std::vector<ToneChange>& changes, PitClocks end);

// The speaker as a Standard MIDI File: one track at 120 quarter notes a
// minute, a square lead (General MIDI program 81), every tone a note of
// fixed velocity, rests silent. The changes are kept as they come (a few
// bytes each) and the file is written by finish().
class MidiFileAudio final : public SoundFileOutput {
 public:
  // 960 pulses a quarter at 120 a minute: a pulse is about 0.52 ms, so every
  // note starts and ends within 0.26 ms of the speaker's own times.
  static constexpr int kPulsesPerQuarter = 960;
  static constexpr int kQuarterMicroseconds = 500'000;
  static constexpr int kProgram = 80;
  static constexpr int kVelocity = 100;

  // Written to `path` by finish().
  explicit MidiFileAudio(std::string path);
  // Into memory; takeBytes() gives the file after finish().
  MidiFileAudio();
  ~MidiFileAudio() override;

  void toneChanged(const ToneChange& change) override;
  void finish(PitClocks when) override;
  std::string takeNotice() override;
  bool failed() const override { return failed_; }
  std::string takeBytes() override;

  // The pulse nearest a time of the speaker's clock.
  static std::int64_t pulseAt(PitClocks when);

 private:
  bool write(PitClocks end);

  std::string path_;
  bool to_memory_ = false;
  std::vector<ToneChange> changes_;
  PitClocks last_when_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  std::string bytes_;
  std::string notice_;
};

}  // namespace tarvik
