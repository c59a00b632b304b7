#include "platform/audio/audio_file.h"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

namespace tarvik {
namespace {

constexpr std::size_t kChunkSamples = 16384;

bool endsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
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

// The same for a file on the disk; false when it could not be rewritten.
bool makePlainPcm(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, kHeadBytes> head{};
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  bool ok = got >= 0;
  if (ok) {
    const auto size = static_cast<std::size_t>(got);
    const std::array<char, kHeadBytes> before = head;
    makePlainPcm(std::span<char>(head.data(), size));
    ok = before == head || ::pwrite(fd, head.data(), size, 0) == got;
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

struct FileAudio::File {
  SNDFILE* handle = nullptr;
  ~File() {
    if (handle != nullptr) sf_close(handle);
  }
};

// A growing file in memory, for libsndfile's virtual I/O: it seeks back to
// fill in the header's sizes on closing.
struct FileAudio::Memory {
  std::string bytes;
  sf_count_t position = 0;

  static Memory& of(void* user) { return *static_cast<Memory*>(user); }
  static sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).bytes.size()); }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    Memory& m = of(user);
    const sf_count_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? length(user) : 0;
    if (base + offset < 0) return -1;
    m.position = base + offset;
    return m.position;
  }
  static sf_count_t read(void* out, sf_count_t count, void* user) {
    Memory& m = of(user);
    const sf_count_t size = length(user);
    const sf_count_t n = std::clamp<sf_count_t>(size - m.position, 0, count);
    if (n > 0) std::memcpy(out, m.bytes.data() + m.position, static_cast<std::size_t>(n));
    m.position += n;
    return n;
  }
  static sf_count_t write(const void* in, sf_count_t count, void* user) {
    Memory& m = of(user);
    const auto end = static_cast<std::size_t>(m.position + count);
    if (end > m.bytes.size()) m.bytes.resize(end);
    std::memcpy(m.bytes.data() + m.position, in, static_cast<std::size_t>(count));
    m.position += count;
    return count;
  }
  static sf_count_t tell(void* user) { return of(user).position; }
};

FileAudio::FileAudio(std::string path, int sample_rate) : path_(std::move(path)), wave_(sample_rate) {
  open(endsWithNoCase(path_, ".flac"), sample_rate);
}

FileAudio::FileAudio(SoundFormat format, int sample_rate)
    : path_(format == SoundFormat::Flac ? "(memory).flac" : "(memory).wav"),
      wave_(sample_rate),
      memory_(std::make_unique<Memory>()) {
  open(format == SoundFormat::Flac, sample_rate);
}

void FileAudio::open(bool flac, int sample_rate) {
  flac_ = flac;
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = 1;
  // A WAV's sizes are 32 bits: past 4 GiB only RF64 holds them. Written as
  // RF64 throughout, the file is turned into a plain WAV on closing when it
  // stayed below the limit.
  info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64) | SF_FORMAT_PCM_16;
  SNDFILE* handle = nullptr;
  if (memory_ != nullptr) {
    static SF_VIRTUAL_IO io = {&Memory::length, &Memory::seek, &Memory::read, &Memory::write, &Memory::tell};
    handle = sf_open_virtual(&io, SFM_WRITE, &info, memory_.get());
  } else {
    handle = sf_open(path_.c_str(), SFM_WRITE, &info);
  }
  if (handle == nullptr) {
    notice_ = "Cannot write the sound file " + path_ + " (" + sf_strerror(nullptr) + "): playing silently.";
    failed_ = true;
    return;
  }
  if (!flac) sf_command(handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  // The speaker's square waves pack hardly smaller at the higher levels
  // (a few tenths of a percent), which take most of a render's time.
  double fastest_level = 0.0;
  if (flac) sf_command(handle, SFC_SET_COMPRESSION_LEVEL, &fastest_level, sizeof fastest_level);
  file_ = std::make_unique<File>();
  file_->handle = handle;
  chunk_.reserve(kChunkSamples);
}

FileAudio::~FileAudio() {
  // Ended without finish(): keep what was played so far.
  if (file_ != nullptr) finish(last_when_);
}

void FileAudio::toneChanged(const ToneChange& change) {
  if (file_ == nullptr) return;
  last_when_ = std::max(last_when_, change.when);
  // Changes come in time order: everything before this one is settled.
  renderTo(wave_.renderableEnd(change.when));
  wave_.change(change.when, change.divisor);
}

void FileAudio::finish(PitClocks when) {
  if (file_ == nullptr) return;
  when = std::max(when, last_when_);
  wave_.change(when, 0);
  renderTo(SquareWave::sampleIndex(when, wave_.sampleRate()));
  if (file_ != nullptr && !chunk_.empty()) writeChunk();
  if (file_ != nullptr && sf_close(std::exchange(file_->handle, nullptr)) != 0) fail("closing");
  if (file_ != nullptr && !flac_) {
    if (memory_ != nullptr) {
      makePlainPcm(std::span<char>(memory_->bytes.data(), std::min(memory_->bytes.size(), kHeadBytes)));
    } else if (!makePlainPcm(path_)) {
      fail("closing");
    }
  }
  file_.reset();
}

std::string FileAudio::takeNotice() { return std::exchange(notice_, {}); }

std::string FileAudio::takeBytes() {
  if (memory_ == nullptr || failed_ || file_ != nullptr) return {};
  return std::exchange(memory_->bytes, {});
}

void FileAudio::writeChunk() {
  const auto count = static_cast<sf_count_t>(chunk_.size());
  if (sf_write_short(file_->handle, chunk_.data(), count) != count) fail("writing");
  chunk_.clear();
}

void FileAudio::renderTo(std::int64_t end) {
  while (file_ != nullptr && wave_.position() < end) {
    const std::size_t room = kChunkSamples - chunk_.size();
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - wave_.position(), static_cast<std::int64_t>(room)));
    const std::size_t at = chunk_.size();
    chunk_.resize(at + n);
    wave_.render(std::span<std::int16_t>(chunk_.data() + at, n));
    if (chunk_.size() == kChunkSamples) writeChunk();
  }
}

void FileAudio::fail(const std::string& what) {
  const std::string reason = file_ != nullptr && file_->handle != nullptr ? sf_strerror(file_->handle) : "";
  notice_ = "Error " + what + " the sound file " + path_ + (reason.empty() ? "" : " (" + reason + ")") +
            ": it is removed, the rest plays silently.";
  failed_ = true;
  file_.reset();
  // Closed, a cut-off file would have a header that matches what it holds
  // and pass for the whole render.
  if (memory_ == nullptr) ::unlink(path_.c_str());
}

}  // namespace tarvik
