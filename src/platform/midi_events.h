#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// What a Standard MIDI File holds for the importer, as plain values: the
// reader turns the file into these and knows nothing of songs, the
// importer turns them into PLAY strings and knows nothing of the library
// that read them.

// No MIDI file is read whole past this size: real ones are a small part
// of it, and the events of a larger one would cost memory out of
// proportion.
inline constexpr std::size_t kLargestMidiFile = 4u << 20;
inline constexpr std::string_view kMidiTooLarge = "This MIDI file is too large to import.";

// One key held down: from its note-on to its note-off (or the end of its
// track when none comes), in pulses from the start of the file.
struct MidiNote {
  std::int64_t on = 0;
  std::int64_t off = 0;
  int key = 0;
  // 0..15; the drums of General MIDI play on 9 (shown as channel 10).
  int channel = 0;
  bool operator==(const MidiNote&) const = default;
};

// A tempo that holds from `pulse` on: microseconds a quarter note.
struct MidiTempo {
  std::int64_t pulse = 0;
  int quarter_us = 500'000;
  bool operator==(const MidiTempo&) const = default;
};

struct MidiTrack {
  // Its first track-name event, or empty.
  std::string name;
  // In the order of their note-ons.
  std::vector<MidiNote> notes;
};

struct MidiFileEvents {
  // 0: one track holding every channel; 1: tracks played together.
  int format = 1;
  int pulses_per_quarter = 96;
  // Sorted by pulse; the file's tempo map from all its tracks.
  std::vector<MidiTempo> tempos;
  std::vector<MidiTrack> tracks;
};

}  // namespace tarvik
