#pragma once

#include "library/midi_import.h"
#include "library/song_import.h"

namespace tarvik {

// How PLAY times a note, for the MIDI importer: the tone generator's own
// arithmetic at the Conductor's 100% and pitch voice 0, so what it writes
// plays as it measured.
PlayNoteClocks PlayNoteTime(const PlayNoteSpec& note);

// The MIDI reader, as the importer's hook takes it.
bool ReadMidiEvents(std::string_view bytes, MidiFileEvents& events, std::string& reason);

// Gives the importer the MIDI reader and the note timing.
void InstallMidiImport(SongImport& importer);

}  // namespace tarvik
