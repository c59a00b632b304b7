#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/midi_events.h"

namespace tarvik {

inline constexpr std::string_view kNotReadableMidi = "This is not a MIDI file Tarvik can read.";

struct MidiReadResult {
  bool read = false;
  MidiFileEvents events;
  // When not read: what the user is told.
  std::string reason;
};

// A Standard MIDI File of type 0 or 1 (read with libsmf), as its notes,
// track names and tempo map. A damaged file gives kNotReadableMidi, one
// Tarvik cannot take the reason. Memory and time stay in proportion to the
// file: files past kLargestMidiFile (midi_events.h) and those of more than kMostMidiTracks
// tracks are refused before libsmf sees them.
class MidiFileReader {
 public:
  static constexpr int kMostMidiTracks = 256;

  static MidiReadResult Read(std::string_view bytes);
};

}  // namespace tarvik
