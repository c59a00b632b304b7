#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_file_output.h"
#include "platform/audio/square_wave.h"
#include "platform/file_system.h"

struct sf_private_tag;

namespace tarvik {

// Renders everything the speaker does into a WAV or FLAC file, 16-bit
// mono; a WAV is a plain PCM RIFF/WAVE, or RF64 once it grows past 4 GiB.
// The samples go out a chunk at a time as the changes come, so an hour of
// music never sits in memory, and the same run gives the same bytes every
// time, whether into a file or into memory.
class FileAudio final : public SoundFileOutput {
 public:
  static constexpr int kSampleRate = 48000;

  // Into the file service's replacement for its path (WAV or FLAC by the
  // name's extension); keep() puts it in place after finish().
  FileAudio(std::unique_ptr<FileReplacement> file, SoundFormat format, int sample_rate = kSampleRate);
  // To `path` through the program's file service, put in place by
  // finish() (or on destruction) when whole.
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

  bool writing() const { return handle_ != nullptr; }
  // The file could not be opened or written whole.
  bool failed() const override { return failed_; }
  FileError keep() override;
  std::string takeBytes() override;

 private:
  struct Io;
  void open(bool flac, int sample_rate);
  void writeChunk();
  void renderTo(std::int64_t end);
  void fail(const std::string& what);
  void close();

  std::string path_;
  SquareWave wave_;
  std::unique_ptr<PosixFileSystem> own_files_;
  ReplacementWriter out_;
  bool keep_on_finish_ = false;
  sf_private_tag* handle_ = nullptr;
  std::vector<std::int16_t> chunk_;
  PitClocks last_when_{0};
  std::string notice_;
  bool flac_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace tarvik
