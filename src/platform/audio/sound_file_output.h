#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/audio_output.h"

namespace tarvik {

// The kinds of file the speaker's sound can be written as.
enum class SoundFormat { Wave, Flac, Midi };

// By the name's extension (.wav, .flac, .mid, any case); none for others.
std::optional<SoundFormat> soundFormatOfName(std::string_view path);

// A back end that writes what the speaker does into a sound file, either
// straight to a path as it plays or into memory, for a caller that puts the
// bytes on the disk itself.
class SoundFileOutput : public AudioOutput {
 public:
  // The file could not be written whole (a path's file is then removed).
  virtual bool failed() const = 0;
  // After finish(), the whole file when writing into memory; empty when
  // writing to a path or after a failure.
  virtual std::string takeBytes() = 0;
};

}  // namespace tarvik
