/*
 * Restores the play settings a song starts from and keeps the tempo step and percentage in
 * agreement.
 */
#include "music/music_state.h"

#include <algorithm>

namespace tarvik {

void MusicState::ResetPlayDefaults() {
  octave = kDefaultOctave;
  length = kDefaultLength;
  tempo = kDefaultTempo;
  articulation = kNormal;
  dots = 0;
  multiplier = 0;
  keySignature = 0;
}

void ConductorSettings::setTempoStep(int step) {
  // Clamped before the lookup: 15 becomes 10, giving 800%.
  tempoStep = static_cast<std::int16_t>(std::clamp(step, 0, static_cast<int>(kTempoTable.size()) - 1));
  tempoPercentage = kTempoTable[static_cast<std::size_t>(tempoStep)].percentage;
}

}  // namespace tarvik
