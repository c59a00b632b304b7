#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/audio/square_wave.h"
#include "platform/audio/tone_stream.h"

namespace tarvik {
namespace {

constexpr int kRate = 48000;

// A busy tune: a note every 125 ms across six octaves, 7/8 sounding.
struct Tune {
  std::vector<std::uint16_t> divisors;
  Tune() {
    for (std::uint32_t d = 284; d <= 18'210; d = d * 1059 / 1000) divisors.push_back(static_cast<std::uint16_t>(d));
  }
  std::uint16_t at(std::size_t i) const { return divisors[(i * 7) % divisors.size()]; }
};

void BM_RenderTune(benchmark::State& state) {
  const Tune tune;
  const PitClocks note = kPitClocksPerSecond / 8;
  std::vector<std::int16_t> buffer(4096);
  double seconds = 0;
  for (auto _ : state) {
    SquareWave wave(kRate);
    PitClocks t{0};
    for (std::size_t i = 0; i < 80; ++i, t += note) {  // 10 s of music
      wave.change(t, tune.at(i));
      wave.change(t + note * 7 / 8, 0);
    }
    const std::int64_t end = SquareWave::sampleIndex(t, kRate);
    while (wave.position() < end) {
      wave.render(buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
    seconds += static_cast<double>(wave.position()) / kRate;
  }
  // Seconds of audio rendered per second of CPU.
  state.counters["audio_s_per_cpu_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTune)->Unit(benchmark::kMillisecond);

// The highest pitch below Nyquist: the most edges per sample.
void BM_RenderHighestTone(benchmark::State& state) {
  SquareWave wave(kRate);
  wave.change(PitClocks{0}, 50);
  std::vector<std::int16_t> buffer(4096);
  for (auto _ : state) {
    wave.render(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 4096 / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderHighestTone);

// One callback of the device at PulseAudio's buffer size, with two changes
// arriving from the main flow in between, as during fast music.
void BM_DeviceCallback(benchmark::State& state) {
  VirtualClock clock;
  ToneStream stream(clock, kRate);
  stream.setLatency(2320);
  const Tune tune;
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  const PitClocks per_buffer = SquareWave::timeOfSample(state.range(0), kRate);
  for (auto _ : state) {
    clock.advance(per_buffer);
    stream.push({clock.now(), tune.at(i++)});
    stream.push({clock.now() + per_buffer / 2, 0});
    stream.render(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_DeviceCallback)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
