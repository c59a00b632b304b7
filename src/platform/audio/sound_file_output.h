#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/pc/audio_output.h"

namespace tarvik {

// The kinds of file the speaker's sound can be written as.
enum class SoundFormat { Wave, Flac, Midi };

// By the name's extension (.wav, .flac, .mid, any case); none for others.
std::optional<SoundFormat> soundFormatOfName(std::string_view path);

// A back end that writes what the speaker does into a sound file as it
// plays: into a replacement from the file service (streamed beside the
// target, put in place only when whole) or into memory.
class SoundFileOutput : public AudioOutput {
 public:
  // The file could not be written whole: nothing of it will be kept.
  virtual bool failed() const = 0;
  // After finish(): puts the file in place; the error when it could not be
  // (the old file is then as it was). A render whose run did not do its
  // job is never kept: dropping the output leaves nothing.
  virtual FileError keep() = 0;
  // After finish(), the whole file when writing into memory; empty when
  // writing to a path or after a failure.
  virtual std::string takeBytes() = 0;
};

// A replacement's bytes as libsndfile and the MIDI writer see them: the
// place writes go on, and the first error, which ends the file.
class ReplacementWriter {
 public:
  explicit ReplacementWriter(std::unique_ptr<FileReplacement> file) : file_(std::move(file)) {}

  FileReplacement* file() const { return file_.get(); }
  const std::string& path() const { return file_->path(); }
  // Appends at the write position (or writes at `offset`); false once
  // anything failed.
  bool write(std::string_view bytes);
  bool writeAt(std::int64_t offset, std::string_view bytes);
  std::int64_t position = 0;
  FileError error;
  // "No space left on device", or empty before any error.
  std::string reason() const;
  // Drops the file: nothing of it is ever put in place.
  void drop() { file_.reset(); }
  FileError keep();
  // The bytes of a file in memory; empty otherwise.
  std::string takeBytes();

 private:
  std::unique_ptr<FileReplacement> file_;
  bool kept_ = false;
};

}  // namespace tarvik
