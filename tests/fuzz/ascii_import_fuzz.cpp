// The ASCII song import over any bytes: the file's songs added after those
// already in memory, or in place of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      tarvik::fuzz::ScratchDirectory::get().write("SONGS.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  tarvik::fuzz::FuzzMachine machine;
  tarvik::SongLibrary& library = machine.songs.library;
  library.songs().insertAfter(nullptr, library.NewSong("Kept", "CDE"));
  // The first byte chooses whether the songs already there are kept.
  const bool keep = size > 0 && (data[0] & 1) != 0;
  machine.songs.importer.ImportAscii(path, keep);
  int number = 0;
  for (const tarvik::SongRecord* song = library.songs().head(); song != nullptr; song = song->next, ++number) {
    if (song->number != number) tarvik::fuzz::finding("songs numbered out of order");
    if (song->text == nullptr) tarvik::fuzz::finding("a song without text");
  }
  return 0;
}
