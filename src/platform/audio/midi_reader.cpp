#include "platform/audio/midi_reader.h"

#include <smf.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <memory>

#include "platform/audio/smf_messages.h"

namespace tarvik {
namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr unsigned char kMeta = 0xFF;
constexpr unsigned char kTrackName = 0x03;
constexpr unsigned char kSetTempo = 0x51;
constexpr std::size_t kHeaderChunk = 14;
constexpr std::size_t kLongestName = 60;

// smf_delete takes the events out of their tracks one by one, each a
// search and a move through the track's array: the square of the events,
// hours for a large file. The events, which nothing else refers to by
// then, are freed here first, so that it finds the tracks empty.
struct SmfDeleter {
  void operator()(smf_t* smf) const {
    for (int number = 1; number <= smf->number_of_tracks; ++number) {
      smf_track_t* track = smf_get_track_by_number(smf, number);
      if (track == nullptr || track->events_array == nullptr) continue;
      for (guint i = 0; i < track->events_array->len; ++i) {
        auto* event = static_cast<smf_event_t*>(g_ptr_array_index(track->events_array, i));
        if (event == nullptr) continue;
        std::free(event->midi_buffer);
        std::free(event);
      }
      g_ptr_array_set_size(track->events_array, 0);
      track->number_of_events = 0;
    }
    smf_delete(smf);
  }
};

unsigned bigEndian(std::string_view bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

MidiReadResult refused(std::string_view reason) {
  MidiReadResult result;
  result.reason = reason;
  return result;
}

bool trackIsWhole(std::string_view data);

// The chunks libsmf would walk: only their headers, to refuse a file that
// would cost out of proportion before it is parsed (libsmf merges its
// tracks by looking at each of them for every event), and one cut short,
// which libsmf would take as far as it goes. -1 for a chunk that runs past
// the end of the file.
int countTrackChunks(std::string_view bytes) {
  int tracks = 0;
  std::size_t at = 8 + bigEndian(bytes, 4, 4);
  if (at > bytes.size()) return -1;
  while (at < bytes.size()) {
    if (at + 8 > bytes.size()) return -1;
    const bool track = bytes.substr(at, 4) == "MTrk";
    const std::size_t length = bigEndian(bytes, at + 4, 4);
    if (length > bytes.size() - at - 8) return -1;
    if (track) {
      if (!trackIsWhole(bytes.substr(at + 8, length))) return -1;
      if (++tracks > MidiFileReader::kMostMidiTracks) break;
    }
    at += 8 + length;
  }
  return tracks;
}

// A variable-length number of at most four bytes; false when it runs past
// the end.
bool readVariable(std::string_view data, std::size_t& at, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= data.size()) return false;
    const auto byte = static_cast<unsigned char>(data[at++]);
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Whether a track's events are whole and end with an end of track: libsmf
// asserts (and so aborts the program) on a track that runs out mid-event
// or without one.
bool trackIsWhole(std::string_view data) {
  std::size_t at = 0;
  unsigned running = 0;
  while (at < data.size()) {
    std::uint32_t delta = 0;
    if (!readVariable(data, at, delta) || at >= data.size()) return false;
    unsigned status = static_cast<unsigned char>(data[at]);
    if (status >= 0x80) {
      ++at;
    } else if (running == 0) {
      return false;
    } else {
      status = running;
    }
    if (status == kMeta) {
      if (at >= data.size()) return false;
      const auto type = static_cast<unsigned char>(data[at++]);
      std::uint32_t length = 0;
      if (!readVariable(data, at, length) || length > data.size() - at) return false;
      at += length;
      running = 0;
      if (type == 0x2F) return true;
    } else if (status == 0xF0 || status == 0xF7) {
      std::uint32_t length = 0;
      if (!readVariable(data, at, length) || length > data.size() - at) return false;
      at += length;
      running = 0;
    } else if (status >= 0xF0) {
      return false;
    } else {
      const std::size_t count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (count > data.size() - at) return false;
      for (std::size_t i = 0; i < count; ++i) {
        if ((static_cast<unsigned char>(data[at + i]) & 0x80) != 0) return false;
      }
      at += count;
      running = status;
    }
  }
  return false;
}

std::string trackName(smf_event_t* event) {
  std::unique_ptr<char, decltype(&std::free)> text(smf_event_extract_text(event), &std::free);
  if (text == nullptr) return {};
  std::string name;
  for (const char* c = text.get(); *c != '\0' && name.size() < kLongestName; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    name += byte < 32 || byte == 127 ? ' ' : static_cast<char>(byte);
  }
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  name.erase(0, first);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

MidiTrack readTrack(smf_track_t* track, std::vector<MidiTempo>& tempos) {
  MidiTrack out;
  // The keys held down, per channel and key, earliest first: a note-off
  // ends the earliest of its key.
  std::array<std::deque<std::size_t>, 16 * 128> held;
  std::int64_t last = 0;
  for (int number = 1; number <= track->number_of_events; ++number) {
    smf_event_t* event = smf_track_get_event_by_number(track, number);
    if (event == nullptr || event->midi_buffer == nullptr || event->midi_buffer_length < 1) continue;
    const unsigned char* b = event->midi_buffer;
    const int size = event->midi_buffer_length;
    const std::int64_t when = std::max(event->time_pulses, 0);
    last = std::max(last, when);
    if (b[0] == kMeta) {
      if (size >= 2 && b[1] == kTrackName && out.name.empty()) out.name = trackName(event);
      if (size >= 6 && b[1] == kSetTempo && b[2] == 3) {
        const int us = b[3] << 16 | b[4] << 8 | b[5];
        if (us > 0) tempos.push_back({when, us});
      }
      continue;
    }
    if (size < 3) continue;
    const int kind = b[0] & 0xF0;
    const int channel = b[0] & 0x0F;
    const int key = b[1] & 0x7F;
    std::deque<std::size_t>& open = held[static_cast<std::size_t>(channel * 128 + key)];
    if (kind == kNoteOn && b[2] > 0) {
      open.push_back(out.notes.size());
      out.notes.push_back({when, when, key, channel});
    } else if ((kind == kNoteOff || kind == kNoteOn) && !open.empty()) {
      out.notes[open.front()].off = when;
      open.pop_front();
    }
  }
  // A key never let go sounds to the end of its track.
  for (const std::deque<std::size_t>& open : held) {
    for (const std::size_t index : open) out.notes[index].off = last;
  }
  return out;
}

}  // namespace

MidiReadResult MidiFileReader::Read(std::string_view bytes) {
  if (bytes.size() > kLargestMidiFile) return refused(kMidiTooLarge);
  if (bytes.size() < kHeaderChunk || bytes.substr(0, 4) != "MThd" || bigEndian(bytes, 4, 4) < 6) {
    return refused(kNotReadableMidi);
  }
  const unsigned format = bigEndian(bytes, 8, 2);
  const unsigned division = bigEndian(bytes, 12, 2);
  if (format == 2) return refused("This MIDI file holds separate pieces (type 2); Tarvik reads types 0 and 1.");
  if (format > 2) return refused(kNotReadableMidi);
  if ((division & 0x8000) != 0 || division == 0) {
    return refused("This MIDI file counts time in frames; Tarvik reads files that count in beats.");
  }
  const int tracks = countTrackChunks(bytes);
  if (tracks > kMostMidiTracks) return refused("This MIDI file has too many tracks to import.");
  // A header that promises no tracks is no music (and libsmf loses memory
  // over it).
  const int promised = static_cast<int>(bigEndian(bytes, 10, 2));
  if (tracks < 0 || promised == 0 || tracks < promised) return refused(kNotReadableMidi);

  routeSmfMessages();
  const std::unique_ptr<smf_t, SmfDeleter> smf(smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size())));
  if (smf == nullptr || smf->ppqn <= 0) return refused(kNotReadableMidi);

  MidiReadResult result;
  result.read = true;
  result.events.format = smf->format;
  result.events.pulses_per_quarter = smf->ppqn;
  for (int number = 1; number <= smf->number_of_tracks; ++number) {
    smf_track_t* track = smf_get_track_by_number(smf.get(), number);
    if (track == nullptr) continue;
    result.events.tracks.push_back(readTrack(track, result.events.tempos));
  }
  std::stable_sort(result.events.tempos.begin(), result.events.tempos.end(),
                   [](const MidiTempo& a, const MidiTempo& b) { return a.pulse < b.pulse; });
  return result;
}

}  // namespace tarvik
