/*
 * Builds Standard MIDI Files in memory from a few kinds of event. The event makers put a message's
 * raw bytes next to an absolute pulse; midiFile sorts them, turns the pulses into the distances a
 * file stores and wraps the result in chunks. Callers can therefore list notes in whatever order
 * is handy, as long as no pulse is negative.
 */
#pragma once

// Small Standard MIDI Files made in the tests, event by event.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

struct MidiEvent {
  std::int64_t pulse = 0;
  std::string bytes;
};

// The channel counts from 0, so channel 9 gives the status byte 0x99.
inline MidiEvent noteOn(std::int64_t pulse, int key, int channel = 0, int velocity = 100) {
  return {pulse, std::string{static_cast<char>(0x90 | channel), static_cast<char>(key), static_cast<char>(velocity)}};
}
inline MidiEvent noteOff(std::int64_t pulse, int key, int channel = 0) {
  return {pulse, std::string{static_cast<char>(0x80 | channel), static_cast<char>(key), 0}};
}
// The tempo takes three bytes, high one first: 500000 is 0x07A120 and becomes 07 A1 20.
inline MidiEvent tempo(std::int64_t pulse, int quarter_us) {
  return {pulse, std::string{'\xFF', 0x51, 0x03, static_cast<char>(quarter_us >> 16),
                             static_cast<char>((quarter_us >> 8) & 0xFF), static_cast<char>(quarter_us & 0xFF)}};
}
// The length is a single byte, which holds for names of up to 127 characters.
inline MidiEvent trackName(std::int64_t pulse, const std::string& name) {
  return {pulse, std::string{'\xFF', 0x03, static_cast<char>(name.size())} + name};
}
// A note from `on` to `off`.
inline std::vector<MidiEvent> note(std::int64_t on, std::int64_t off, int key, int channel = 0) {
  return {noteOn(on, key, channel), noteOff(off, key, channel)};
}

inline void bigEndian(std::string& out, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Seven bits go in a byte, high part first, with the top bit set on all but the last: 480 becomes
// 83 60, and 0 a single 00.
inline void variableLength(std::string& out, std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  out += bytes;
}

// A file of the given type; each track's events are sorted by pulse
// (note-offs first at equal pulses) and closed by an end of track.
inline std::string midiFile(int format, int ppq, std::vector<std::vector<MidiEvent>> tracks) {
  std::string out = "MThd";
  bigEndian(out, 6, 4);
  bigEndian(out, static_cast<std::uint32_t>(format), 2);
  bigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
  bigEndian(out, static_cast<std::uint32_t>(ppq), 2);
  for (std::vector<MidiEvent>& events : tracks) {
    // With note-offs first, a key struck again at the pulse where it ends is not silenced by the
    // earlier note's end.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
      if (a.pulse != b.pulse) return a.pulse < b.pulse;
      const bool a_off = (static_cast<unsigned char>(a.bytes[0]) & 0xF0) == 0x80;
      const bool b_off = (static_cast<unsigned char>(b.bytes[0]) & 0xF0) == 0x80;
      return a_off && !b_off;
    });
    std::string body;
    std::int64_t at = 0;
    for (const MidiEvent& event : events) {
      variableLength(body, static_cast<std::uint32_t>(event.pulse - at));
      at = event.pulse;
      body += event.bytes;
    }
    body += std::string{0, '\xFF', 0x2F, 0};
    out += "MTrk";
    // The length counts the end of track as well, so it is written once the body is complete.
    bigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out += body;
  }
  return out;
}

inline std::vector<MidiEvent> joined(std::vector<std::vector<MidiEvent>> parts) {
  std::vector<MidiEvent> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace tarvik::test
