#pragma once

#include <array>
#include <cstdint>

namespace tarvik {

// What the PLAY strings themselves set. One record for the whole run; its
// fields keep their values from one string to the next unless
// ResetPlayDefaults is called, which the play routines do before each song.
struct MusicState {
  static constexpr std::int16_t kDefaultOctave = 4;
  static constexpr std::int16_t kDefaultLength = 4;
  static constexpr std::int16_t kDefaultTempo = 120;
  static constexpr int kNormal = 7;
  static constexpr int kLegato = 8;
  static constexpr int kStaccato = 6;

  // No bound: the frequency function bounds the pitch.
  std::int16_t octave = kDefaultOctave;
  // A note lasts 1/length of a whole note; 0 or less plays a whole note.
  std::int16_t length = kDefaultLength;
  // Quarter notes per minute; raised to 1 before a note when below.
  std::int16_t tempo = kDefaultTempo;
  // Eighths of a note's time the tone sounds: 7 normal, 8 legato, 6 staccato.
  int articulation = kNormal;
  // 0 none, 1..7 that many flats, 8..14 that many sharps plus 7.
  std::int16_t keySignature = 0;
  // Semitones added to every lettered note; gone at the end of a string.
  std::int16_t transposition = 0;
  // The note being parsed: its dots and its "*n" factor (0: none).
  std::int16_t dots = 0;
  std::int16_t multiplier = 0;
  // The tone routine leaves the speaker sounding when a note ends.
  bool legatoHold = false;
  // Set by "J": the next song follows this one.
  bool chainFlag = false;
  // A string is being interpreted (the Hot Keys menu waits meanwhile).
  bool playingFlag = false;
  // Entries the current string has written to the background buffer.
  std::int16_t backgroundCount = 0;

  // Octave, length, tempo, articulation, dots, multiplier and key signature
  // back to their defaults; transposition, legato hold and the chain flag
  // are left alone.
  void ResetPlayDefaults();
};

// One step of the Conductor's tempo scale.
struct TempoStep {
  const char* menuItem;
  std::int16_t percentage;
};

// The letters run A to I, then K and L: there is no J.
inline constexpr std::array<TempoStep, 11> kTempoTable = {{
    {"A.  12% (Slowest)", 12},
    {"B.  25%", 25},
    {"C.  50%", 50},
    {"D.  71%", 71},
    {"E.  84%", 84},
    {"F. 100%", 100},
    {"G. 119%", 119},
    {"H. 141%", 141},
    {"I. 200%", 200},
    {"K. 400%", 400},
    {"L. 800% (Fastest)", 800},
}};

struct PitchVoice {
  const char* name;
  std::int16_t octaves;
};

// In the order of the "Select Pitch" list.
inline constexpr std::array<PitchVoice, 5> kPitchVoices = {{
    {"Soprano", 2},
    {"Alto", 1},
    {"Contralto", 0},
    {"Tenor", -1},
    {"Bass", -2},
}};

// How songs are played whatever the songs say.
struct ConductorSettings {
  static constexpr std::int16_t kDefaultTempoStep = 5;
  static constexpr std::int16_t kMinPitchVoice = -2;
  static constexpr std::int16_t kMaxPitchVoice = 2;
  static constexpr std::uint8_t kFull = 1;
  static constexpr std::uint8_t kBrief = 0;
  static constexpr std::int16_t kMaxWaitIndex = 6;

  // Index into kTempoTable; tempoPercentage always equals its entry.
  std::int16_t tempoStep = kDefaultTempoStep;
  std::int16_t tempoPercentage = kTempoTable[kDefaultTempoStep].percentage;
  // Octaves added to every note: -2 Bass .. 2 Soprano.
  std::int16_t pitchVoice = 0;
  // kFull or kBrief.
  std::uint8_t version = kFull;
  // 1: the Status Line clock is not updated during songs.
  std::uint8_t clockUpdateOff = 0;
  // 1: no note symbols on the screen during songs.
  std::uint8_t noteDisplayOff = 0;
  // 0..6: the wait between songs is a whole note down to a sixty-fourth.
  std::int16_t waitIndex = 0;

  // Sets the step (bounded to the table) and its percentage together.
  void setTempoStep(int step);
};

}  // namespace tarvik
