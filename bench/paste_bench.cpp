// A bracketed paste of 1 to 16 MB into a field: the keys arrive in bursts
// of 4 KiB, as the terminal's reader hands them over, while the field takes
// them one by one and looks at each read for a key that would stop a note
// (as the beep of a full field does). What no field could take is dropped
// as it arrives, so the time follows the paste's size: the fitted
// complexity must come out as O(N), and 10 MB well under a second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/pc/clock.h"
#include "platform/pc/key_input.h"
#include "platform/pc/keyboard_bios.h"

namespace tarvik {
namespace {

constexpr std::uint16_t kLetterC = 0x2E43;
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::int64_t kBurst = 4096;

class PasteSource final : public KeyInput {
 public:
  explicit PasteSource(std::int64_t bytes) : left_(bytes) {}
  void pump(KeySink& sink) override {
    for (std::int64_t i = 0; i < kBurst && left_ > 0; ++i, --left_) sink.pushPasted(kLetterC);
    if (left_ == 0 && !ended_) {
      sink.pushKey(kEnter);
      ended_ = true;
    }
  }
  void waitForInput(PitClocks) override {}

 private:
  std::int64_t left_;
  bool ended_ = false;
};

void BM_PasteIntoAField(benchmark::State& state) {
  for (auto _ : state) {
    VirtualClock clock;
    PasteSource source(state.range(0));
    KeyboardBios keyboard(source, clock);
    keyboard.setPastesAccepted(true);
    std::int64_t typed = 0;
    for (;;) {
      benchmark::DoNotOptimize(keyboard.anyKeyWaiting([](std::uint16_t word) { return word == 0; }));
      const KeyboardBios::BufferedKey key = keyboard.readBufferedKey();
      if (!key.pasted) break;
      ++typed;
    }
    benchmark::DoNotOptimize(typed);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PasteIntoAField)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
