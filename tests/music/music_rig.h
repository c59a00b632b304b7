/*
 * Runs the play-string engine on virtual time and turns what the speaker did into a list that
 * tests can compare. A test builds a rig, may schedule keys, and plays a string; the tone changes
 * recorded between the start of that play and the present clock become stretches of sound. The
 * other half computes the stretches that given notes should make, using the engine's own tone
 * arithmetic, so the two sides can be compared clock for clock. The clock and the music state live
 * on from one play to the next, so a test that needs the defaults takes a new rig.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colors/color_scheme.h"
#include "library/song_library.h"
#include "library/song_store.h"
#include "music/background_player.h"
#include "music/music_engine.h"
#include "music/music_state.h"
#include "music/note_display.h"
#include "music/play_interpreter.h"
#include "music/song_player.h"
#include "music/tone_generator.h"
#include "platform/allocation_hook.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/dos_services.h"
#include "platform/pc/emulated_pc.h"
#include "platform/file_system.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/speaker.h"
#include "platform/pc/timer_tick.h"
#include "platform/pc/video_bios.h"
#include "support/scripted_keys.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"
#include "tui/keyboard_input.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/text_screen.h"
#include "tui/tui_hooks.h"

namespace tarvik::music_test {

// The play runs never ask anything.
class SilentDialogs final : public Dialogs {
 public:
  void AlertBox(std::string_view, int, int) override {}
  Answer AskYesNo(std::string_view, char, ColorArea, int, int, bool) override { return Answer::Cancelled; }
  int ShowMessage(std::string_view, ColorArea, int, int) override { return -1; }
  void CloseMessage(int) override {}
  // Answers as if Esc had been pressed and leaves the name string untouched.
  int AskFileName(std::string&, std::string_view, std::string_view) override { return key::kEsc; }
};

// A stretch of sound: a divisor (0 for silence) held for `clocks`.
struct Segment {
  std::uint16_t divisor = 0;
  PitClocks clocks = 0;
  bool operator==(const Segment&) const = default;
};

// GoogleTest prints the stretches with this when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const Segment& s) {
  return out << "{" << s.divisor << ", " << s.clocks << "}";
}

// The music engine on the virtual clock, the recording speaker, the
// in-memory screen and scripted keys, built from the program's own bundles
// and started in the program's order.
struct MusicRig {
  MusicRig()
      : keys(clock),
        pc(clock, display, keys, audio, 0),
        colors(pc.dos, pc.files),
        tui(pc, colors),
        songs(dialogs, tui.pick_lists, pc.dos, pc.files, pc.allocation, topics),
        engine(pc, tui, colors, songs.library, topics) {
    std::string directory;
    tui.checkEnvironment(directory);
    pc.startUp();
    engine.startUp();
    colors.SetupColors("", screen.monitorKind());
    tui.startUp(true, false);
  }

  // Plays one string from a quiet start and returns the sound it made.
  std::vector<Segment> play(std::string_view play_text, std::optional<PlayEnd>* result = nullptr) {
    // Clearing the record and noting the time first limits segments() to this string. Octave,
    // tempo and the other music state are not reset.
    audio.clear();
    start_ = clock.now();
    const PlayEnd r = interpreter.PlayString(play_text);
    // Not reached when a hook throws out of PlayString; the caller's result then stays as it was.
    if (result != nullptr) *result = r;
    return segments();
  }

  // The recorded changes from the start of the last play to now, as
  // stretches; changes at the same moment count as one.
  std::vector<Segment> segments() const {
    std::vector<Segment> out;
    PitClocks at = start_;
    // The walk starts in silence, so the stretches are right only if the speaker was quiet when
    // the play began.
    std::uint16_t current = 0;
    // Ends the current stretch at `until`. A stretch of no length vanishes, and one with the same
    // divisor as the last joins it: 1137 for 500 clocks and again for 300 gives {1137, 800}.
    const auto close = [&](PitClocks until) {
      if (until > at) {
        if (!out.empty() && out.back().divisor == current) {
          out.back().clocks += until - at;
        } else {
          out.push_back({current, until - at});
        }
      }
      at = until;
    };
    for (const ToneChange& change : audio.changes()) {
      close(change.when);
      current = change.divisor;
    }
    // No later change ends the last stretch, so the present time does. Without any changes this
    // gives one silent stretch, or none if no time has passed.
    close(clock.now());
    return out;
  }

  void addSong(std::string_view title, std::string_view play_text) {
    library.songs().append(library.NewSong(title, play_text));
  }

  // One character per column, so an index into the string is a screen column.
  std::string rowText(int row) const {
    std::string out;
    for (int c = 0; c < ScreenImage::kColumns; ++c) out += static_cast<char>(video.memory().character(row, c));
    return out;
  }

  // Members are built in the order declared here, whatever the initializer list says. Each part
  // has to stay below the parts handed to its constructor: keys takes the clock, pc takes the four
  // devices, and the engine comes last.
  VirtualClock clock;
  RecordingAudio audio;
  MemoryDisplay display;
  test::ScriptedKeys keys;
  SilentDialogs dialogs;
  HelpTopics topics;
  EmulatedPc pc;
  ColorScheme colors;
  TextScreen tui;
  SongStore songs;
  MusicEngine engine;
  // The parts by their own names.
  VideoBios& video = pc.video;
  KeyboardBios& keyboard = pc.keyboard;
  InterruptVectors& vectors = pc.vectors;
  TimerTick& tick = pc.tick;
  Speaker& speaker = pc.speaker;
  DosServices& dos = pc.dos;
  PosixFileSystem& files = pc.files;
  AllocationHook& allocation = pc.allocation;
  TuiHooks& hooks = tui.hooks;
  ScreenDriver& screen = tui.screen;
  TextOutput& text = tui.text;
  Portals& portals = tui.portals;
  KeyboardInput& input = tui.input;
  MusicState& music = engine.music;
  ConductorSettings& conductor = engine.conductor;
  ToneGenerator& tone = engine.tone;
  BackgroundPlayer& background = engine.background;
  NoteDisplay& notes = engine.note_display;
  PlayInterpreter& interpreter = engine.interpreter;
  SongLibrary& library = songs.library;
  SongPlayer& player = engine.player;

 private:
  PitClocks start_ = 0;
};

// What a note of the given values should sound like, from the tone
// arithmetic: its tone, then its silence.
struct Expected {
  int octave = 4;
  int semitone = 0;
  int length = 4;
  // Eighths of the note's time that sound: 6 is staccato, 7 normal, 8 legato.
  int articulation = 7;
  int dots = 0;
  int multiplier = 0;
  int tempo = 120;
  // A rest still uses its semitone, because its time is counted in periods of that tone.
  bool rest = false;
  int percentage = 100;
};

inline std::vector<Segment> expectedSegments(const std::vector<Expected>& notes) {
  std::vector<Segment> out;
  const auto add = [&](std::uint16_t divisor, PitClocks clocks) {
    // A legato note has no silent part and adds nothing here.
    if (clocks <= 0) return;
    if (!out.empty() && out.back().divisor == divisor) {
      out.back().clocks += clocks;
    } else {
      out.push_back({divisor, clocks});
    }
  };
  for (const Expected& n : notes) {
    const NoteTiming t = ToneGenerator::ComputeNoteTiming(
        ToneGenerator::kLoopPassesPerTick * ToneGenerator::kCalibrationFactor, n.octave, n.semitone, n.length, n.tempo,
        n.percentage, n.articulation, n.dots, n.multiplier);
    // Time is counted in periods of the full divisor, while the tone compared is held to the 16
    // bits a Segment stores.
    const auto period = static_cast<PitClocks>(t.divisor);
    const auto held = static_cast<std::uint16_t>(t.divisor > 65535 ? 65535 : t.divisor);
    add(n.rest ? 0 : held, static_cast<PitClocks>(t.on) * period);
    add(0, static_cast<PitClocks>(t.off) * period);
  }
  return out;
}

}  // namespace tarvik::music_test
