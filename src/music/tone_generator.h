#pragma once

#include <array>
#include <cstdint>

#include "music/music_state.h"
#include "platform/pit_time.h"

namespace tarvik {

class Speaker;
class WaitCut;
struct TuiHooks;

// Pitch and time of one note, worked out before anything sounds. A note's
// time is a whole number of tone periods, each `divisor` timer clocks long.
struct NoteTiming {
  // Tenths of a hertz.
  std::uint32_t frequency = 0;
  // Timer divisor 11,900,000 / frequency, as the arithmetic gives it; the
  // timer itself holds it within 1..65535.
  std::uint32_t divisor = 0;
  // The delay-loop turns per half cycle, derived from the calibration.
  std::uint32_t delay = 0;
  // Tone periods sounding, then silent.
  std::uint64_t on = 0;
  std::uint64_t off = 0;
};

// Turns notes into sound on the PC speaker (timer channel 2 and port 61h)
// and into time; the same note routine, silenced, is the program's delay.
class ToneGenerator {
 public:
  // The timer's input clock in tenths of a hertz: divisor = this / frequency.
  static constexpr std::uint32_t kDivisorConstant = 11'900'000;
  static constexpr std::uint32_t kCalibrationFactor = 12'335;
  // Delay-loop passes per timer tick. One turn of the loop lasts one timer
  // clock, so a SoundTone cycle (2 * delay + 3 turns, with delay =
  // passes * 12,335 / f) comes to 11,890,940 / f clocks: one tone period to
  // within 0.1%. The waits themselves are exact tone periods.
  static constexpr std::uint32_t kLoopPassesPerTick = 482;
  // The semitones of octave 5 in tenths of a hertz.
  static constexpr std::array<std::uint32_t, 12> kFrequencyTable = {20930, 22175, 23493, 24890, 26370, 27938,
                                                                    29600, 31360, 33224, 35200, 37293, 39511};
  static constexpr std::uint32_t kLowestFrequency = 16;
  // No note lasts longer, sounding and silent parts together: a bound no
  // music reaches, where a bound on the count of periods would cut high
  // notes after seconds and still let the lowest run for hours.
  static constexpr PitClocks kLongestNote = 5 * 60 * kPitClocksPerSecond;

  ToneGenerator(Speaker& speaker, MusicState& music, ConductorSettings& conductor);
  ToneGenerator(const ToneGenerator&) = delete;
  ToneGenerator& operator=(const ToneGenerator&) = delete;

  // Once at start-up, before anything plays: Conductor and MusicState
  // defaults, sound on, and the speed calibration.
  void MusicStartup();

  static std::uint32_t Frequency(int octave, int semitone);
  // The whole arithmetic of PlayNote; `dots` and `multiplier` are those of
  // the note, `octave` already includes the pitch voice. A note longer than
  // kLongestNote is shortened to it, keeping its articulation.
  static NoteTiming ComputeNoteTiming(std::uint32_t calibration, int octave, int semitone, int length, int tempo,
                                      int tempo_percentage, int articulation, int dots, int multiplier);

  // One note from MusicState's tempo, articulation, dots (used up) and
  // multiplier; silent when the sound flag is off. A song's note is given
  // what cuts it short (a key): false when it did.
  bool PlayNote(int octave, int semitone, int length, WaitCut* cut = nullptr);
  // Optionally starts the tone, waits `count` tone periods (less when cut),
  // and stops it again unless the legato hold is on.
  bool SoundTone(std::uint64_t count, std::uint32_t delay, std::uint32_t divisor, bool sound, WaitCut* cut = nullptr);
  // Clears the speaker data bit of port 61h, leaving the other bits.
  void SpeakerOff();
  // The C of octave 1 as a thirty-second note at tempo 120, 100% and the
  // middle voice, whatever the Conductor or a song has set: the refused-key
  // sound, always the same and always heard.
  void Beep();
  // A note of the program's own (the tunes of the exits): without the dots
  // and factor of a note being parsed, and never slower than at the default
  // tempo (120 at 100%), so that neither a slow song nor the Conductor holds
  // up the way out.
  void PlaySignalNote(int octave, int semitone, int length);
  // A silent wait as long as a note of this length at tempo 120 and 100%.
  void Delay(int length);

  bool soundFlag() const { return sound_flag_; }
  void setSoundFlag(bool on) { sound_flag_ = on; }
  std::uint32_t calibrationValue() const { return calibration_; }

  // Fills the Beep and Delay slots the text screen calls upwards through.
  void installHooks(TuiHooks& hooks);

  MusicState& music() { return music_; }
  ConductorSettings& conductor() { return conductor_; }
  Speaker& speaker() { return speaker_; }

 private:
  void calibrate();

  Speaker& speaker_;
  MusicState& music_;
  ConductorSettings& conductor_;
  std::uint32_t calibration_ = kLoopPassesPerTick * kCalibrationFactor;
  bool sound_flag_ = true;
};

}  // namespace tarvik
