#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace toneprint {

// One stretch of what a sound file holds: a tone at one pitch, or the
// silence between two tones.
struct Part {
  bool tone = false;
  double start_ms = 0;
  double duration_ms = 0;
  double pitch_hz = 0;  // tones: from the zero crossings; 0 when too short to tell
  int periods = 0;      // whole periods the pitch was measured over
};

struct Heard {
  int sample_rate = 0;
  double length_ms = 0;
  double level = 0;  // the tones' amplitude, 1.0 = full scale
  std::vector<Part> parts;
  std::vector<Part> dropouts;  // see DropoutFinder
  std::string error;
  std::vector<Part> tones() const;
};

// Finds digital silence cut hard into the sound: a run of exact zeros that
// begins right after, or ends right before, a sample of at least half the
// tones' level. A band-limited tone never stops or starts that way; a
// sound server that ran dry for a moment does. Each is a Part (not a tone)
// covering the zeros.
class DropoutFinder {
 public:
  DropoutFinder(int sample_rate, double level);
  void feed(std::span<const float> samples);
  std::vector<Part> finish();

 private:
  static constexpr int kShortest = 4;  // zeros in a row
  void closeRun(bool loud_after);

  int rate_;
  double threshold_;
  std::int64_t index_ = 0;
  float prev_ = 0;
  std::int64_t zeros_from_ = -1;  // the run of zeros being read
  bool loud_before_ = false;
  std::vector<Part> found_;
};

// Listens to samples (full scale +-1) as they come.
//
// A tone is a run of samples whose magnitude reaches half the tones' level,
// with no quiet stretch longer than `max_quiet_ms` inside; its ends are
// where the magnitude crosses that half level, between samples. Its pitch
// is the mean period between rising zero crossings (each armed by a swing
// below minus half the level, so ringing around zero is not counted). A
// clear change of period inside a run (a legato change of note) starts a
// new tone there. Sample n is taken to stand for the instant (n + 0.5) / rate.
class Listener {
 public:
  Listener(int sample_rate, double level, double max_quiet_ms = 0.5);
  void feed(std::span<const float> samples);
  // The tones and the silences between them.
  std::vector<Part> finish();

 private:
  void closeRun();
  double msAt(double sample_position) const;

  int rate_;
  double threshold_;
  std::int64_t max_quiet_;
  std::int64_t index_ = 0;
  float prev_ = 0;
  bool in_run_ = false;
  double run_start_ = 0;
  std::int64_t last_loud_ = 0;
  double run_end_ = 0;
  bool armed_ = false;
  bool candidate_ = false;
  double candidate_at_ = 0;
  std::vector<double> crossings_;
  std::vector<Part> parts_;
};

// The tones' amplitude: the typical magnitude of the loud samples.
double estimateLevel(std::span<const float> samples);

Heard analyseSamples(std::span<const float> samples, int sample_rate);
Heard analyseSamples(std::span<const std::int16_t> samples, int sample_rate);
// Reads a WAV, FLAC or any file libsndfile knows, first channel only, in
// two streaming passes (the level, then the tones).
Heard analyseFile(const std::string& path);

// One line per part: "tone START_MS DURATION_MS PITCH_HZ" or
// "rest START_MS DURATION_MS", after a "#" header line and a line
// "# dropout START_MS DURATION_MS" for each dropout. Times to 0.1 ms and
// pitches to 0.01 Hz, or to 0.001 ms and 0.001 Hz when `precise`.
std::string format(const Heard& heard, bool precise = false);

}  // namespace toneprint
