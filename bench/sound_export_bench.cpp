// The demo song file exported to FLAC through File > Export, as a user
// would: the time from the Enter that takes the file name until the
// program asks for the next key, and how many times faster than real time
// that is (the file's length over the time taken).
#include <sndfile.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "shell/host.h"
#include "shell/tarvik.h"

namespace tarvik {
namespace {

using Wall = std::chrono::steady_clock;

// Ctrl-F, E(xport), A(ll songs), F(LAC audio), Enter on the offered name,
// then Esc: one key each time the program asks for one.
class ExportKeys final : public KeyInput {
 public:
  void pump(KeySink& sink) override {
    if (pending_ != 0) sink.pushKey(std::exchange(pending_, 0));
  }
  void waitForInput(PitClocks) override {
    static constexpr std::uint16_t kScript[] = {0x2106, 0x1265, 0x1E61, 0x2166, 0x1C0D, 0x011B};
    if (next_ == kEnterAt + 1 && !timed_) {
      export_time_ = Wall::now() - enter_at_;
      timed_ = true;
    }
    if (next_ == kEnterAt) enter_at_ = Wall::now();
    // Past the script, Esc again: whatever asks ends.
    pending_ = next_ < std::size(kScript) ? kScript[next_++] : 0x011B;
  }
  double exportSeconds() const { return std::chrono::duration<double>(export_time_).count(); }

 private:
  static constexpr std::size_t kEnterAt = 4;
  std::size_t next_ = 0;
  std::uint16_t pending_ = 0;
  Wall::time_point enter_at_{};
  Wall::duration export_time_{};
  bool timed_ = false;
};

double soundSeconds(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0;
  sf_close(file);
  return static_cast<double>(info.frames) / info.samplerate;
}

void BM_ExportDemoToFlac(benchmark::State& state) {
  char folder_template[] = "/tmp/tarvik-bench-export.XXXXXX";
  const char* made = ::mkdtemp(folder_template);
  if (made == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::filesystem::path folder = made;
  const std::filesystem::path songs = folder / "DEMO.SNG";
  const std::filesystem::path flac = folder / "DEMO.FLAC";
  std::filesystem::copy_file(TARVIK_DEMO_SONGS, songs);
  double export_seconds = 0;
  double sound_seconds = 0;
  for (auto _ : state) {
    MemoryDisplay display;
    ExportKeys keys;
    VirtualClock clock;
    SilentAudio audio;
    Host host{display, keys, clock, audio, 0, true};
    const std::string song_file = songs.string();
    const char* argv[] = {"tarvik", song_file.c_str()};
    {
      Tarvik program(host);
      program.run(CommandLine::parse(2, argv));
    }
    const double seconds = soundSeconds(flac.string());
    if (seconds <= 0) {
      state.SkipWithError("no FLAC file was written");
      break;
    }
    state.SetIterationTime(keys.exportSeconds());
    export_seconds += keys.exportSeconds();
    sound_seconds += seconds;
    std::filesystem::remove(flac);
  }
  state.counters["sound_s"] = benchmark::Counter(sound_seconds, benchmark::Counter::kAvgIterations);
  state.counters["x_real_time"] = export_seconds > 0 ? sound_seconds / export_seconds : 0;
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_ExportDemoToFlac)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
