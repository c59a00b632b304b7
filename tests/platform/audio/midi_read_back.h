/*
 * Walks the events of a MIDI file held in memory and collects its header values, tempo, program
 * and notes in one struct. Note times are gathered in pulses first and turned into speaker clocks
 * after the walk, once the tempo is known. Data that does not load leaves the struct at its
 * defaults, with loaded false.
 */
#pragma once

// Reads a MIDI file back with the library that wrote it, for tests that
// compare it with the speaker's timeline.
#include <smf.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/midi_file.h"
#include "platform/pit_time.h"

namespace tarvik::test {

struct MidiReadBack {
  bool loaded = false;
  int tracks = 0;
  int ppqn = 0;
  int tempo_us = 0;
  int program = -1;
  std::vector<int> velocities;
  // Times in clocks of the speaker's timeline.
  std::vector<SpeakerNote> notes;
  PitClocks end{0};
};

inline PitClocks pitFromPulse(int pulse, int ppqn, int tempo_us) {
  return PitClocks{static_cast<std::int64_t>(static_cast<double>(pulse) * tempo_us / ppqn * kPitClocksPerSecond.count() / 1e6 + 0.5)};
}

inline MidiReadBack readMidi(const std::string& bytes) {
  MidiReadBack back;
  std::unique_ptr<smf_t, void (*)(smf_t*)> smf(smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size())),
                                               smf_delete);
  if (smf == nullptr) return back;
  back.loaded = true;
  back.tracks = smf->number_of_tracks;
  back.ppqn = smf->ppqn;
  // One key sounds at a time, as on the speaker; -1 matches no key, so a stray note-off is
  // ignored.
  int sounding = -1;
  int since = 0;
  std::vector<std::pair<int, int>> pulses;  // start, end per note
  std::vector<int> keys;
  int last = 0;
  for (smf_event_t* event = smf_get_next_event(smf.get()); event != nullptr; event = smf_get_next_event(smf.get())) {
    const unsigned char* b = event->midi_buffer;
    last = event->time_pulses;
    // The tempo is three bytes, high byte first: 07 A1 20 gives 500000.
    if (b[0] == 0xFF && event->midi_buffer_length >= 6 && b[1] == 0x51) back.tempo_us = (b[3] << 16) | (b[4] << 8) | b[5];
    if ((b[0] & 0xF0) == 0xC0) back.program = b[1];
    if ((b[0] & 0xF0) == 0x90 && b[2] > 0) {
      sounding = b[1];
      since = event->time_pulses;
      back.velocities.push_back(b[2]);
    } else if (((b[0] & 0xF0) == 0x80 || ((b[0] & 0xF0) == 0x90 && b[2] == 0)) && b[1] == sounding) {
      pulses.emplace_back(since, event->time_pulses);
      keys.push_back(sounding);
      sounding = -1;
    }
  }
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    back.notes.push_back({keys[i], pitFromPulse(pulses[i].first, back.ppqn, back.tempo_us),
                          pitFromPulse(pulses[i].second, back.ppqn, back.tempo_us)});
  }
  back.end = pitFromPulse(last, back.ppqn, back.tempo_us);
  return back;
}

}  // namespace tarvik::test
