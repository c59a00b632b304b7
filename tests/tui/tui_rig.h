#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colors/color_scheme.h"
#include "platform/allocation_hook.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/dos_services.h"
#include "platform/pc/emulated_pc.h"
#include "platform/file_system.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/timer_tick.h"
#include "platform/pc/video_bios.h"
#include "support/scripted_keys.h"
#include "tui/keyboard_input.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/screen_golden.h"
#include "tui/text_output.h"
#include "tui/text_screen.h"
#include "tui/tui_hooks.h"

namespace tarvik::tui_test {

// The scripted keys, counting how often the program blocked on them.
class CountingInput final : public KeyInput {
 public:
  explicit CountingInput(KeyInput& inner) : inner_(inner) {}
  void pump(KeySink& sink) override { inner_.pump(sink); }
  void waitForInput(PitClocks deadline) override {
    ++waits;
    inner_.waitForInput(deadline);
  }
  std::uint8_t lockStates() const override { return inner_.lockStates(); }
  int waits = 0;

 private:
  KeyInput& inner_;
};

// Which way output reaches the screen.
enum class Output { MemoryMapped, Bios };

struct RigOptions {
  Output output = Output::MemoryMapped;
  // false: direct update, Portals drawn straight on the screen.
  bool offscreen = true;
  int columns = 80;
  int rows = 25;
  bool colour = true;
  std::uint32_t ticks_at_start = 0;
};

// The text screen on the in-memory display, scripted keys and the virtual
// clock, built from the program's own bundles and started up as the
// program starts them.
struct TuiRig {
  explicit TuiRig(RigOptions options = {})
      : display(options.columns, options.rows, options.colour),
        keys(clock),
        counting(keys),
        pc(clock, display, counting, audio, options.ticks_at_start),
        colors(pc.dos, pc.files),
        tui(pc, colors) {
    std::string directory;
    startup_result = tui.checkEnvironment(directory);
    colors.SetupColors("", screen.monitorKind());
    tui.startUp(options.output == Output::MemoryMapped, !options.offscreen);
    hooks.delay = [this](int length) { delays.push_back(length); };
    hooks.beep = [this] { ++beeps; };
  }

  std::string dump() const { return screenDump(video.memory(), video.cursorView()); }
  const ScreenImage& image() const { return video.memory(); }

  // Row `row` as text (CP437 bytes), columns from..to inclusive.
  std::string rowText(int row, int from = 0, int to = 79) const {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(video.memory().character(row, c));
    return out;
  }

  VirtualClock clock;
  MemoryDisplay display;
  test::ScriptedKeys keys;
  CountingInput counting;
  RecordingAudio audio;
  EmulatedPc pc;
  ColorScheme colors;
  TextScreen tui;
  // The parts by their own names.
  VideoBios& video = pc.video;
  KeyboardBios& keyboard = pc.keyboard;
  InterruptVectors& vectors = pc.vectors;
  TimerTick& tick = pc.tick;
  DosServices& dos = pc.dos;
  PosixFileSystem& files = pc.files;
  AllocationHook& allocation = pc.allocation;
  TuiHooks& hooks = tui.hooks;
  ScreenDriver& screen = tui.screen;
  TextOutput& text = tui.text;
  Portals& portals = tui.portals;
  KeyboardInput& input = tui.input;
  int startup_result = -1;
  std::vector<int> delays;
  int beeps = 0;
};

}  // namespace tarvik::tui_test
