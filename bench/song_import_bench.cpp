// Importing a file whose music stands on one line of 1 to 32 MB, as ASCII
// songs and as a BASIC program. Each piece of the line is looked at once, so
// the time grows with the size alone: the fitted complexity must come out
// as O(N), and 32 MB well under a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/song_import.h"

namespace tarvik {
namespace {

class QuietDialogs final : public Dialogs {
 public:
  void AlertBox(std::string_view, int, int) override {}
  Answer AskYesNo(std::string_view, char, ColorArea, int, int, bool) override { return Answer::Yes; }
  int ShowMessage(std::string_view, ColorArea, int, int) override { return -1; }
  void CloseMessage(int) override {}
  int AskFileName(std::string&, std::string_view, std::string_view) override { return 27; }
};

constexpr std::int64_t kMegabyte = 1 << 20;

struct Machine {
  explicit Machine(std::int64_t line_bytes) {
    char pattern[] = "/tmp/tarvik-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    std::string line(static_cast<std::size_t>(line_bytes), 'C');
    line.replace(0, 4, "T120");
    std::ofstream(dir + "/LONG.DAT", std::ios::binary) << "$Long\r\n" << line << "\r\n";
    std::ofstream(dir + "/LONG.BAS", std::ios::binary) << "10 PLAY \"" << line << "\"\r\n";
  }
  ~Machine() { std::filesystem::remove_all(dir); }

  QuietDialogs dialogs;
  AllocationHook allocation;
  HelpTopics topics;
  SongLibrary library{dialogs, allocation, topics};
  DosServices dos;
  PosixFileSystem file_system;
  SongImport importer{library, dialogs, dos, file_system};
  std::string dir;
};

void BM_ImportAsciiOneLongLine(benchmark::State& state) {
  Machine machine(state.range(0));
  for (auto _ : state) {
    if (machine.importer.ImportAscii(machine.dir + "/LONG.DAT", false) != SongImport::ImportResult::Imported) {
      state.SkipWithError("import failed");
    }
    state.PauseTiming();
    machine.library.deletedSongs().FreeList();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportAsciiOneLongLine)
    ->RangeMultiplier(2)
    ->Range(kMegabyte, 32 * kMegabyte)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ImportBasicOneLongLine(benchmark::State& state) {
  Machine machine(state.range(0));
  for (auto _ : state) {
    if (machine.importer.ImportBasic(machine.dir + "/LONG.BAS", "Long") != SongImport::ImportResult::Imported) {
      state.SkipWithError("import failed");
    }
    state.PauseTiming();
    machine.library.songs().FreeList();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportBasicOneLongLine)
    ->RangeMultiplier(2)
    ->Range(kMegabyte, 32 * kMegabyte)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A$ = "X" + VARPTR$(Z$) doubled twelve times: every PLAY A$ after it
// stands for 4096 references to a string of nothing. The work must follow
// the file's size (O(N) in the number of PLAY lines) and 40,000 of them,
// a file of half a megabyte, take well under a second, not minutes.
void BM_ImportBasicReferencesToNothing(benchmark::State& state) {
  Machine machine(16);
  std::string program = "10 A$ = \"X\" + VARPTR$(Z$)\r\n";
  for (int i = 0; i < 12; ++i) program += "20 A$ = A$ + A$\r\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) program += std::to_string(100 + i) + " PLAY A$\r\n";
  std::ofstream(machine.dir + "/MANY.BAS", std::ios::binary) << program;
  for (auto _ : state) {
    if (machine.importer.ImportBasic(machine.dir + "/MANY.BAS", "Many") != SongImport::ImportResult::Imported) {
      state.SkipWithError("import failed");
    }
    state.PauseTiming();
    machine.library.songs().FreeList();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportBasicReferencesToNothing)
    ->RangeMultiplier(2)
    ->Range(5'000, 40'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
