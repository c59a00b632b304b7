/*
 * Passes a sound file's bytes on to its replacement and remembers the first error, after which
 * writes are refused and keep() returns that error instead of committing.
 */
#include "platform/audio/sound_file_output.h"

#include <cstring>
#include <utility>

namespace tarvik {

bool ReplacementWriter::write(std::string_view bytes) {
  if (!writeAt(position, bytes)) return false;
  // Moves only after a successful write; writeAt() alone leaves it, so patching earlier bytes does
  // not disturb appending.
  position += static_cast<std::int64_t>(bytes.size());
  return true;
}

bool ReplacementWriter::writeAt(std::int64_t offset, std::string_view bytes) {
  if (error || file_ == nullptr) return false;
  error = file_->writeAt(offset, bytes);
  return !error;
}

std::string ReplacementWriter::reason() const { return error ? std::strerror(error.error_number) : std::string(); }

FileError ReplacementWriter::keep() {
  // A dropped file without an earlier error still yields EBADF, never success.
  if (file_ == nullptr) return error ? error : FileError{FileError::Operation::Write, {}, EBADF};
  if (kept_) return {};
  if (error) return error;
  error = file_->commit();
  kept_ = !error;
  return error;
}

std::string ReplacementWriter::takeBytes() {
  auto* memory = dynamic_cast<MemoryReplacement*>(file_.get());
  if (memory == nullptr || error) return {};
  return std::exchange(memory->bytes(), {});
}

}  // namespace tarvik
