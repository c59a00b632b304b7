#include "platform/audio/midi_file.h"

#include <smf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/unique_fd.h"

namespace tarvik {
namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kProgramChange = 0xC0;

struct SmfDeleter {
  void operator()(smf_t* smf) const { smf_delete(smf); }
};
using SmfPointer = std::unique_ptr<smf_t, SmfDeleter>;

bool addEvent(smf_track_t* track, smf_event_t* event, std::int64_t pulse) {
  if (event == nullptr) return false;
  smf_track_add_event_pulses(track, event, static_cast<int>(pulse));
  return true;
}

bool addTempo(smf_track_t* track) {
  constexpr int us = MidiFileAudio::kQuarterMicroseconds;
  std::array<unsigned char, 6> tempo = {0xFF, 0x51, 0x03, static_cast<unsigned char>(us >> 16),
                                        static_cast<unsigned char>((us >> 8) & 0xFF),
                                        static_cast<unsigned char>(us & 0xFF)};
  return addEvent(track, smf_event_new_from_pointer(tempo.data(), static_cast<int>(tempo.size())), 0);
}

// libsmf saves only to a named file: an unnamed one in memory serves,
// so nothing is left on the disk whatever happens.
bool saveToMemory(smf_t* smf, std::string& bytes) {
  const UniqueFd fd(::memfd_create("tarvik-midi", MFD_CLOEXEC));
  if (!fd) return false;
  const std::string name = "/proc/self/fd/" + std::to_string(fd.get());
  if (smf_save(smf, name.c_str()) != 0) return false;
  const off_t size = ::lseek(fd.get(), 0, SEEK_END);
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return ::pread(fd.get(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(size);
}

}  // namespace

int midiKeyForDivisor(std::uint16_t divisor) {
  if (divisor == 0) return 0;
  const double hz = static_cast<double>(kPitClocksPerSecond) / divisor;
  const long key = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
  return static_cast<int>(std::clamp<long>(key, 0, 127));
}

std::vector<SpeakerNote> speakerNotes(const std::vector<ToneChange>& changes, PitClocks end) {
  std::vector<SpeakerNote> notes;
  std::uint16_t sounding = 0;
  PitClocks since = 0;
  auto close = [&](PitClocks when) {
    if (sounding != 0 && when > since) notes.push_back({midiKeyForDivisor(sounding), since, when});
  };
  for (const ToneChange& change : changes) {
    // The same divisor again is the speaker reprogrammed without a break.
    if (change.divisor == sounding) continue;
    close(change.when);
    sounding = change.divisor;
    since = change.when;
  }
  close(std::max(end, since));
  return notes;
}

MidiFileAudio::MidiFileAudio(std::string path) : path_(std::move(path)) {}

MidiFileAudio::MidiFileAudio() : path_("(memory).mid"), to_memory_(true) {}

MidiFileAudio::~MidiFileAudio() {
  // Ended without finish(): keep what was played so far.
  if (!finished_) finish(last_when_);
}

std::int64_t MidiFileAudio::pulseAt(PitClocks when) {
  constexpr std::int64_t per_second = 1'000'000LL * kPulsesPerQuarter / kQuarterMicroseconds;
  return (when * per_second + kPitClocksPerSecond / 2) / kPitClocksPerSecond;
}

void MidiFileAudio::toneChanged(const ToneChange& change) {
  if (finished_) return;
  last_when_ = std::max(last_when_, change.when);
  changes_.push_back(change);
}

void MidiFileAudio::finish(PitClocks when) {
  if (finished_) return;
  finished_ = true;
  if (!write(std::max(when, last_when_))) {
    failed_ = true;
    bytes_.clear();
    notice_ = "Error writing the MIDI file " + path_ + ": no MIDI file written.";
    if (!to_memory_) ::unlink(path_.c_str());
  }
  changes_.clear();
}

bool MidiFileAudio::write(PitClocks end) {
  const SmfPointer smf(smf_new());
  if (smf == nullptr || smf_set_ppqn(smf.get(), kPulsesPerQuarter) != 0) return false;
  smf_track_t* track = smf_track_new();
  if (track == nullptr) return false;
  smf_add_track(smf.get(), track);
  if (!addTempo(track) || !addEvent(track, smf_event_new_from_bytes(kProgramChange, kProgram, -1), 0)) return false;
  std::int64_t last_pulse = 0;
  for (const SpeakerNote& note : speakerNotes(changes_, end)) {
    // A note shorter than half a pulse still sounds for one.
    const std::int64_t on = std::max(pulseAt(note.start), last_pulse);
    const std::int64_t off = std::max(pulseAt(note.end), on + 1);
    if (!addEvent(track, smf_event_new_from_bytes(kNoteOn, note.key, kVelocity), on) ||
        !addEvent(track, smf_event_new_from_bytes(kNoteOff, note.key, 0), off)) {
      return false;
    }
    last_pulse = off;
  }
  // The file lasts as long as the timeline, silence at its end included.
  if (smf_track_add_eot_pulses(track, static_cast<int>(std::max(pulseAt(end), last_pulse))) != 0) return false;
  if (to_memory_) return saveToMemory(smf.get(), bytes_);
  return smf_save(smf.get(), path_.c_str()) == 0;
}

std::string MidiFileAudio::takeNotice() { return std::exchange(notice_, {}); }

std::string MidiFileAudio::takeBytes() { return std::exchange(bytes_, {}); }

}  // namespace tarvik
