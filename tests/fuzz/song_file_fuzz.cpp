// The song file reader over any bytes, through the load the program does;
// what was read must write out and read back as the same songs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_rig.h"
#include "library/song_file_format.h"

namespace {

using Songs = std::vector<std::pair<std::string, std::string>>;

Songs load(std::string_view bytes) {
  tarvik::fuzz::FuzzMachine machine;
  tarvik::SongLibrary& library = machine.songs.library;
  library.songFile().path = tarvik::fuzz::ScratchDirectory::get().write("SONGS.SNG", bytes);
  if (machine.songs.song_files.LoadSongFile(true) != tarvik::SongFiles::LoadResult::Loaded) {
    tarvik::fuzz::finding("a song file did not load");
  }
  Songs songs;
  int number = 0;
  for (const tarvik::SongRecord* song = library.songs().head(); song != nullptr; song = song->next, ++number) {
    if (song->number != number) tarvik::fuzz::finding("songs numbered out of order");
    songs.emplace_back(song->text->title(), song->text->play());
  }
  return songs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Songs songs = load(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string written;
  for (const auto& [title, play] : songs) tarvik::AppendSongLines(written, title, play);
  if (load(written) != songs) tarvik::fuzz::finding("songs read back differently after a save");
  return 0;
}
