/*
 * Plays songs singly or in runs: it finds the play text, puts the title on row 0 and hands the
 * text to the interpreter. The run methods go through playInRun or PlayRandomSong to
 * PlaySongByNumber, with WaitBetweenSongs after each song. A song stopped by a key leaves that key
 * in the keyboard buffer, and the calling method must read it, or it would stop the next song too.
 * chain_count_ is shared: PlaySongByNumber counts the songs a chain played beyond the first, and
 * PlayAllSongs passes over as many.
 */
#include "music/song_player.h"

#include <algorithm>

#include "library/song_library.h"
#include "music/background_player.h"
#include "music/play_interpreter.h"
#include "music/play_language.h"
#include "music/song_debugger.h"
#include "music/tone_generator.h"
#include "platform/scope_guard.h"
#include "tui/area_attributes.h"
#include "tui/keyboard_input.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"

namespace tarvik {
namespace {

constexpr int kColumns = 80;

// Characters that fall outside the 80 columns are dropped at either end, so callers may pass a
// negative start or a part that is too long.
void place(std::array<char, 80>& line, int start, std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const int column = start + static_cast<int>(i);
    if (column >= 0 && column < kColumns) line[static_cast<std::size_t>(column)] = part[i];
  }
}

}  // namespace

std::array<char, 80> TitleLineText(std::string_view title) {
  const std::size_t nul = title.find('\0');
  if (nul != std::string_view::npos) title = title.substr(0, nul);
  std::string_view left = title;
  std::string_view middle;
  std::string_view right;
  const std::size_t first = title.find('|');
  if (first != std::string_view::npos) {
    left = title.substr(0, first);
    middle = title.substr(first + 1);
    const std::size_t second = middle.find('|');
    if (second != std::string_view::npos) {
      right = middle.substr(second + 1);
      middle = middle.substr(0, second);
    }
  }
  std::array<char, 80> line;
  line.fill(' ');
  const int left_length = static_cast<int>(left.size());
  const int middle_length = static_cast<int>(middle.size());
  const int right_length = static_cast<int>(right.size());
  place(line, 0, left);
  // The middle part is centred in the gap between the other two, not on the screen. With lengths
  // 2, 5 and 3 it starts at 2 + (80 - 2 - 3 - 5) / 2 = 37, and the right part at 77. Where parts
  // overlap, the one placed later wins.
  place(line, left_length + (kColumns - left_length - right_length - middle_length) / 2, middle);
  place(line, kColumns - right_length, right);
  return line;
}

SongPlayer::SongPlayer(SongLibrary& library, PlayInterpreter& interpreter, ToneGenerator& tone,
                       BackgroundPlayer& background, MusicState& music, ConductorSettings& conductor,
                       ScreenDriver& screen, TextOutput& text, Portals& portals, KeyboardInput& keys,
                       const AreaAttributes& colors)
    : library_(library),
      interpreter_(interpreter),
      tone_(tone),
      background_(background),
      music_(music),
      conductor_(conductor),
      screen_(screen),
      text_(text),
      portals_(portals),
      keys_(keys),
      colors_(colors) {}

// Draws on the row the cursor is in and leaves the cursor at its start, so callers move to row 0
// first and guard the cursor themselves.
void SongPlayer::ShowTitleLine(std::string_view text, std::uint8_t attribute) {
  const std::array<char, 80> line = TitleLineText(text);
  const int row = screen_.cursorRow();
  for (int column = 0; column < kColumns; ++column) {
    screen_.gotoCell(row, column);
    screen_.putCell(static_cast<std::uint8_t>(line[static_cast<std::size_t>(column)]), attribute);
  }
  screen_.gotoCell(row, 0);
}

