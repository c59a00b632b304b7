/*
 * Gives the song importer two hooks, one turning MIDI bytes into events and one measuring how long
 * a PLAY note lasts in timer clocks.
 */
#include "music/midi_song_import.h"

#include <algorithm>
#include <utility>

#include "music/tone_generator.h"
#include "platform/audio/midi_reader.h"

namespace tarvik {

PlayNoteClocks PlayNoteTime(const PlayNoteSpec& note) {
  constexpr std::uint32_t kCalibration = ToneGenerator::kLoopPassesPerTick * ToneGenerator::kCalibrationFactor;
  constexpr int kFullTempo = 100;
  // A dotted note is timed as full legato, whatever articulation it carries.
  const int articulation = note.dots > 0 ? 8 : note.articulation;
  const NoteTiming t = ToneGenerator::ComputeNoteTiming(kCalibration, note.octave, note.semitone, note.length,
                                                        note.tempo, kFullTempo, articulation, note.dots,
                                                        note.multiplier);
  // The speaker waits whole periods of the true divisor.
  const PitClocks period{std::max<std::uint32_t>(t.divisor, 1)};
  // Sounding time, whole time, then one period: divisor 1000 with 70 periods on and 10 off gives
  // 70000, 80000 and 1000.
  return {period * static_cast<std::int64_t>(t.on), period * static_cast<std::int64_t>(t.on + t.off), period};
}

bool ReadMidiEvents(std::string_view bytes, MidiFileEvents& events, std::string& reason) {
  MidiReadResult read = MidiFileReader::Read(bytes);
  if (!read.read) {
    // On failure only the reason is set; events stays as the caller passed it.
    reason = std::move(read.reason);
    return false;
  }
  events = std::move(read.events);
  return true;
}

void InstallMidiImport(SongImport& importer) { importer.setMidiHooks(ReadMidiEvents, PlayNoteTime); }

}  // namespace tarvik
