// The list browser on 10,000 entries, the way the main screen drives it: a
// kept window of 21 rows and the counter. Each key should cost the same
// few microseconds wherever the cursor is; only the letter search and End
// may walk the list.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/emulated_pc.h"
#include "tui/area_attributes.h"
#include "tui/list_browser.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

constexpr int kEntries = 10000;

constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kSpace = 0x3920;
constexpr std::uint16_t kUp = 0x4800;
constexpr std::uint16_t kDown = 0x5000;
constexpr std::uint16_t kPgUp = 0x4900;
constexpr std::uint16_t kPgDn = 0x5100;
constexpr std::uint16_t kHome = 0x4700;
constexpr std::uint16_t kEnd = 0x4F00;

// Hands the program one key each time it waits.
class LoopKeys final : public KeyInput {
 public:
  void pump(KeySink& sink) override {
    while (!released_.empty()) {
      sink.pushKey(released_.front());
      released_.pop_front();
    }
  }
  void waitForInput(PitClocks) override {
    if (next_ < script_.size()) released_.push_back(script_[next_++]);
  }
  void play(const std::vector<std::uint16_t>& script) {
    script_ = script;
    next_ = 0;
  }

 private:
  std::vector<std::uint16_t> script_;
  std::size_t next_ = 0;
  std::deque<std::uint16_t> released_;
};

class FixedColours final : public AreaAttributes {
 public:
  std::uint8_t attribute(ColorArea) const override { return 0x17; }
  std::uint8_t inverseAttribute(ColorArea) const override { return 0x71; }
};

// The text screen on an in-memory display with a list of kEntries songs,
// browsed as the Display of Songs.
struct Machine {
  Machine() : pc(clock, display, keys, audio, 0), tui(pc, colours), entries(pc.allocation) {
    std::string directory;
    tui.checkEnvironment(directory);
    tui.startUp(true, false);
    for (int i = 0; i < kEntries; ++i) {
      entries.append(std::string(1, static_cast<char>('A' + i % 26)) + " song number " + std::to_string(i));
    }
    layout.row = 1;
    layout.column = 1;
    layout.rows = 21;
    layout.attribute = 0x17;
    layout.titleAttribute = 0x17;
    layout.endKeys = "\r\x1b";
    layout.footer = footer;
    browser.counterPosition() = {21, 69};
  }

  // One browse from the middle of the list through the keys, then Enter.
  void browse(std::vector<std::uint16_t> script) {
    script.push_back(kEnter);
    keys.play(script);
    position = {.number = kEntries / 2, .row = 10};
    end_key = browser.BrowseList(layout, entries.headPointer(), position, &kept).key;
  }

  VirtualClock clock;
  MemoryDisplay display;
  LoopKeys keys;
  SilentAudio audio;
  FixedColours colours;
  EmulatedPc pc;
  TextScreen tui;
  ListBrowser& browser = tui.browser;
  EntryList entries;
  std::string footer = std::string(34, ' ');
  ListLayout layout;
  PortalHandle kept;
  ListPosition position;
  int end_key = 0;
};

void runScript(benchmark::State& state, const std::vector<std::uint16_t>& script) {
  Machine machine;
  for (auto _ : state) machine.browse(script);
  // The keys of the script and the Enter that ends it.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(script.size() + 1));
}

void BM_CursorKeys(benchmark::State& state) {
  std::vector<std::uint16_t> script;
  for (int i = 0; i < 8; ++i) script.insert(script.end(), {kDown, kDown, kPgDn, kUp, kPgUp, kUp});
  runScript(state, script);
}
BENCHMARK(BM_CursorKeys);

void BM_HomeAndEnd(benchmark::State& state) {
  std::vector<std::uint16_t> script;
  for (int i = 0; i < 16; ++i) script.insert(script.end(), {kEnd, kHome});
  runScript(state, script);
}
BENCHMARK(BM_HomeAndEnd);

// Each search walks the list, at most once round.
void BM_LetterSearch(benchmark::State& state) {
  std::vector<std::uint16_t> script;
  for (char letter : std::string("tarvikmusicbox")) script.push_back(static_cast<std::uint16_t>(letter));
  runScript(state, script);
}
BENCHMARK(BM_LetterSearch);

// Carrying an entry a page and back, then putting it back with Esc.
void BM_CarryAndPutBack(benchmark::State& state) {
  std::vector<std::uint16_t> script;
  for (int i = 0; i < 4; ++i) script.insert(script.end(), {kSpace, kDown, kPgDn, kPgDn, kUp, kPgUp, kEsc});
  runScript(state, script);
}
BENCHMARK(BM_CarryAndPutBack);

// Carrying an entry to either end of the list and back: the entries in
// between are renumbered.
void BM_CarryToTheEnds(benchmark::State& state) {
  runScript(state, {kSpace, kEnd, kEsc, kSpace, kHome, kEsc});
}
BENCHMARK(BM_CarryToTheEnds);

// The redraw the main screen asks for after a command, near the end of
// the list.
void BM_RedrawOnly(benchmark::State& state) {
  Machine machine;
  machine.keys.play({});
  for (auto _ : state) {
    machine.position = {.number = kEntries - 100, .row = 10};
    machine.browser.DrawList(machine.layout, machine.entries.head(), machine.position, &machine.kept);
  }
}
BENCHMARK(BM_RedrawOnly);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
