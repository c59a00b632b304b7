/*
 * Turns song loading into playback, one song per call.
 */
#include "shell/batch_modes.h"

#include "music/song_player.h"

namespace tarvik {

bool PlayOnlyMode::TakeSong(SongRecord&) {
  // Counted before playing, so an escaped song counts too.
  ++songs_taken_;
  return player_.PlayAllSongs(0) != RunEnd::Escaped;
}

}  // namespace tarvik
