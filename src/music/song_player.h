#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "music/music_state.h"
#include "music/play_end.h"

namespace tarvik {

class AreaAttributes;
class BackgroundPlayer;
class KeyboardInput;
class PlayInterpreter;
class Portals;
class ScreenDriver;
class SongDebugger;
class SongLibrary;
class TextOutput;
class ToneGenerator;

// The 80 characters of a title line: the parts before the first "|" flush
// left, after the second "|" flush right, the middle part centred between.
std::array<char, 80> TitleLineText(std::string_view title);

// Plays songs of the song list one after another: the title on the top
// row, the Full or Brief version, chains of songs joined with "J", the
// wait between songs, and a key that stops a song or the whole run.
class SongPlayer {
 public:
  static constexpr const char* kFunctionBarText = "Esc=Cancel   Any other key=Next Song";
  // The Brief version is played from a copy of at most this many characters.
  static constexpr std::size_t kWorkBufferSize = 2048;

  SongPlayer(SongLibrary& library, PlayInterpreter& interpreter, ToneGenerator& tone, BackgroundPlayer& background,
             MusicState& music, ConductorSettings& conductor, ScreenDriver& screen, TextOutput& text, Portals& portals,
             KeyboardInput& keys, const AreaAttributes& colors);
  SongPlayer(const SongPlayer&) = delete;
  SongPlayer& operator=(const SongPlayer&) = delete;

  // Play number: position in the song list + 10. How the last song played
  // ended; a key that stopped it is left waiting.
  PlayEnd PlaySongByNumber(int play_number, int version);
  // A few notes at once (the editor's piano keys): from the play defaults,
  // under the Conductor, without a title line; a key cuts them short and
  // stays waiting. The music state is left as it was.
  void SoundNotes(std::string_view play);
  // From the current song to the last, then from the first.
  RunEnd PlayAllSongs(int current_index);
  // The selected songs in their order, or the current song when none is
  // selected.
  RunEnd PlaySelectedSongs(int current_index);
  // PlaySelectedSongs under the song debugger: every song is shown and
  // stepped through. Without a debugger it plays them plainly.
  RunEnd DebugSelectedSongs(int current_index);
  void setDebugger(SongDebugger* debugger) { debugger_ = debugger; }
  // A song that is not stored, as PlaySongByNumber plays one (the Conductor's
  // version, the title line on the top row, put back afterwards) but with
  // no chaining and the Function Bar left alone. A key stops it and is
  // dropped.
  PlayEnd PlaySongText(std::string_view title, std::string_view play);
  // Escaped when Esc ended the wait, and with it the play run.
  RunEnd WaitBetweenSongs();
  // Songs of the list in random order, with the wait between them, until Esc.
  void PlaySongsRandomly();
  // Stopped when a key stopped the song, or background music was stopped
  // instead; Finished when it ran to its end or there was nothing to play.
  PlayEnd PlayRandomSong();
  // Random play draws from every song of the list.
  int randomCandidateCount() const;
  // At start-up, from the clock.
  void seedRandom(std::uint32_t seed) { random_.seed(seed); }
  // The title across the 80 columns of the cursor's row.
  void ShowTitleLine(std::string_view text, std::uint8_t attribute);

  int chainCount() const { return chain_count_; }
  // A play run (F4, F5, F9, random play) is on, its waits between songs
  // included: another must not start inside it.
  bool playRunActive() const { return run_depth_ > 0; }

 private:
  // Every play run starts with no chain pending and the run's Function Bar.
  void beginRun();
  // Reads the key that stopped a song or a wait: Escaped for Esc.
  RunEnd takeStoppingKey();
  // The Full or Brief version of `play`, as the interpreter's result.
  PlayEnd playVersion(std::string_view play, int version);
  // One song of a play run and the wait after it.
  RunEnd playInRun(int index);

  SongLibrary& library_;
  PlayInterpreter& interpreter_;
  ToneGenerator& tone_;
  BackgroundPlayer& background_;
  MusicState& music_;
  ConductorSettings& conductor_;
  ScreenDriver& screen_;
  TextOutput& text_;
  Portals& portals_;
  KeyboardInput& keys_;
  const AreaAttributes& colors_;
  SongDebugger* debugger_ = nullptr;

  // Songs after the first that the last PlaySongByNumber played by chaining.
  int chain_count_ = 0;
  int run_depth_ = 0;
  std::string work_;
  std::array<std::uint8_t, 160> top_row_{};
  std::minstd_rand random_;
};

}  // namespace tarvik
