#pragma once

namespace tarvik {

// How a PLAY string, or a song, ended: at its end, or stopped by a key.
enum class PlayEnd { Finished, Stopped };

// How a play run, or the wait between its songs, ended: run through, or
// ended by the user with Esc.
enum class RunEnd { Completed, Escaped };

}  // namespace tarvik
