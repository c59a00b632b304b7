#pragma once

#include <string>

#include "library/song_import.h"
#include "platform/file_system.h"
#include "platform/pc/dos_services.h"

namespace tarvik {

// "tarvik SONGS.SNG --import=FILE" without a terminal: the songs of FILE
// (a MIDI file's default line for .MID, a BASIC program's PLAY strings as
// one song for .BAS, ASCII songs for .DAT and any other name) appended to
// the song file, which is made when it is not there, and written through
// the file service. The song file's own bytes stay as they were.
struct BatchImportResult {
  // Songs appended; -1 when nothing was done.
  int songs = -1;
  // Then the one line for standard error.
  std::string error;
};
BatchImportResult BatchImportSongs(const std::string& song_file, const std::string& import_file,
                                   const DosServices& dos, FileSystem& files, const ReadMidiHook& read_midi,
                                   const PlayNoteTimer& timer);

}  // namespace tarvik
