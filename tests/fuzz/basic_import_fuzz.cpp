// The BASIC import over any bytes: the PLAY strings of a program joined
// into one song.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_rig.h"
#include "library/song_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = tarvik::fuzz::ScratchDirectory::get().write("TUNE.BAS", bytes);
  tarvik::fuzz::FuzzMachine machine;
  tarvik::SongLibrary& library = machine.songs.library;
  if (machine.songs.importer.ImportBasic(path, "Tune") != tarvik::SongImport::ImportResult::Imported) {
    tarvik::fuzz::finding("a BASIC program was not read");
  }
  const tarvik::SongRecord* song = library.songs().head();
  if (song == nullptr || song->next != nullptr) tarvik::fuzz::finding("not exactly one song");
  // Read as a program of its own, each line's strings are made of that
  // line's characters alone.
  tarvik::ImportLineReader lines(bytes);
  std::string_view line;
  while (lines.ReadTextLine(line) == 1) {
    for (const std::string& s : tarvik::PlayStringsOfLine(line)) {
      if (s.empty()) tarvik::fuzz::finding("an empty PLAY string was kept");
      if (s.size() > tarvik::BasicStrings::kLongest) tarvik::fuzz::finding("a PLAY string past its limit");
      if (s.find_first_not_of(line) != std::string::npos) tarvik::fuzz::finding("a PLAY string not of its line");
    }
  }
  return 0;
}
