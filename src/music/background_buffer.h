#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvik {

// Music for the timer tick: up to 1023 four-byte entries, then a marker.
// An entry is the word on_ticks * 256 + off_ticks (little-endian: off ticks
// first), then the timer divisor word, unused when on_ticks is 0. Where the
// next entry would start, FF FF ends the music and FF 00 sends the player
// back to the first entry. A tick is 1/18.2 second.
struct BackgroundBuffer {
  static constexpr std::size_t kBytes = 4096;
  static constexpr std::size_t kEntryBytes = 4;
  static constexpr int kMaxEntries = 1023;
  static constexpr std::uint16_t kEndMarker = 0xFFFF;
  static constexpr std::uint16_t kGoBackMarker = 0x00FF;
  // Off ticks are at most this: an entry whose first byte is FF would read
  // as a marker.
  static constexpr std::uint64_t kMaxOffTicks = 254;
  static constexpr std::uint64_t kMaxOnTicks = 255;

  std::array<std::uint8_t, kBytes> bytes{};

  std::uint16_t word(std::size_t offset) const {
    if (offset + 1 >= kBytes) return kEndMarker;
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
  }
  void setWord(std::size_t offset, std::uint16_t value) {
    if (offset + 1 >= kBytes) return;
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
};

// Writes notes and rests into a BackgroundBuffer. A phase longer than a
// byte holds is split over several entries (a long tone into continuation
// entries without a gap, a long silence into pure rests), so no entry ever
// carries into the next byte or takes the form of a marker; what no longer
// fits into the 1023 entries is dropped.
class BackgroundWriter {
 public:
  explicit BackgroundWriter(BackgroundBuffer& buffer) : buffer_(buffer) {}

  // Back to the start of the buffer, nothing written.
  void reset();
  // A note of `ticks` in all, of which (8 - articulation) / 8 silent, at
  // the timer divisor (held within 1..65535). Dropped whole when its
  // entries do not all fit.
  void addNote(std::uint64_t ticks, int articulation, std::uint32_t divisor);
  // addRest: lengthens the last entry's silence, or becomes entries of its
  // own.
  void addRest(std::uint64_t ticks);
  // "R": the go-back marker at the write position.
  void addGoBack();
  // The end marker at the write position.
  void finish();

  int entryCount() const { return count_; }
  // Counts every change to the buffer: a note or rest that found the buffer
  // full leaves it as it was.
  std::uint64_t changes() const { return changes_; }
  std::size_t writePosition() const { return position_; }

 private:
  void writeEntry(std::uint64_t on_ticks, std::uint64_t off_ticks, std::uint16_t divisor);
  // Silence after the last entry written, in pure rest entries as needed.
  void extendSilence(std::uint64_t ticks);

  BackgroundBuffer& buffer_;
  std::size_t position_ = 0;
  int count_ = 0;
  std::uint64_t changes_ = 0;
  // Offset of the last entry written; -1: none by this string.
  std::ptrdiff_t last_ = -1;
};

// Timer ticks of a background note or rest: 36 ticks to a quarter note at
// tempo 1 (128 to a whole note, scaled), at least 1. The Conductor's tempo
// scale does not apply.
std::uint64_t BackgroundTicks(int length, int dots, int tempo, int multiplier);

}  // namespace tarvik
