// Bytes the terminal display sends for a frame, measured on a
// pseudo-terminal whose other end counts what arrives. Target: a one-row
// change costs no more than a few hundred bytes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "counting_pty.h"
#include "platform/screen_image.h"
#include "platform/terminal/terminal_display.h"

namespace tarvik {
namespace {

// A screen like the main one: shaded background, a framed list of songs in
// several colours, bars at the bottom.
ScreenImage mainScreenLike() {
  ScreenImage image;
  image.fill(0xB0, 0x17);
  for (int c = 0; c < 80; ++c) image.set(0, c, ' ', 0x70);
  for (int r = 2; r < 21; ++r) {
    image.set(r, 2, 0xBA, 0x1F);
    image.set(r, 77, 0xBA, 0x1F);
    for (int c = 3; c < 77; ++c) image.set(r, c, static_cast<std::uint8_t>('A' + (r + c) % 26), r == 5 ? 0x70 : 0x1E);
  }
  for (int r = 22; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) image.set(r, c, static_cast<std::uint8_t>(c % 10 + '0'), r == 24 ? 0x30 : 0x4F);
  }
  return image;
}

TerminalDisplayOptions options(const CountingPty& pty, const char* term) {
  TerminalDisplayOptions o;
  o.input_fd = pty.slave();
  o.output_fd = pty.slave();
  o.term = term;
  return o;
}

const CursorView kCursor{5, 3, CursorLook::Hidden};

void reportBytes(benchmark::State& state, CountingPty& pty, long long start) {
  const long long bytes = pty.settledBytes() - start;
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Everything sent again, as after a resize or a return from a shell.
void BM_FullRepaint(benchmark::State& state, const char* term) {
  CountingPty pty;
  TerminalDisplay display(options(pty, term));
  const ScreenImage image = mainScreenLike();
  display.show(image, kCursor);
  const long long start = pty.settledBytes();
  for (auto _ : state) display.windowChanged();
  reportBytes(state, pty, start);
}

// One row of the song list redrawn (the cursor bar moves on, say).
void BM_OneRowChange(benchmark::State& state, const char* term) {
  CountingPty pty;
  TerminalDisplay display(options(pty, term));
  ScreenImage image = mainScreenLike();
  display.show(image, kCursor);
  const long long start = pty.settledBytes();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    for (int c = 3; c < 77; ++c) image.set(10, c, static_cast<std::uint8_t>(flip ? 'a' + c % 26 : 'A' + c % 26), flip ? 0x70 : 0x1E);
    display.show(image, kCursor);
  }
  reportBytes(state, pty, start);
}

// The clock on the Status Line: two digits.
void BM_ClockTick(benchmark::State& state, const char* term) {
  CountingPty pty;
  TerminalDisplay display(options(pty, term));
  ScreenImage image = mainScreenLike();
  display.show(image, kCursor);
  const long long start = pty.settledBytes();
  int second = 0;
  for (auto _ : state) {
    second = (second + 1) % 60;
    image.set(24, 6, static_cast<std::uint8_t>('0' + second / 10), 0x30);
    image.set(24, 7, static_cast<std::uint8_t>('0' + second % 10), 0x30);
    display.show(image, kCursor);
  }
  reportBytes(state, pty, start);
}

BENCHMARK_CAPTURE(BM_FullRepaint, xterm_256color, "xterm-256color")->Iterations(200);
BENCHMARK_CAPTURE(BM_FullRepaint, xterm_8colour, "xterm")->Iterations(200);
BENCHMARK_CAPTURE(BM_OneRowChange, xterm_256color, "xterm-256color")->Iterations(1000);
BENCHMARK_CAPTURE(BM_OneRowChange, xterm_8colour, "xterm")->Iterations(1000);
BENCHMARK_CAPTURE(BM_ClockTick, xterm_256color, "xterm-256color")->Iterations(1000);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
