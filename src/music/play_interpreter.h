#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "music/background_buffer.h"
#include "music/music_state.h"
#include "music/play_end.h"
#include "music/play_debugger.h"
#include "platform/pc/clock.h"

namespace tarvik {

class BackgroundPlayer;
class KeyboardInput;
class NoteDisplay;
class ToneGenerator;

// A key that arrives while a song's note sounds cuts the note short, unless
// it is a Hot Key (those act between notes).
class KeyNoteCut final : public WaitCut {
 public:
  explicit KeyNoteCut(KeyboardInput& keys) : keys_(keys) {}
  bool cutNow() override;
  void sleepUntil(PitClocks when) override;

 private:
  KeyboardInput& keys_;
};

// Reads a PLAY string character by character and performs it: in the
// foreground each note sounds as soon as it is parsed; after "MB" the notes
// are compiled into the background buffer, which the background player
// sounds from the timer tick once the string has ended. Nothing is ever
// rejected: a character that is no command is skipped.
class PlayInterpreter {
 public:
  static constexpr int kMaxOpenGroups = 8;
  // Repeated group passes that only write background music: far more than
  // the background buffer holds.
  static constexpr int kMaxTimelessRepeats = 4096;

  PlayInterpreter(MusicState& music, ConductorSettings& conductor, ToneGenerator& tone, BackgroundPlayer& background,
                  KeyboardInput& keys, NoteDisplay& display);
  PlayInterpreter(const PlayInterpreter&) = delete;
  PlayInterpreter& operator=(const PlayInterpreter&) = delete;

  // Stopped when a key stopped the string (the key is left in the keyboard
  // buffer). The string ends at a NUL.
  PlayEnd PlayString(std::string_view text);

  void SetArticulationNormal() { music_.articulation = MusicState::kNormal; }
  void SetArticulationLegato() { music_.articulation = MusicState::kLegato; }
  void SetArticulationStaccato() { music_.articulation = MusicState::kStaccato; }

  // The song debugger; none (the default) plays straight through.
  void setDebugger(PlayDebugger* debugger) { debugger_ = debugger != nullptr ? debugger : &no_debugger_; }
  const BackgroundBuffer& backgroundBuffer() const;

 private:
  struct Group {
    std::size_t start = 0;
    // Passes still to play; -1 until the ")" has been reached once.
    std::int32_t remaining = -1;
    // Run::notes and Run::sounded when the current pass began.
    std::uint64_t notes_before = 0;
    std::uint64_t sounded_before = 0;
  };

  // The state of one PlayString call.
  struct Run {
    std::string_view text;
    std::size_t position = 0;
    bool debugging = false;
    bool stopped = false;
    bool background = false;
    std::array<Group, kMaxOpenGroups> groups{};
    int depth = 0;
    // Notes and rests met so far, sounded or written to the background.
    std::uint64_t notes = 0;
    // Of those, the ones sounded in the foreground, which take time.
    std::uint64_t sounded = 0;
    // Group passes repeated that only wrote background music.
    int timeless_repeats = 0;
    int noteOctave = 0;
    int noteLength = 0;
    int semitone = 0;

    char at(std::size_t i) const { return i < text.size() ? text[i] : '\0'; }
    char peek() const { return at(position); }
  };

  void startString(Run& run);
  // False when the command ends the string ("R" in the background).
  bool performCommand(Run& run);
  void finishString(Run& run);

  static std::uint16_t readNumber(Run& run);
  void letterNote(Run& run, char letter);
  void numberedNote(Run& run);
  void modeCommand(Run& run);
  void keySignatureCommand(Run& run);
  void closeGroup(Run& run);
  // Whether the pass of `group` just ended is played again (its count
  // allowing).
  bool passRepeats(Run& run, const Group& group);
  void playNote(Run& run, bool rest);
  void readSuffixes(Run& run, int& articulation);
  void writeBackgroundEntry(Run& run, bool rest);
  void sound(Run& run, bool rest);

  MusicState& music_;
  ConductorSettings& conductor_;
  ToneGenerator& tone_;
  BackgroundPlayer& background_;
  KeyboardInput& keys_;
  NoteDisplay& display_;
  KeyNoteCut note_cut_;
  PlayDebugger no_debugger_;
  PlayDebugger* debugger_ = &no_debugger_;
  BackgroundWriter writer_;
};

}  // namespace tarvik
