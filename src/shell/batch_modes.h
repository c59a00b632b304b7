#pragma once

#include <string_view>

#include "library/song_file.h"

namespace tarvik {

class SongPlayer;

// "/P": each song is played as it is read, as a list of one song; Esc
// during a song or the wait after it ends the run.
class PlayOnlyMode final : public SongLoadMode {
 public:
  explicit PlayOnlyMode(SongPlayer& player) : player_(player) {}
  std::string_view ProgressText() const override { return "Playing songs..."; }
  bool BeginLoad() override { return true; }
  bool TakeSong(SongRecord& song) override;
  void EndLoad() override {}
  // Songs handed over to be played.
  int songsTaken() const { return songs_taken_; }

 private:
  SongPlayer& player_;
  int songs_taken_ = 0;
};

}  // namespace tarvik
