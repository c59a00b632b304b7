#include "platform/audio/midi_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

namespace tarvik {
namespace {

constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kProgramChange = 0xC0;
// Written out once this much has gathered.
constexpr std::size_t kFlushBytes = 65536;
// A delta time is at most four bytes of seven bits.
constexpr std::int64_t kLongestDelta = 0x0FFFFFFF;

void appendBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A variable-length quantity: seven bits a byte, the highest first, every
// byte but the last with its top bit set.
void appendVariable(std::string& out, std::uint32_t value) {
  char bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && n < 4);
  while (n > 1) out += static_cast<char>(bytes[--n] | 0x80);
  out += bytes[0];
}

}  // namespace

int midiKeyForDivisor(std::uint16_t divisor) {
  if (divisor == 0) return 0;
  const double hz = static_cast<double>(kPitClocksPerSecond.count()) / divisor;
  const long key = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
  return static_cast<int>(std::clamp<long>(key, 0, 127));
}

std::vector<SpeakerNote> speakerNotes(const std::vector<ToneChange>& changes, PitClocks end) {
  std::vector<SpeakerNote> notes;
  std::uint16_t sounding = 0;
  PitClocks since{0};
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

MidiFileAudio::MidiFileAudio(std::unique_ptr<FileReplacement> file)
    : path_(file != nullptr ? file->path() : std::string()), out_(std::move(file)) {
  begin();
}

MidiFileAudio::MidiFileAudio(std::string path)
    : path_(std::move(path)), own_files_(std::make_unique<PosixFileSystem>()), out_(nullptr) {
  FileError error;
  out_ = ReplacementWriter(own_files_->startReplacement(path_, error));
  out_.error = error;
  keep_on_finish_ = true;
  begin();
}

MidiFileAudio::MidiFileAudio() : path_("(memory).mid"), out_(std::make_unique<MemoryReplacement>(path_)) { begin(); }

MidiFileAudio::~MidiFileAudio() {
  // Ended without finish(): what was played so far, as finish() would.
  if (!finished_) finish(last_when_);
}

std::int64_t MidiFileAudio::pulseAt(PitClocks when) {
  constexpr std::int64_t per_second = 1'000'000LL * kPulsesPerQuarter / kQuarterMicroseconds;
  return (when * per_second + kPitClocksPerSecond / 2) / kPitClocksPerSecond;
}

// The header, one track of format 0, and the track's first events: the
// tempo and the program. The track's length is filled in by finish().
void MidiFileAudio::begin() {
  if (out_.file() == nullptr) {
    fail();
    return;
  }
  pending_ = "MThd";
  appendBigEndian(pending_, 6, 4);
  appendBigEndian(pending_, 0, 2);
  appendBigEndian(pending_, 1, 2);
  appendBigEndian(pending_, kPulsesPerQuarter, 2);
  pending_ += "MTrk";
  appendBigEndian(pending_, 0, 4);
  track_start_ = static_cast<std::int64_t>(pending_.size());
  constexpr std::uint32_t us = kQuarterMicroseconds;
  event(0, {0xFF, 0x51, 0x03, static_cast<unsigned char>(us >> 16), static_cast<unsigned char>((us >> 8) & 0xFF),
            static_cast<unsigned char>(us & 0xFF)});
  event(0, {kProgramChange, static_cast<unsigned char>(kProgram)});
}

void MidiFileAudio::event(std::int64_t pulse, std::initializer_list<unsigned char> bytes) {
  appendVariable(pending_, static_cast<std::uint32_t>(std::clamp<std::int64_t>(pulse - track_pulse_, 0, kLongestDelta)));
  track_pulse_ = std::max(track_pulse_, pulse);
  for (unsigned char byte : bytes) pending_ += static_cast<char>(byte);
  if (pending_.size() >= kFlushBytes) flush();
}

void MidiFileAudio::flush() {
  if (!failed_ && !out_.write(pending_)) fail();
  pending_.clear();
}

// The note sounding since `since_` ends at `when`: it goes out, on and off.
void MidiFileAudio::closeNote(PitClocks when) {
  if (sounding_ == 0 || when <= since_) return;
  const auto key = static_cast<unsigned char>(midiKeyForDivisor(sounding_));
  // A note shorter than half a pulse still sounds for one.
  const std::int64_t on = std::max(pulseAt(since_), last_pulse_);
  const std::int64_t off = std::max(pulseAt(when), on + 1);
  event(on, {kNoteOn, key, static_cast<unsigned char>(kVelocity)});
  event(off, {kNoteOff, key, 0});
  last_pulse_ = off;
}

void MidiFileAudio::toneChanged(const ToneChange& change) {
  if (finished_ || failed_) return;
  last_when_ = std::max(last_when_, change.when);
  // The same divisor again is the speaker reprogrammed without a break.
  if (change.divisor == sounding_) return;
  closeNote(change.when);
  sounding_ = change.divisor;
  since_ = change.when;
}

void MidiFileAudio::finish(PitClocks when) {
  if (finished_) return;
  finished_ = true;
  if (failed_) return;
  const PitClocks end = std::max({when, last_when_, since_});
  closeNote(end);
  sounding_ = 0;
  // The file lasts as long as the timeline, silence at its end included.
  event(std::max(pulseAt(end), last_pulse_), {0xFF, 0x2F, 0x00});
  flush();
  if (failed_) return;
  std::string length;
  appendBigEndian(length, static_cast<std::uint32_t>(out_.position - track_start_), 4);
  if (!out_.writeAt(track_start_ - 4, length)) {
    fail();
    return;
  }
  if (keep_on_finish_ && out_.keep()) fail();
}

void MidiFileAudio::fail() {
  if (failed_) return;
  failed_ = true;
  const std::string reason = out_.reason();
  notice_ = "Error writing the MIDI file " + path_ + (reason.empty() ? "" : " (" + reason + ")") +
            ": no MIDI file written.";
  pending_.clear();
  out_.drop();
}

FileError MidiFileAudio::keep() {
  if (!finished_) finish(last_when_);
  if (failed_) return out_.error ? out_.error : FileError{FileError::Operation::Write, path_, EIO};
  return out_.keep();
}

std::string MidiFileAudio::takeNotice() { return std::exchange(notice_, {}); }

std::string MidiFileAudio::takeBytes() { return failed_ ? std::string() : out_.takeBytes(); }

}  // namespace tarvik
