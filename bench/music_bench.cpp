// CPU used while a long song plays in real time with the silent back end,
// foreground (note display and clock on) and in the background from the
// timer tick. The target is under 3% of one core; a run above it fails.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "colors/color_scheme.h"
#include "music/background_player.h"
#include "music/music_state.h"
#include "music/note_display.h"
#include "music/play_interpreter.h"
#include "music/tone_generator.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/dos_services.h"
#include "platform/interrupt_vectors.h"
#include "platform/keyboard_bios.h"
#include "platform/speaker.h"
#include "platform/timer_tick.h"
#include "platform/video_bios.h"
#include "tui/keyboard_input.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/tui_hooks.h"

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

struct Machine {
  Machine()
      : keys(clock),
        video(display, clock),
        keyboard(keys, clock),
        tick(clock, vectors, TimerTick::ticksSinceMidnightNow()),
        speaker(clock, audio),
        screen(video, keyboard, dos, vectors),
        colors(dos),
        text(screen, colors),
        input(keyboard, tick, clock, screen, text, hooks),
        tone(speaker, music, conductor),
        background(tick, vectors, speaker, clock),
        notes(screen),
        interpreter(music, conductor, tone, background, input, notes) {
    clock.setWaitObserver(&video);
    std::string directory;
    screen.checkStartupEnvironment(directory);
    colors.SetupColors("", screen.monitorKind());
    screen.testMemoryMapped(true);
    // The main screen's Status Line, so the clock is drawn during the song.
    text.geometry().statusRow = 24;
    tone.installHooks(hooks);
    tick.start();
    tone.MusicStartup();
  }

  RealClock clock;
  SilentAudio audio;
  MemoryDisplay display;
  NoKeys keys;
  VideoBios video;
  KeyboardBios keyboard;
  InterruptVectors vectors;
  TimerTick tick;
  Speaker speaker;
  DosServices dos;
  TuiHooks hooks;
  ScreenDriver screen;
  ColorScheme colors;
  TextOutput text;
  KeyboardInput input;
  MusicState music;
  ConductorSettings conductor;
  ToneGenerator tone;
  BackgroundPlayer background;
  NoteDisplay notes;
  PlayInterpreter interpreter;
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
    report(state, used, static_cast<double>(machine.clock.now() - start) / kPitClocksPerSecond);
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
    report(state, used, static_cast<double>(machine.clock.now() - start) / kPitClocksPerSecond);
    machine.background.StopBackgroundMusic();
  }
}
BENCHMARK(BM_BackgroundSong)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
