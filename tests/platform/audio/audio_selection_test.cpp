/*
 * Checks how the text of an audio setting becomes a choice of back end, and how that choice
 * becomes an open output. The first test runs a table of values through parseAudioChoice; the
 * second hands parsed choices to openAudioOutput and looks at the concrete type that comes back.
 * Only silent and file outputs are opened, on a virtual clock.
 */
#include "platform/audio/audio_selection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/audio/audio_file.h"

namespace tarvik {
namespace {

TEST(AudioChoice, ReadsEveryValue) {
  struct Case {
    const char* value;
    AudioBackend backend;
    const char* path;
    bool virtual_clock;
    bool valid;
  };
  // Keywords and extensions match in any case, but a path keeps its own: "FILE:x.Wav" gives
  // "x.Wav".
  const Case cases[] = {
      {nullptr, AudioBackend::Auto, "", false, true},
      {"", AudioBackend::Auto, "", false, true},
      {"auto", AudioBackend::Auto, "", false, true},
      {" Auto ", AudioBackend::Auto, "", false, true},
      {"device", AudioBackend::Device, "", false, true},
      {"DEVICE", AudioBackend::Device, "", false, true},
      {"silent", AudioBackend::Silent, "", false, true},
      {"file:/tmp/out.wav", AudioBackend::File, "/tmp/out.wav", true, true},
      {"file:Songs/My Tune.FLAC", AudioBackend::File, "Songs/My Tune.FLAC", true, true},
      {"FILE:x.Wav", AudioBackend::File, "x.Wav", true, true},
      {"file:", AudioBackend::Auto, "", false, false},
      {"file:.wav", AudioBackend::Auto, ".wav", false, false},
      {"file:out.mp3", AudioBackend::Auto, "out.mp3", false, false},
      {"file:out.wav.txt", AudioBackend::Auto, "out.wav.txt", false, false},
      {"speaker", AudioBackend::Auto, "", false, false},
      {"sdl", AudioBackend::Auto, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    const AudioChoice choice = parseAudioChoice(c.value);
    EXPECT_EQ(choice.error.empty(), c.valid) << choice.error;
    if (!c.valid) {
      EXPECT_NE(choice.error.find("TARVIK_AUDIO"), std::string::npos);
      EXPECT_FALSE(choice.virtual_clock);
      // For a refused value the row's backend and path are not compared.
      continue;
    }
    EXPECT_EQ(choice.backend, c.backend);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.virtual_clock, c.virtual_clock);
  }
}

TEST(AudioChoice, OpensTheBackEndsWithoutADevice) {
  // Declared before the outputs, so it is destroyed after them.
  VirtualClock clock;
  auto silent = openAudioOutput(parseAudioChoice("silent"), clock);
  EXPECT_NE(dynamic_cast<SilentAudio*>(silent.get()), nullptr);
  EXPECT_EQ(silent->takeNotice(), "");

  // The process id keeps test runs at the same time off each other's file.
  const std::string path = testing::TempDir() + "tarvik-choice-" + std::to_string(getpid()) + ".wav";
  auto file = openAudioOutput(parseAudioChoice(("file:" + path).c_str()), clock);
  // Borrowed: `file` still owns the object.
  auto* file_audio = dynamic_cast<FileAudio*>(file.get());
  ASSERT_NE(file_audio, nullptr);
  EXPECT_TRUE(file_audio->writing());
  file->finish(PitClocks{0});
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarvik
