#include "platform/audio/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#include "platform/ascii.h"

namespace tarvik {
namespace {

constexpr std::size_t kChunkSamples = 16384;

bool endsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return ascii::lower(a) == ascii::lower(b); });
}

std::uint32_t readLe(const char* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

void writeLe(char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i, value >>= 8) at[i] = static_cast<char>(value & 0xFF);
}

// The start of a file, enough to hold every chunk before the samples.
constexpr std::size_t kHeadBytes = 512;
constexpr std::uint32_t kExtensibleTag = 0xFFFE;
constexpr std::uint32_t kPcmTag = 1;
constexpr std::uint32_t kExtensibleFormatBytes = 40;
constexpr std::uint32_t kPcmFormatBytes = 16;
constexpr std::size_t kChunkHeaderBytes = 8;

// An RF64 file turned into a WAV on closing keeps the extensible kind of
// format chunk, which some players refuse. 16-bit mono PCM needs none of
// it: the chunk becomes a plain PCM one, and its last bytes a JUNK chunk,
// so nothing after it moves. `head` is the start of the file; anything
// else (an RF64 that stayed one) is left alone.
void makePlainPcm(std::span<char> head) {
  if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
    return;
  }
  std::size_t at = 12;
  while (at + kChunkHeaderBytes <= head.size()) {
    char* chunk = head.data() + at;
    const std::uint32_t size = readLe(chunk + 4, 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      char* format = chunk + kChunkHeaderBytes;
      // The sub-format's GUID begins with the plain tag it stands for.
      const bool extensible_pcm = size == kExtensibleFormatBytes && at + kChunkHeaderBytes + size <= head.size() &&
                                  readLe(format, 2) == kExtensibleTag && readLe(format + 24, 2) == kPcmTag;
      if (!extensible_pcm) return;
      writeLe(chunk + 4, kPcmFormatBytes, 4);
      writeLe(format, kPcmTag, 2);
      char* junk = format + kPcmFormatBytes;
      std::memcpy(junk, "JUNK", 4);
      writeLe(junk + 4, kExtensibleFormatBytes - kPcmFormatBytes - kChunkHeaderBytes, 4);
      std::memset(junk + kChunkHeaderBytes, 0, kExtensibleFormatBytes - kPcmFormatBytes - kChunkHeaderBytes);
      return;
    }
    at += kChunkHeaderBytes + size + (size & 1);
  }
}

}  // namespace

// libsndfile's virtual I/O over the replacement: it seeks back to fill in
// the header's sizes on closing.
struct FileAudio::Io {
  static ReplacementWriter& of(void* user) { return *static_cast<ReplacementWriter*>(user); }
  static sf_count_t length(void* user) {
    FileReplacement* file = of(user).file();
    return file != nullptr ? file->size() : 0;
  }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    ReplacementWriter& w = of(user);
    const sf_count_t base = whence == SEEK_CUR ? w.position : whence == SEEK_END ? length(user) : 0;
    if (base + offset < 0) return -1;
    w.position = base + offset;
    return w.position;
  }
  static sf_count_t read(void* out, sf_count_t count, void* user) {
    ReplacementWriter& w = of(user);
    if (w.file() == nullptr || count <= 0) return 0;
    const std::int64_t n = w.file()->readAt(w.position, static_cast<char*>(out), static_cast<std::size_t>(count));
    if (n <= 0) return 0;
    w.position += n;
    return n;
  }
  static sf_count_t write(const void* in, sf_count_t count, void* user) {
    ReplacementWriter& w = of(user);
    if (!w.write(std::string_view(static_cast<const char*>(in), static_cast<std::size_t>(count)))) return 0;
    return count;
  }
  static sf_count_t tell(void* user) { return of(user).position; }
};

FileAudio::FileAudio(std::unique_ptr<FileReplacement> file, SoundFormat format, int sample_rate)
    : path_(file != nullptr ? file->path() : std::string()), wave_(sample_rate), out_(std::move(file)) {
  open(format == SoundFormat::Flac, sample_rate);
}

FileAudio::FileAudio(std::string path, int sample_rate)
    : path_(std::move(path)), wave_(sample_rate), own_files_(std::make_unique<PosixFileSystem>()), out_(nullptr) {
  FileError error;
  out_ = ReplacementWriter(own_files_->startReplacement(path_, error));
  out_.error = error;
  keep_on_finish_ = true;
  open(endsWithNoCase(path_, ".flac"), sample_rate);
}

FileAudio::FileAudio(SoundFormat format, int sample_rate)
    : path_(format == SoundFormat::Flac ? "(memory).flac" : "(memory).wav"),
      wave_(sample_rate),
      out_(std::make_unique<MemoryReplacement>(path_)) {
  open(format == SoundFormat::Flac, sample_rate);
}

