#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi_events.h"
#include "platform/pit_time.h"

namespace tarvik {

// The lines of music a MIDI file offers: in a type-0 file each channel, in
// a type-1 file each track, that has notes outside the drum channel (10),
// whose notes never count.
struct MidiLine {
  // The track's name, else "Track N" or "Channel N" (counted from 1).
  std::string name;
  int notes = 0;
  // Which track or channel it is.
  int track = -1;
  int channel = -1;
  // The name is the track's own.
  bool named = false;
};
struct MidiLineList {
  std::vector<MidiLine> lines;
  // The one with the most notes (the first of those).
  int default_line = 0;
};
MidiLineList ListMidiLines(const MidiFileEvents& file);

// The clock of the speaker's timeline at a pulse of the file, by its tempo
// map (500,000 us a quarter until the first tempo).
PitClocks MidiClocksAt(const MidiFileEvents& file, std::int64_t pulse);

// How long PLAY holds a note: the tone generator's own arithmetic, handed
// in by the layer that owns it (a rest lasts as a note of the last pitch).
struct PlayNoteSpec {
  int octave = 4;
  int semitone = 0;
  int length = 4;
  int tempo = 120;
  int articulation = 7;
  int dots = 0;
  int multiplier = 0;
};
struct PlayNoteClocks {
  PitClocks sounding{0};
  PitClocks total{0};
  // A note lasts whole periods of its tone.
  PitClocks period{1};
};
using PlayNoteTimer = std::function<PlayNoteClocks(const PlayNoteSpec&)>;

struct MidiSong {
  std::string title;
  std::string play;
};

// One line of the file as PLAY strings that play what the file plays:
// at each onset the highest key starting there, lasting to the next
// onset; the silence after its key is let go becomes its articulation
// (ML, MN or MS, nearest) when it is at most a quarter of that span, else
// a rest. Tempo, lengths, dots and "*" are chosen note by note against the
// absolute onset times, so errors never add up. Keys move by octaves into
// PLAY's seven octaves. A line too long for one song goes on in further
// songs, joined by J, titled " (2)", " (3)"..., each first setting the
// tempo, octave, length and articulation in force.
std::vector<MidiSong> MidiLineToSongs(const MidiFileEvents& file, const MidiLine& line, std::string_view title,
                                      const PlayNoteTimer& timer);

// The onsets of a line as the conversion takes them: time and key (before
// the octave moves).
struct MidiOnset {
  PitClocks on{0};
  PitClocks off{0};
  int key = 0;
};
std::vector<MidiOnset> MidiLineOnsets(const MidiFileEvents& file, const MidiLine& line);

// PLAY's seven octaves as MIDI keys: O0 C is key 36 (65.4 Hz), O6 B 119.
inline constexpr int kLowestPlayKey = 36;
inline constexpr int kHighestPlayKey = 119;
int KeyInPlayOctaves(int key);

}  // namespace tarvik