// Plays the song and, as long as each one finishes with chainFlag set by a "J", the song with the
// next number. Three songs chained together leave chain_count_ at 2.
PlayEnd SongPlayer::PlaySongByNumber(int play_number, int version) {
  const std::int16_t kept_tempo = music_.tempo;
  chain_count_ = 0;
  PlayEnd result = PlayEnd::Finished;
  bool top_saved = false;
  for (;;) {
    music_.ResetPlayDefaults();
    const SongText* song = library_.FindSongText(play_number);
    if (song == nullptr) {
      // The chain ran past the last song: the number just counted belongs to no song, so it is
      // taken off again.
      if (chain_count_ > 0) --chain_count_;
      break;
    }
    background_.StopBackgroundMusic();
    // Done for the first song only: a chain keeps that song's title, and saving again would store
    // the title line instead of what stood beneath it.
    if (chain_count_ == 0) {
      portals_.saveRect(0, 0, 0, kColumns - 1, top_row_);
      top_saved = true;
      {
        const CursorGuard kept_cursor(screen_);
        screen_.gotoCell(0, 0);
        ShowTitleLine(song->title(), colors_.inverseAttribute(ColorArea::StatusLine));
      }
    }
    // A song leaves the tempo as the run had it, however it ends.
    const ScopeGuard restore_tempo([&] { music_.tempo = kept_tempo; });
    result = playVersion(song->play(), version);
    // PlayString clears chainFlag at the start of every string, so the flag tells about the song
    // just played.
    if (result != PlayEnd::Finished || !music_.chainFlag) break;
    ++play_number;
    ++chain_count_;
  }
  if (top_saved) portals_.restoreRect(0, 0, 0, kColumns - 1, top_row_);
  return result;
}

PlayEnd SongPlayer::playVersion(std::string_view play, int version) {
  if (version != ConductorSettings::kBrief) return interpreter_.PlayString(play);
  // The interpreter gets only a view of the text, so the shortened copy is kept in work_ while it
  // plays.
  work_ = play::BriefVersion(play, kWorkBufferSize - 1);
  return interpreter_.PlayString(work_);
}

PlayEnd SongPlayer::PlaySongText(std::string_view title, std::string_view play) {
  const std::int16_t kept_tempo = music_.tempo;
  music_.ResetPlayDefaults();
  background_.StopBackgroundMusic();
  portals_.saveRect(0, 0, 0, kColumns - 1, top_row_);
  PlayEnd result = PlayEnd::Stopped;
  {
    // The cursor of the field being edited would wander with the notes, or
    // stand in the field as if typing went on.
    const SuppressedCursor no_cursor(screen_);
    const HiddenCursor hidden(screen_);
    const CursorGuard kept_cursor(screen_);
    screen_.gotoCell(0, 0);
    ShowTitleLine(title, colors_.inverseAttribute(ColorArea::StatusLine));
    const ScopeGuard restore_tempo([&] { music_.tempo = kept_tempo; });
    result = playVersion(play, conductor_.version);
    portals_.restoreRect(0, 0, 0, kColumns - 1, top_row_);
  }
  // No run is there to take the stopping key, so it is removed here and does not reach the caller
  // as input.
  if (result == PlayEnd::Stopped) keys_.readKeyNoWait();
  return result;
}

// The whole MusicState is put back afterwards, so octave, length or tempo commands in the notes
// have no lasting effect. The result is dropped, and a key that stopped the notes stays in the
// keyboard buffer.
void SongPlayer::SoundNotes(std::string_view play) {
  const MusicState kept = music_;
  background_.StopBackgroundMusic();
  music_.ResetPlayDefaults();
  {
    const HiddenCursor hidden(screen_);
    const CursorGuard kept_cursor(screen_);
    interpreter_.PlayString(play);
  }
  music_ = kept;
}

void SongPlayer::beginRun() {
  // A chain of an earlier run is over: nothing of this one was played yet.
  chain_count_ = 0;
  text_.clearFunctionBar();
  text_.putFormatted(kFunctionBarText);
  // Below the last row: out of sight.
  screen_.gotoCell(ScreenDriver::kRows, 0);
}

// Only Esc ends the run; another key just ends the song or the wait. The low byte alone is
// compared, so the upper byte of the key word makes no difference.
RunEnd SongPlayer::takeStoppingKey() {
  const std::uint16_t word = keys_.readKeyNoWait();
  return (word & 0xFF) == key::kEsc ? RunEnd::Escaped : RunEnd::Completed;
}

RunEnd SongPlayer::playInRun(int index) {
  if (PlaySongByNumber(index + SongLibrary::kFirstSongPlayNumber, conductor_.version) == PlayEnd::Stopped &&
      takeStoppingKey() == RunEnd::Escaped) {
    return RunEnd::Escaped;
  }
  return WaitBetweenSongs();
}

