#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_file_output.h"
#include "platform/audio/square_wave.h"

namespace tarvik {

// Renders everything the speaker does into a WAV or FLAC file (chosen by the
// name's extension), 16-bit mono; a WAV is a plain PCM RIFF/WAVE, or RF64
// once it grows past 4 GiB. Meant for the virtual clock: the file is
// written as the changes come, a chunk at a time, so an hour of music never
// sits in memory, and the same run gives the same bytes every time.
// Rendered into memory instead, the bytes are the same as a path's.
class FileAudio final : public SoundFileOutput {
 public:
  static constexpr int kSampleRate = 48000;

  explicit FileAudio(std::string path, int sample_rate = kSampleRate);
  // Into memory, as WAV or FLAC; takeBytes() gives the file after finish().
  explicit FileAudio(SoundFormat format, int sample_rate = kSampleRate);
  ~FileAudio() override;
  FileAudio(const FileAudio&) = delete;
  FileAudio& operator=(const FileAudio&) = delete;

  void toneChanged(const ToneChange& change) override;
  // Renders up to `when` (the file then holds exactly that long) and closes.
  void finish(PitClocks when) override;
  // Set when the file could not be opened or written: playing silently then.
  std::string takeNotice() override;

  bool writing() const { return file_ != nullptr; }
  // The file could not be opened, or was removed since it could not be
  // written whole.
  bool failed() const override { return failed_; }
  std::string takeBytes() override;

 private:
  struct File;
  struct Memory;
  void open(bool flac, int sample_rate);
  void writeChunk();
  void renderTo(std::int64_t end);
  void fail(const std::string& what);

  std::string path_;
  SquareWave wave_;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<File> file_;
  std::vector<std::int16_t> chunk_;
  PitClocks last_when_ = 0;
  std::string notice_;
  bool flac_ = false;
  bool failed_ = false;
};

}  // namespace tarvik
