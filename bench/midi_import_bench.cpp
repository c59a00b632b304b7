// Reading a MIDI file of 64 KB to 4 MB of notes, and turning its line into
// PLAY songs. Reading must grow with the size alone (the fitted complexity
// O(N)): libsmf's own way of freeing a file is the square of its events.
// The conversion stops at a bound of onsets, so it levels off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "music/midi_song_import.h"
#include "platform/audio/midi_reader.h"

namespace tarvik {
namespace {

// One track of notes, each 6 bytes: delta, note-on, delta, note-off.
std::string noteFile(std::int64_t bytes) {
  std::string body;
  for (std::int64_t i = 0; body.size() + 10 < static_cast<std::size_t>(bytes); ++i) {
    const char key = static_cast<char>(40 + i % 48);
    body += std::string{0, '\x90', key, 80, 60, '\x80', key, 0};
  }
  body += std::string{0, '\xFF', 0x2F, 0};
  std::string file = std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk", 18);
  for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((body.size() >> shift) & 0xFF);
  return file + body;
}

void BM_ReadMidiFile(benchmark::State& state) {
  const std::string file = noteFile(state.range(0));
  for (auto _ : state) {
    const MidiReadResult read = MidiFileReader::Read(file);
    if (!read.read) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read.events.tracks.size());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Up to the largest file read (4 MB).
constexpr std::int64_t kLargest = (4 << 20) - 1024;

BENCHMARK(BM_ReadMidiFile)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(kLargest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_MidiFileToSongs(benchmark::State& state) {
  const std::string file = noteFile(state.range(0));
  for (auto _ : state) {
    const MidiImportSongs songs = MidiSongsOfFile(file, "BENCH.MID", ReadMidiEvents, PlayNoteTime);
    if (songs.songs.empty()) state.SkipWithError("nothing imported");
    benchmark::DoNotOptimize(songs.songs.size());
  }
}
BENCHMARK(BM_MidiFileToSongs)->Arg(64 << 10)->Arg(1 << 20)->Arg(kLargest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
