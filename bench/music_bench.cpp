// CPU used while a long song plays in real time with the silent back end,
// foreground (note display and clock on) and in the background from the
// timer tick. The target is under 3% of one core; a run above it fails.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "colors/color_scheme.h"
#include "library/song_store.h"
#include "music/music_engine.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/timer_tick.h"
#include "tui/help_topics.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

constexpr double kTargetCpuPercent = 3.0;

// Nobody types.
class NoKeys final : public KeyInput {
 public:
  explicit NoKeys(Clock& clock) : clock_(clock) {}
  void pump(KeySink&) override {}
  void waitForInput(PitClocks deadline) override { clock_.sleepUntil(deadline); }

 private:
  Clock& clock_;
};

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The program's bundles on the real clock, started in the program's order.
struct Machine {
  Machine()
      : keys(clock),
        pc(clock, display, keys, audio, TimerTick::ticksSinceMidnightNow()),
        colors(pc.dos, pc.files),
        tui(pc, colors),
        songs(tui.dialogs, tui.pick_lists, pc.dos, pc.files, pc.allocation, topics),
        engine(pc, tui, colors, songs.library, topics) {
    std::string directory;
    tui.checkEnvironment(directory);
    pc.startUp();
    engine.startUp();
    colors.SetupColors("", tui.screen.monitorKind());
    tui.startUp(true, true);
    // The main screen's Status Line, so the clock is drawn during the song.
    tui.text.geometry().statusRow = 24;
  }

  RealClock clock;
  SilentAudio audio;
  MemoryDisplay display;
  NoKeys keys;
  EmulatedPc pc;
  ColorScheme colors;
  TextScreen tui;
  HelpTopics topics;
  SongStore songs;
  MusicEngine engine;
  PlayInterpreter& interpreter = engine.interpreter;
  BackgroundPlayer& background = engine.background;
};

// Some five seconds of sixteenth notes, twelve a second.
std::string longSong() {
  std::string song = "T180 L16 O3 MN";
  for (int bar = 0; bar < 4; ++bar) song += " C D E F G A B > C < B A G F E D C P16";
  return song;
}

void report(benchmark::State& state, double cpu_seconds, double wall_seconds) {
  const double percent = 100.0 * cpu_seconds / wall_seconds;
  state.SetIterationTime(wall_seconds);
  state.counters["cpu_percent"] = percent;
  state.counters["played_s"] = wall_seconds;
  if (percent >= kTargetCpuPercent) state.SkipWithError("CPU above 3% of one core");
}

void BM_ForegroundSong(benchmark::State& state) {
  Machine machine;
  const std::string song = longSong();
  for (auto _ : state) {
    const PitClocks start = machine.clock.now();
    const double cpu = processCpuSeconds();
    benchmark::DoNotOptimize(machine.interpreter.PlayString(song));
    const double used = processCpuSeconds() - cpu;
    report(state, used, static_cast<double>((machine.clock.now() - start).count()) / kPitClocksPerSecond.count());
  }
}
BENCHMARK(BM_ForegroundSong)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_BackgroundSong(benchmark::State& state) {
  Machine machine;
  const std::string song = "MB T240 L8 O4" + std::string(" C D E F G A B > C <") + " P4";
  for (auto _ : state) {
    const PitClocks start = machine.clock.now();
    const double cpu = processCpuSeconds();
    machine.interpreter.PlayString(song);
    // The main flow waits as the key wait does while the tick plays.
    const PitClocks until = start + 4 * kPitClocksPerSecond;
    while (machine.clock.now() < until) machine.clock.waitUntil(until);
    const double used = processCpuSeconds() - cpu;
    report(state, used, static_cast<double>((machine.clock.now() - start).count()) / kPitClocksPerSecond.count());
    machine.background.StopBackgroundMusic();
  }
}
BENCHMARK(BM_BackgroundSong)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
