#include "platform/audio_file.h"

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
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

}  // namespace

struct FileAudio::File {
  SNDFILE* handle = nullptr;
  ~File() {
    if (handle != nullptr) sf_close(handle);
  }
};

FileAudio::FileAudio(std::string path, int sample_rate) : path_(std::move(path)), wave_(sample_rate) {
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = 1;
  // A WAV's sizes are 32 bits: past 4 GiB only RF64 holds them. Written as
  // RF64 throughout, the file is turned into a plain WAV on closing when it
  // stayed below the limit.
  const bool flac = endsWithNoCase(path_, ".flac");
  info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64) | SF_FORMAT_PCM_16;
  SNDFILE* handle = sf_open(path_.c_str(), SFM_WRITE, &info);
  if (handle == nullptr) {
    notice_ = "Cannot write the sound file " + path_ + " (" + sf_strerror(nullptr) + "): playing silently.";
    failed_ = true;
    return;
  }
  if (!flac) sf_command(handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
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
  if (file_ != nullptr && !chunk_.empty()) {
    const auto n = static_cast<sf_count_t>(chunk_.size());
    if (sf_write_short(file_->handle, chunk_.data(), n) != n) fail("writing");
    chunk_.clear();
  }
  if (file_ != nullptr && sf_close(std::exchange(file_->handle, nullptr)) != 0) fail("closing");
  file_.reset();
}

std::string FileAudio::takeNotice() { return std::exchange(notice_, {}); }

void FileAudio::renderTo(std::int64_t end) {
  while (file_ != nullptr && wave_.position() < end) {
    const std::size_t room = kChunkSamples - chunk_.size();
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - wave_.position(), static_cast<std::int64_t>(room)));
    const std::size_t at = chunk_.size();
    chunk_.resize(at + n);
    wave_.render(std::span<std::int16_t>(chunk_.data() + at, n));
    if (chunk_.size() == kChunkSamples) {
      const auto count = static_cast<sf_count_t>(chunk_.size());
      if (sf_write_short(file_->handle, chunk_.data(), count) != count) fail("writing");
      chunk_.clear();
    }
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
  ::unlink(path_.c_str());
}

}  // namespace tarvik
