// Loading and saving a song file of 10,000 songs, and deleting them all
// from a full selection; each should stay well under 100 ms. The memory a
// loaded song takes is reported beside its text's length: about the text
// plus a small fixed part; and a song file of 100 MB opens in memory of at
// most 1.5 times its size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/song_file.h"

namespace tarvik {
namespace {

// Each benchmark builds a Machine, which writes a scratch song file and opens it, and then times
// calls on the library and file objects inside it. Dialogs are answered in code, so no call waits
// for a person, and the scratch folder goes away with the Machine.
constexpr int kSongs = 10000;

class QuietDialogs final : public Dialogs {
 public:
  void AlertBox(std::string_view, int, int) override {}
  Answer AskYesNo(std::string_view, char, ColorArea, int, int, bool) override { return Answer::Yes; }
  int ShowMessage(std::string_view, ColorArea, int, int) override { return -1; }
  void CloseMessage(int) override {}
  int AskFileName(std::string&, std::string_view, std::string_view) override { return 27; }
};

// A song file of typical songs: a three-part title and a PLAY string of
// some 400 characters.
std::string typicalSongFile() {
  std::string bytes;
  for (int i = 0; i < kSongs; ++i) {
    bytes += "Song number " + std::to_string(i) + "|Composer|Arranger\r\n";
    // The opening is 14 characters and each repeat adds 24. After 16 repeats the string has 398,
    // still under 400, so a 17th brings it to 422.
    std::string play = "T120 O3 L8 MN ";
    while (play.size() < 400) play += "C D E F G4 A B > C < P8 ";
    bytes += play + "\r\n";
  }
  return bytes;
}

struct Machine {
  Machine() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tarvik-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    path = dir + "/BENCH.SNG";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before OpenSongFile runs.
    std::ofstream(path, std::ios::binary) << typicalSongFile();
    name = path;
    files.OpenSongFile(name);
  }
  ~Machine() { std::filesystem::remove_all(dir); }

  QuietDialogs dialogs;
  AllocationHook allocation;
  HelpTopics topics;
  // Members are constructed in the order declared, so whatever library and files take by reference
  // has to stand above them.
  SongLibrary library{dialogs, allocation, topics};
  DosServices dos;
  PosixFileSystem file_system;
  SongFiles files{library, dialogs, dos, file_system};
  std::string dir;
  std::string path;
  std::string name;
};

void BM_LoadSongFile(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    if (machine.files.LoadSongFile(true) != SongFiles::LoadResult::Loaded) state.SkipWithError("load failed");
  }
  state.counters["songs"] = static_cast<double>(machine.library.songs().size());
}
BENCHMARK(BM_LoadSongFile)->Unit(benchmark::kMillisecond);

// Counts the bytes malloc has handed out from its arenas; blocks it maps separately are not in
// this figure.
std::size_t heapInUse() { return mallinfo2().uordblks; }

void BM_MemoryPerSong(benchmark::State& state) {
  for (auto _ : state) {
    Machine machine;
    const std::size_t before = heapInUse();
    if (machine.files.LoadSongFile(true) != SongFiles::LoadResult::Loaded) state.SkipWithError("load failed");
    const std::size_t after = heapInUse();
    std::size_t text_bytes = 0;
    for (const SongRecord* song = machine.library.songs().head(); song != nullptr; song = song->next) {
      text_bytes += song->text->title().size() + song->text->play().size();
    }
    const auto songs = static_cast<double>(machine.library.songs().size());
    state.counters["bytes_per_song"] = static_cast<double>(after - before) / songs;
    state.counters["text_bytes_per_song"] = static_cast<double>(text_bytes) / songs;
  }
}
BENCHMARK(BM_MemoryPerSong)->Unit(benchmark::kMillisecond)->Iterations(1);

// The resident memory of the process now and at its peak since the last
// reset, in bytes (Linux: VmRSS and VmHWM).
std::size_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return static_cast<std::size_t>(std::atoll(line.c_str() + std::strlen(field))) * 1024;
  }
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A song file of 100 MB, 460,000 songs of some 217 bytes: the memory it
// takes to open, at the peak and once open, over the file's size (1.5 at
// most is the target).
void BM_BigSongFileMemory(benchmark::State& state) {
  for (auto _ : state) {
    char pattern[] = "/tmp/tarvik-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/BIG.SNG";
    {
      std::ofstream out(path, std::ios::binary);
      std::string play = "T120 O3 L8 MN ";
      while (play.size() < 186) play += "C D E F G4 A B > C < P8 ";
      play.resize(186);
      for (int i = 0; i < 460000; ++i) out << "Song " << 100000 + i << "|Composer\r\n" << play << "\r\n";
    }
    const auto file_bytes = static_cast<double>(std::filesystem::file_size(path));
    {
      QuietDialogs dialogs;
      AllocationHook allocation;
      HelpTopics topics;
      SongLibrary library{dialogs, allocation, topics};
      DosServices dos;
      PosixFileSystem file_system;
      SongFiles files{library, dialogs, dos, file_system};
      std::string name = path;
      files.OpenSongFile(name);
      ::malloc_trim(0);
      const std::size_t before = statusBytes("VmRSS:");
      resetPeak();
      if (files.LoadSongFile(true) != SongFiles::LoadResult::Loaded) state.SkipWithError("load failed");
      const std::size_t peak = statusBytes("VmHWM:");
      const std::size_t after = statusBytes("VmRSS:");
      state.counters["songs"] = static_cast<double>(library.songs().size());
      state.counters["peak_over_file"] = static_cast<double>(peak - before) / file_bytes;
      state.counters["resident_over_file"] = static_cast<double>(after - before) / file_bytes;
    }
    std::filesystem::remove_all(dir);
  }
}
BENCHMARK(BM_BigSongFileMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveSongFile(benchmark::State& state) {
  Machine machine;
  // Loaded once before the loop, so only the writing is timed.
  machine.files.LoadSongFile(true);
  for (auto _ : state) {
    if (!machine.files.WriteSongFile()) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(machine.path));
}
BENCHMARK(BM_SaveSongFile)->Unit(benchmark::kMillisecond);

void BM_DeleteAllSelectedSongs(benchmark::State& state) {
  Machine machine;
  SongLibrary& library = machine.library;
  for (auto _ : state) {
    state.PauseTiming();
    machine.files.LoadSongFile(true);
    for (SongRecord* song = library.songs().head(); song != nullptr; song = song->next) {
      library.Select(*song, SelectedWindow::Keep);
    }
    state.ResumeTiming();
    library.DeleteSelectedSongs(0);
    library.UndeleteSongs();
  }
}
BENCHMARK(BM_DeleteAllSelectedSongs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