void FileAudio::open(bool flac, int sample_rate) {
  flac_ = flac;
  if (out_.file() == nullptr) {
    const std::string reason = out_.error ? out_.reason() : "not opened";
    notice_ = "Cannot write the sound file " + path_ + " (" + reason + "): playing silently.";
    failed_ = true;
    return;
  }
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = 1;
  // A WAV's sizes are 32 bits: past 4 GiB only RF64 holds them. Written as
  // RF64 throughout, the file is turned into a plain WAV on closing when it
  // stayed below the limit.
  info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64) | SF_FORMAT_PCM_16;
  static SF_VIRTUAL_IO io = {&Io::length, &Io::seek, &Io::read, &Io::write, &Io::tell};
  SNDFILE* handle = sf_open_virtual(&io, SFM_WRITE, &info, &out_);
  if (handle == nullptr) {
    const std::string reason = out_.error ? out_.reason() : sf_strerror(nullptr);
    notice_ = "Cannot write the sound file " + path_ + " (" + reason + "): playing silently.";
    failed_ = true;
    out_.drop();
    return;
  }
  if (!flac) sf_command(handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  // The speaker's square waves pack hardly smaller at the higher levels
  // (a few tenths of a percent), which take most of a render's time.
  double fastest_level = 0.0;
  if (flac) sf_command(handle, SFC_SET_COMPRESSION_LEVEL, &fastest_level, sizeof fastest_level);
  handle_ = handle;
  chunk_.reserve(kChunkSamples);
}

FileAudio::~FileAudio() {
  // Ended without finish(): what was played so far, as finish() would.
  if (!finished_) finish(last_when_);
  close();
}

void FileAudio::close() {
  if (handle_ != nullptr) sf_close(std::exchange(handle_, nullptr));
}

void FileAudio::toneChanged(const ToneChange& change) {
  if (handle_ == nullptr) return;
  last_when_ = std::max(last_when_, change.when);
  // Changes come in time order: everything before this one is settled.
  renderTo(wave_.renderableEnd(change.when));
  wave_.change(change.when, change.divisor);
}

void FileAudio::finish(PitClocks when) {
  if (finished_) return;
  finished_ = true;
  if (handle_ == nullptr) return;
  when = std::max(when, last_when_);
  wave_.change(when, 0);
  renderTo(SquareWave::sampleIndex(when, wave_.sampleRate()));
  if (handle_ != nullptr && !chunk_.empty()) writeChunk();
  if (handle_ != nullptr && (sf_close(std::exchange(handle_, nullptr)) != 0 || out_.error)) fail("closing");
  if (!failed_ && !flac_) {
    std::array<char, kHeadBytes> head{};
    const std::int64_t got = out_.file()->readAt(0, head.data(), head.size());
    if (got < 0) {
      fail("closing");
    } else {
      const std::array<char, kHeadBytes> before = head;
      makePlainPcm(std::span<char>(head.data(), static_cast<std::size_t>(got)));
      if (before != head && !out_.writeAt(0, std::string_view(head.data(), static_cast<std::size_t>(got)))) {
        fail("closing");
      }
    }
  }
  if (!failed_ && keep_on_finish_) {
    if (FileError error = out_.keep()) fail("saving");
  }
}

FileError FileAudio::keep() {
  if (!finished_) finish(last_when_);
  if (failed_) return out_.error ? out_.error : FileError{FileError::Operation::Write, path_, EIO};
  return out_.keep();
}

std::string FileAudio::takeNotice() { return std::exchange(notice_, {}); }

std::string FileAudio::takeBytes() {
  if (failed_ || handle_ != nullptr) return {};
  return out_.takeBytes();
}

void FileAudio::writeChunk() {
  const auto count = static_cast<sf_count_t>(chunk_.size());
  if (sf_write_short(handle_, chunk_.data(), count) != count) fail("writing");
  chunk_.clear();
}

void FileAudio::renderTo(std::int64_t end) {
  while (handle_ != nullptr && wave_.position() < end) {
    const std::size_t room = kChunkSamples - chunk_.size();
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - wave_.position(), static_cast<std::int64_t>(room)));
    const std::size_t at = chunk_.size();
    chunk_.resize(at + n);
    wave_.render(std::span<std::int16_t>(chunk_.data() + at, n));
    if (chunk_.size() == kChunkSamples) writeChunk();
  }
}

void FileAudio::fail(const std::string& what) {
  if (failed_) return;
  std::string reason = out_.reason();
  if (reason.empty() && handle_ != nullptr) reason = sf_strerror(handle_);
  notice_ = "Error " + what + " the sound file " + path_ + (reason.empty() ? "" : " (" + reason + ")") +
            ": it is not saved, the rest plays silently.";
  failed_ = true;
  close();
  // A cut-off file would have a header that matches what it holds and
  // pass for the whole render: it never takes the old one's place.
  out_.drop();
}

}  // namespace tarvik
