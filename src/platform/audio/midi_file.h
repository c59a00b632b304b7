#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_file_output.h"
#include "platform/file_system.h"

namespace tarvik {

// One note of the speaker's timeline: a tone of one divisor from start to
// end (a legato run of one divisor is one note).
struct SpeakerNote {
  int key = 0;
  PitClocks start{0};
  PitClocks end{0};
  bool operator==(const SpeakerNote&) const = default;
};

// The MIDI key nearest a tone of 1,190,000 / divisor Hz (A 440 Hz is 69),
// held within 0..127.
int midiKeyForDivisor(std::uint16_t divisor);

// The notes of a timeline of tone changes that ends at `end`.
std::vector<SpeakerNote> speakerNotes(const std::vector<ToneChange>& changes, PitClocks end);

// The speaker as a Standard MIDI File: one track at 120 quarter notes a
// minute, a square lead (General MIDI program 81), every tone a note of
// fixed velocity, rests silent. Written by our own small writer as the
// changes come (a note goes out when the next change ends it), so the
// time and memory a render takes grow only with the music; finish() adds
// the end of the track and its length.
class MidiFileAudio final : public SoundFileOutput {
 public:
  // 960 pulses a quarter at 120 a minute: a pulse is about 0.52 ms, so every
  // note starts and ends within 0.26 ms of the speaker's own times.
  static constexpr int kPulsesPerQuarter = 960;
  static constexpr int kQuarterMicroseconds = 500'000;
  static constexpr int kProgram = 80;
  static constexpr int kVelocity = 100;

  // Into the file service's replacement for its path; keep() puts it in
  // place after finish().
  explicit MidiFileAudio(std::unique_ptr<FileReplacement> file);
  // To `path` through the program's file service, put in place by
  // finish() (or on destruction) when whole.
  explicit MidiFileAudio(std::string path);
  // Into memory; takeBytes() gives the file after finish().
  MidiFileAudio();
  ~MidiFileAudio() override;
  MidiFileAudio(const MidiFileAudio&) = delete;
  MidiFileAudio& operator=(const MidiFileAudio&) = delete;

  void toneChanged(const ToneChange& change) override;
  void finish(PitClocks when) override;
  std::string takeNotice() override;
  bool failed() const override { return failed_; }
  FileError keep() override;
  std::string takeBytes() override;

  // The pulse nearest a time of the speaker's clock.
  static std::int64_t pulseAt(PitClocks when);

 private:
  void begin();
  void closeNote(PitClocks when);
  void event(std::int64_t pulse, std::initializer_list<unsigned char> bytes);
  void flush();
  void fail();

  std::string path_;
  std::unique_ptr<PosixFileSystem> own_files_;
  ReplacementWriter out_;
  bool keep_on_finish_ = false;
  std::string pending_;
  std::uint16_t sounding_ = 0;
  PitClocks since_{0};
  PitClocks last_when_{0};
  // The pulse of the last event written, and the end of the last note.
  std::int64_t track_pulse_ = 0;
  std::int64_t last_pulse_ = 0;
  std::int64_t track_start_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  std::string notice_;
};

}  // namespace tarvik
