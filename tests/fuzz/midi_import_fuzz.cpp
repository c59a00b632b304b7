// The MIDI reader over any bytes, and the conversion of what it reads into
// PLAY songs: a file is read or refused with a reason, never more events
// than its bytes can hold, and every song fits its limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_rig.h"
#include "library/midi_import.h"
#include "library/song_import.h"
#include "library/song_record.h"
#include "music/midi_song_import.h"
#include "platform/audio/midi_reader.h"
#include "platform/audio/smf_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libsmf's complaints about the input are no finding.
  tarvik::setSmfMessageSink([](std::string_view) {});
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tarvik::MidiReadResult read = tarvik::MidiFileReader::Read(bytes);
  if (!read.read) {
    if (read.reason.empty()) tarvik::fuzz::finding("a refused file without a reason");
    return 0;
  }
  std::size_t notes = 0;
  for (const tarvik::MidiTrack& track : read.events.tracks) {
    notes += track.notes.size();
    for (const tarvik::MidiNote& note : track.notes) {
      if (note.off < note.on) tarvik::fuzz::finding("a note that ends before it starts");
      if (note.key < 0 || note.key > 127 || note.channel < 0 || note.channel > 15) {
        tarvik::fuzz::finding("a key or channel out of range");
      }
    }
  }
  // A note takes at least its note-on's two data bytes.
  if (notes > size / 2) tarvik::fuzz::finding("more notes than the file can hold");

  const tarvik::MidiImportSongs songs =
      tarvik::MidiSongsOfFile(bytes, "FUZZ.MID", tarvik::ReadMidiEvents, tarvik::PlayNoteTime);
  if (songs.songs.empty() && songs.reason.empty()) tarvik::fuzz::finding("nothing imported, no reason");
  for (std::size_t i = 0; i < songs.songs.size(); ++i) {
    const tarvik::MidiSong& song = songs.songs[i];
    if (song.play.size() > tarvik::kMaxPlayLength) tarvik::fuzz::finding("a song past the PLAY limit");
    if (song.title.size() > tarvik::kMaxTitleLength) tarvik::fuzz::finding("a title past its limit");
    const bool chained = !song.play.empty() && song.play.back() == 'J';
    if (chained != (i + 1 < songs.songs.size())) tarvik::fuzz::finding("a continuation not joined by J");
  }
  tarvik::setSmfMessageSink({});
  return 0;
}
