/*
 * Turns a file to import into titles and PLAY texts, then adds them to a song file in one write.
 * The reader is chosen by the import file's extension, not by its contents. The new song file is
 * put together in memory, and replaceFile at the end is the only write, so an import that fails
 * earlier leaves the song file alone. Failures return at once with -1 songs and a message.
 */
#include "library/batch_import.h"

#include <cstring>
#include <vector>

#include "library/song_file_format.h"
#include "library/song_record.h"
#include "platform/file_system.h"

namespace tarvik {
namespace {

constexpr char kCtrlZ = 0x1A;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// `extension` must be in capitals, as only the name's end is raised to match: "tune.mid" ends with
// ".MID". The size test comes first because the subtraction would wrap for a shorter name.
bool endsWith(std::string_view name, std::string_view extension) {
  return name.size() >= extension.size() && upper(name.substr(name.size() - extension.size())) == extension;
}

BatchImportResult failed(std::string error) { return {-1, std::move(error)}; }

std::string cannot(const std::string& what, const std::string& name, const FileError& error) {
  return "cannot " + what + " " + name + ": " + std::strerror(error.error_number);
}

}  // namespace

BatchImportResult BatchImportSongs(const std::string& song_file, const std::string& import_file,
                                   const DosServices& dos, FileSystem& files, const ReadMidiHook& read_midi,
                                   const PlayNoteTimer& timer) {
  // The resolved path is for file access only; messages show the name as it was given.
  const std::string import_path = dos.resolveName(import_file);
  switch (files.kind(import_path)) {
    case FileSystem::Kind::RegularFile:
      break;
    case FileSystem::Kind::Missing:
      return failed("cannot read " + import_file + ": No such file");
    default:
      return failed("cannot read " + import_file + ": not a regular file");
  }
  const bool midi = endsWith(import_file, ".MID") || endsWith(import_file, ".MIDI");
  // The size is asked before reading, so a MIDI file past the limit is not brought into memory.
  if (midi && files.identify(import_path).size_bytes > static_cast<std::int64_t>(kLargestMidiFile)) {
    return failed(import_file + ": " + std::string(kMidiTooLarge));
  }
  std::string bytes;
  if (const FileError error = files.readFile(import_path, bytes)) return failed(cannot("read", import_file, error));

  std::vector<MidiSong> songs;
  const std::string title(fileNameOf(import_file));
  if (midi) {
    MidiImportSongs read = MidiSongsOfFile(bytes, title, read_midi, timer);
    if (read.songs.empty()) return failed(import_file + ": " + read.reason);
    songs = std::move(read.songs);
  } else if (endsWith(import_file, ".BAS")) {
    DropNulBytes(bytes);
    songs.push_back({title.substr(0, kMaxTitleLength), JoinBasicPlayStrings(bytes)});
  } else {
    DropNulBytes(bytes);
    AsciiSongReader reader(bytes);
    ImportedSong song;
    while (reader.next(song)) songs.push_back({song.title.substr(0, kMaxTitleLength), song.play});
    if (songs.empty()) return failed(import_file + ": No songs found in file.");
  }

  const std::string song_name = SongFileName(song_file);
  const std::string song_path = dos.resolveName(song_name);
  std::string out;
  FileIdentity loaded;
  const FileSystem::Kind kind = files.kind(song_path);
  if (kind == FileSystem::Kind::RegularFile) {
    // `loaded` is filled along with the bytes and handed to replaceFile below with the new
    // contents.
    if (const FileError error = files.readFile(song_path, out, loaded)) {
      return failed(cannot("read", song_name, error));
    }
    // What follows a Ctrl-Z is no song; the new songs go before it.
    const std::size_t end = out.find(kCtrlZ);
    // The tail begins with the Ctrl-Z itself: "AB", Ctrl-Z, "CD" leaves "AB" in `out` and the
    // other three bytes in `tail`. Without a Ctrl-Z, `end` is npos and the min below keeps the
    // whole text.
    const std::string tail = end == std::string::npos ? std::string() : out.substr(end);
    out.resize(std::min(end, out.size()));
    // An unfinished last line is closed first, or the first new song would run on from it.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    for (const MidiSong& song : songs) AppendSongLines(out, song.title, song.play);
    out += tail;
  } else if (kind == FileSystem::Kind::Missing) {
    for (const MidiSong& song : songs) AppendSongLines(out, song.title, song.play);
  } else {
    return failed("cannot write " + song_name + ": not a regular file");
  }
  const FileError error = kind == FileSystem::Kind::RegularFile ? files.replaceFile(song_path, out, loaded)
                                                                : files.replaceFile(song_path, out);
  if (error) return failed(cannot("write", song_name, error));
  return {static_cast<int>(songs.size()), {}};
}

}  // namespace tarvik
