// Bytes the whole program sends to the terminal when the cursor bar of the
// Display of Songs moves one row, on a song list of 10,000 songs: only the
// two rows that changed (and the counter) should go out.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "counting_pty.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos_services.h"
#include "platform/terminal/terminal_display.h"
#include "shell/host.h"
#include "shell/tarvik.h"

namespace tarvik {
namespace {

// Types Down `moves` times, one key per wait, noting the bytes sent before
// the first and after the last; then Esc.
class BarMover final : public KeyInput {
 public:
  BarMover(CountingPty& pty, int moves) : pty_(pty), moves_(moves) {}
  void pump(KeySink& sink) override {
    if (pending_ != 0) sink.pushKey(std::exchange(pending_, 0));
  }
  void waitForInput(PitClocks) override {
    if (typed_ == 0) start_bytes_ = pty_.settledBytes();
    if (typed_ < moves_) {
      pending_ = 0x5000;  // Down
    } else {
      if (typed_ == moves_) end_bytes_ = pty_.settledBytes();
      pending_ = 0x011B;  // Esc
    }
    ++typed_;
  }
  long long bytes() const { return end_bytes_ - start_bytes_; }

 private:
  CountingPty& pty_;
  int moves_;
  int typed_ = 0;
  std::uint16_t pending_ = 0;
  long long start_bytes_ = 0;
  long long end_bytes_ = 0;
};

void BM_CursorBarMove(benchmark::State& state) {
  const std::string file = "/tmp/tarvik-bench-main-screen.SNG";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 10000; ++i) out << "Song number " << i << "\r\nT255L64C\r\n";
  }
  constexpr int kMoves = 40;
  long long total = 0;
  for (auto _ : state) {
    CountingPty pty;
    TerminalDisplayOptions options;
    options.input_fd = pty.slave();
    options.output_fd = pty.slave();
    options.term = "xterm-256color";
    TerminalDisplay display(options);
    BarMover keys(pty, kMoves);
    VirtualClock clock;
    SilentAudio audio;
    Host host{display, keys, clock, audio, 0, true};
    const char* argv[] = {"tarvik", file.c_str(), "/E"};
    {
      Tarvik program(host);
      program.run(CommandLine::parse(3, argv));
    }
    display.close();
    total += keys.bytes();
  }
  state.counters["bytes_per_move"] =
      benchmark::Counter(static_cast<double>(total) / kMoves, benchmark::Counter::kAvgIterations);
  std::remove(file.c_str());
}

BENCHMARK(BM_CursorBarMove)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
