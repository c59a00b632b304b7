/*
 * Lays notes and rests down as four-byte entries and works out their lengths in timer ticks. New
 * entries go through writeEntry(), which moves the position on, while extendSilence() goes back to
 * the last entry to lengthen it before adding more.
 */
#include "music/background_buffer.h"

#include <algorithm>

namespace tarvik {

// changes_ is kept, so it counts on across resets.
void BackgroundWriter::reset() {
  position_ = 0;
  count_ = 0;
  last_ = -1;
}

void BackgroundWriter::writeEntry(std::uint64_t on_ticks, std::uint64_t off_ticks, std::uint16_t divisor) {
  buffer_.setWord(position_, static_cast<std::uint16_t>(on_ticks << 8 | off_ticks));
  buffer_.setWord(position_ + 2, on_ticks == 0 ? 0 : divisor);
  last_ = static_cast<std::ptrdiff_t>(position_);
  position_ += BackgroundBuffer::kEntryBytes;
  ++count_;
  ++changes_;
}

void BackgroundWriter::addNote(std::uint64_t ticks, int articulation, std::uint32_t divisor) {
  // The silence is rounded down and the tone gets the remainder, so both add up to ticks: 10 ticks
  // at articulation 7 give 1 off and 9 on.
  const std::uint64_t off = static_cast<std::uint64_t>(8 - std::clamp(articulation, 0, 8)) * ticks / 8;
  const std::uint64_t on = ticks - off;
  if (on == 0) {
    addRest(off);
    return;
  }
  const std::uint64_t tone_entries = (on + BackgroundBuffer::kMaxOnTicks - 1) / BackgroundBuffer::kMaxOnTicks;
  // Checked before the first write, so a tone is never left half written: 600 on ticks need 3
  // entries, of 255, 255 and 90.
  if (tone_entries > static_cast<std::uint64_t>(BackgroundBuffer::kMaxEntries - count_)) return;
  const auto held = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(divisor, 1, 65535));
  std::uint64_t left = on;
  while (left > BackgroundBuffer::kMaxOnTicks) {
    // The handler reprograms the same divisor at the next entry: no gap.
    writeEntry(BackgroundBuffer::kMaxOnTicks, 0, held);
    left -= BackgroundBuffer::kMaxOnTicks;
  }
  const std::uint64_t first_off = std::min(off, BackgroundBuffer::kMaxOffTicks);
  writeEntry(left, first_off, held);
  extendSilence(off - first_off);
}

void BackgroundWriter::addRest(std::uint64_t ticks) {
  if (last_ < 0) {
    if (count_ >= BackgroundBuffer::kMaxEntries) return;
    const std::uint64_t first = std::min(ticks, BackgroundBuffer::kMaxOffTicks);
    writeEntry(0, first, 0);
    ticks -= first;
  }
  extendSilence(ticks);
}

// After an entry with 250 off ticks, 300 more fill it up to 254 and go on as rests of 254 and 42.
void BackgroundWriter::extendSilence(std::uint64_t ticks) {
  if (ticks == 0 || last_ < 0) return;
  const auto last = static_cast<std::size_t>(last_);
  const std::uint16_t word = buffer_.word(last);
  const std::uint64_t on = word >> 8;
  const std::uint64_t off = word & 0xFF;
  const std::uint64_t added = std::min(ticks, BackgroundBuffer::kMaxOffTicks - off);
  buffer_.setWord(last, static_cast<std::uint16_t>(on << 8 | (off + added)));
  if (added > 0) ++changes_;
  ticks -= added;
  while (ticks > 0 && count_ < BackgroundBuffer::kMaxEntries) {
    const std::uint64_t part = std::min(ticks, BackgroundBuffer::kMaxOffTicks);
    writeEntry(0, part, 0);
    ticks -= part;
  }
}

void BackgroundWriter::addGoBack() {
  buffer_.setWord(position_, BackgroundBuffer::kGoBackMarker);
  position_ += 2;
}

// The position stays, so an entry written later replaces the marker.
void BackgroundWriter::finish() { buffer_.setWord(position_, BackgroundBuffer::kEndMarker); }

// A dotted quarter at tempo 120 is 32 + 16 = 48, and (36 * 48 + 60) / 120 gives 14 ticks; adding
// half the tempo rounds to nearest. The minimum of 1 is applied before the multiplier.
std::uint64_t BackgroundTicks(int length, int dots, int tempo, int multiplier) {
  // A length of 0 or less is a whole note, as in the foreground.
  std::uint64_t value = length > 0 ? static_cast<std::uint64_t>(length) : 1;
  std::uint64_t ticks = 128 / value;
  for (int d = 0; d < dots && value <= 128; ++d) {
    value *= 2;
    ticks += 128 / value;
  }
  const std::uint64_t beat = static_cast<std::uint64_t>(std::max(tempo, 1));
  ticks = std::max<std::uint64_t>((36 * ticks + beat / 2) / beat, 1);
  if (multiplier > 0) ticks *= static_cast<std::uint64_t>(multiplier);
  return ticks;
}

}  // namespace tarvik