// Starts at current_index and wraps round to the songs before it. With six songs and current_index
// 2 the order is 2, 3, 4, 5, 0, 1.
RunEnd SongPlayer::PlayAllSongs(int current_index) {
  ++run_depth_;
  const ScopeGuard run_over([&] { --run_depth_; });
  beginRun();
  // From the current song to the end...
  int i = 0;
  for (const SongRecord* song = library_.songs().head(); song != nullptr; song = song->next, ++i) {
    // These songs were already heard as part of a chain. If song 2 chained to song 3, the count is
    // 1, song 3 is passed over and the run goes on with song 4.
    if (chain_count_ > 0) {
      --chain_count_;
      continue;
    }
    if (i >= current_index && playInRun(i) == RunEnd::Escaped) return RunEnd::Escaped;
  }
  // ...then the songs before it.
  chain_count_ = 0;
  i = 0;
  for (const SongRecord* song = library_.songs().head(); song != nullptr && i < current_index; song = song->next, ++i) {
    if (chain_count_ > 0) {
      --chain_count_;
      continue;
    }
    if (playInRun(i) == RunEnd::Escaped) return RunEnd::Escaped;
  }
  return RunEnd::Completed;
}

RunEnd SongPlayer::PlaySelectedSongs(int current_index) {
  ++run_depth_;
  const ScopeGuard run_over([&] { --run_depth_; });
  beginRun();
  const SongList& selected = library_.selectedSongs();
  // With nothing selected the current song plays alone, with no wait after it, and even Esc gives
  // Completed.
  if (selected.empty()) {
    if (PlaySongByNumber(current_index + SongLibrary::kFirstSongPlayNumber, conductor_.version) == PlayEnd::Stopped) {
      keys_.readKeyNoWait();
    }
    return RunEnd::Completed;
  }
  int position = 0;
  for (const SongRecord* entry = selected.head(); entry != nullptr; entry = entry->next, ++position) {
    library_.ShowSelectedSongs(position);
    // The selection is matched to the library by text; an entry not found there is passed over
    // without a wait. Chains are not counted here, so a selected song plays even if a chain has
    // just played it.
    const SongRecord* song = library_.songs().findText(entry->text);
    if (song == nullptr) continue;
    if (playInRun(song->number) == RunEnd::Escaped) return RunEnd::Escaped;
  }
  return RunEnd::Completed;
}

RunEnd SongPlayer::DebugSelectedSongs(int current_index) {
  if (debugger_ == nullptr) return PlaySelectedSongs(current_index);
  // The flag stands for this run only, however it ends.
  debugger_->setDebugging(true);
  const ScopeGuard flag_off([&] { debugger_->setDebugging(false); });
  return PlaySelectedSongs(current_index);
}

int SongPlayer::randomCandidateCount() const {
  int count = 0;
  for (const SongRecord* song = library_.songs().head(); song != nullptr; song = song->next) ++count;
  return count;
}

PlayEnd SongPlayer::PlayRandomSong() {
  // While background music sounds, the call only silences it: no song is chosen, and Stopped comes
  // back without a key having been pressed.
  if (background_.playing()) {
    background_.StopBackgroundMusic();
    return PlayEnd::Stopped;
  }
  // Gathered anew for every song: the list may change between songs.
  const int count = randomCandidateCount();
  // An empty list must leave here, as the remainder below would divide by zero.
  if (count == 0) return PlayEnd::Finished;
  const int index = static_cast<int>(random_() % static_cast<std::uint32_t>(count));
  return PlaySongByNumber(index + SongLibrary::kFirstSongPlayNumber, conductor_.version);
}

// Goes on until Esc is taken, either after a stopped song or during the wait; an empty list only
// keeps it waiting.
void SongPlayer::PlaySongsRandomly() {
  ++run_depth_;
  const ScopeGuard run_over([&] { --run_depth_; });
  beginRun();
  for (;;) {
    if (PlayRandomSong() == PlayEnd::Stopped && takeStoppingKey() == RunEnd::Escaped) return;
    if (WaitBetweenSongs() == RunEnd::Escaped) return;
  }
}

// Each higher waitIndex halves the number of steps: 64, 32, 16 and so on. Keys are polled after
// every step, so a key takes effect within one Delay(64); any but Esc cuts the wait short and lets
// the run go on.
RunEnd SongPlayer::WaitBetweenSongs() {
  const int steps = 64 >> std::clamp<int>(conductor_.waitIndex, 0, ConductorSettings::kMaxWaitIndex);
  for (int step = 0; step < steps; ++step) {
    tone_.Delay(64);
    if (keys_.pollKey()) return takeStoppingKey();
  }
  return RunEnd::Completed;
}

}  // namespace tarvik
