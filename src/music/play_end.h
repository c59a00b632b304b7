#pragma once

namespace tarvik {

// How a PLAY string, or a song, ended: at its end, or stopped by a key.
enum class PlayEnd { Finished, Stopped };

}  // namespace tarvik
