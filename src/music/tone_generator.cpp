#include "music/tone_generator.h"

#include <algorithm>

#include "platform/scope_guard.h"
#include "platform/pc/speaker.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr std::uint8_t kGateAndSpeaker = 0x03;
constexpr std::uint8_t kSpeakerData = 0x02;
constexpr int kHighestOctave = 9;
constexpr int kTableOctave = 5;

}  // namespace

ToneGenerator::ToneGenerator(Speaker& speaker, MusicState& music, ConductorSettings& conductor)
    : speaker_(speaker), music_(music), conductor_(conductor) {}

void ToneGenerator::MusicStartup() {
  conductor_.pitchVoice = 0;
  conductor_.setTempoStep(ConductorSettings::kDefaultTempoStep);
  music_.transposition = 0;
  sound_flag_ = true;
  music_.ResetPlayDefaults();
  calibrate();
}

void ToneGenerator::calibrate() {
  // On the PC this counts delay-loop passes over one timer tick. Here the
  // speaker waits exact tone periods, so the count is the layer's constant
  // and the calibration takes no time.
  calibration_ = kLoopPassesPerTick * kCalibrationFactor;
}

std::uint32_t ToneGenerator::Frequency(int octave, int semitone) {
  octave = std::min(octave, kHighestOctave);
  semitone = std::clamp(semitone, 0, 11);
  std::uint32_t f = kFrequencyTable[static_cast<std::size_t>(semitone)];
  if (octave > kTableOctave) return f << (octave - kTableOctave);
  const int shift = kTableOctave - octave;
  f = shift >= 32 ? 0 : f >> shift;
  return std::max(f, kLowestFrequency);
}

NoteTiming ToneGenerator::ComputeNoteTiming(std::uint32_t calibration, int octave, int semitone, int length, int tempo,
                                            int tempo_percentage, int articulation, int dots, int multiplier) {
  NoteTiming t;
  t.frequency = Frequency(octave, semitone);
  t.delay = std::max<std::uint32_t>(calibration / t.frequency, 1);
  const std::int64_t note_length = std::max(length, 1);
  const std::int64_t effective_tempo =
      std::max<std::int64_t>(static_cast<std::int64_t>(tempo) * tempo_percentage / 100, 1);
  // Tone periods in a note of value 1/length at T quarter notes a minute,
  // which lasts 240 / (length * T) seconds; each division truncates.
  std::uint64_t cycles =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(t.frequency) * 120 / note_length / 5 / effective_tempo);
  if (dots > 0) {
    std::uint64_t half = cycles / 2;
    for (int d = dots; d > 0 && half > 0; --d) {
      cycles += half;
      half /= 2;
    }
  }
  if (multiplier > 0) cycles *= static_cast<std::uint64_t>(multiplier);
  t.divisor = kDivisorConstant / t.frequency;
  const std::uint64_t longest = static_cast<std::uint64_t>(kLongestNote.count()) / t.divisor;
  std::uint64_t sounding = cycles * static_cast<std::uint64_t>(std::clamp(articulation, 0, 8)) / 8;
  if (cycles > longest) {
    sounding = static_cast<std::uint64_t>(static_cast<unsigned __int128>(sounding) * longest / cycles);
    cycles = longest;
  }
  t.off = cycles - sounding;
  t.on = std::max<std::uint64_t>(sounding, 1);
  return t;
}

bool ToneGenerator::PlayNote(int octave, int semitone, int length, WaitCut* cut) {
  const NoteTiming t =
      ComputeNoteTiming(calibration_, octave + conductor_.pitchVoice, semitone, length, music_.tempo,
                        conductor_.tempoPercentage, music_.articulation, music_.dots, music_.multiplier);
  music_.dots = 0;
  if (!SoundTone(t.on, t.delay, t.divisor, sound_flag_, cut)) return false;
  if (t.off > 0) {
    if (sound_flag_) SpeakerOff();
    return SoundTone(t.off, t.delay, t.divisor, false, cut);
  }
  return true;
}

bool ToneGenerator::SoundTone(std::uint64_t count, std::uint32_t delay, std::uint32_t divisor, bool sound,
                              WaitCut* cut) {
  // The delay only sized the PC's busy loop; here the speaker waits the
  // periods themselves.
  (void)delay;
  // Background music may write the port from the tick meanwhile (a Beep
  // cuts into it): the tone starts in one step, with no gap between reading
  // the port and writing it, and ends by putting back the port it found.
  std::uint8_t kept = 0;
  if (sound) {
    speaker_.programDivisor(divisor);
    kept = speaker_.modifyPort61(0, kGateAndSpeaker);
  }
  const bool whole = speaker_.waitTonePeriods(count, divisor, cut);
  if (sound && !music_.legatoHold) speaker_.writePort61(static_cast<std::uint8_t>(kept & ~kSpeakerData));
  return whole;
}

void ToneGenerator::SpeakerOff() { speaker_.modifyPort61(kSpeakerData, 0); }

void ToneGenerator::Beep() {
  // One sound for every refusal, whatever the Conductor and the song being
  // parsed have set: at Bass it would be a 33 Hz hum, at 800% a click of one
  // cycle, and a refusal that cannot be heard is no refusal.
  const MusicState kept_state = music_;
  const std::int16_t voice = conductor_.pitchVoice;
  const std::int16_t percentage = conductor_.tempoPercentage;
  const ScopeGuard restore([&] {
    music_ = kept_state;
    conductor_.pitchVoice = voice;
    conductor_.tempoPercentage = percentage;
  });
  music_.ResetPlayDefaults();
  music_.legatoHold = false;
  conductor_.pitchVoice = 0;
  conductor_.tempoPercentage = 100;
  PlayNote(1, 0, 32);
}

void ToneGenerator::PlaySignalNote(int octave, int semitone, int length) {
  // A refused key inside a song (a Hot Key's menu), or Ctrl-Break there,
  // must not take the dots or the factor of the note being parsed.
  const std::int16_t dots = music_.dots;
  const std::int16_t multiplier = music_.multiplier;
  const std::int16_t tempo = music_.tempo;
  const std::int16_t percentage = conductor_.tempoPercentage;
  const ScopeGuard restore([&] {
    music_.dots = dots;
    music_.multiplier = multiplier;
    music_.tempo = tempo;
    conductor_.tempoPercentage = percentage;
  });
  music_.dots = 0;
  music_.multiplier = 0;
  if (static_cast<std::int64_t>(tempo) * percentage < std::int64_t{MusicState::kDefaultTempo} * 100) {
    music_.tempo = MusicState::kDefaultTempo;
    conductor_.tempoPercentage = 100;
  }
  PlayNote(octave, semitone, length);
}

void ToneGenerator::Delay(int length) {
  const bool sound = sound_flag_;
  const std::int16_t percentage = conductor_.tempoPercentage;
  // Between songs Delay leaves MusicState at its defaults; while a string
  // plays (a Hot Key opened a Portal) the string's state must survive it.
  const bool keep_state = music_.playingFlag;
  const MusicState kept_state = music_;
  const ScopeGuard restore([&] {
    sound_flag_ = sound;
    conductor_.tempoPercentage = percentage;
    if (keep_state) music_ = kept_state;
  });
  conductor_.tempoPercentage = 100;
  music_.ResetPlayDefaults();
  sound_flag_ = false;
  PlayNote(5, 11, length);
}

void ToneGenerator::installHooks(TuiHooks& hooks) {
  hooks.beep = [this] { Beep(); };
  hooks.delay = [this](int length) { Delay(length); };
}

}  // namespace tarvik
