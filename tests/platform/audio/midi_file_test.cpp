#include "platform/audio/midi_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "midi_read_back.h"
#include "platform/audio/audio_file.h"
#include "platform/audio/audio_selection.h"

namespace tarvik {
namespace {

constexpr PitClocks kMillisecond = kPitClocksPerSecond / 1000;

TEST(MidiKey, IsTheKeyNearestTheTonesFrequency) {
  struct Case {
    std::uint16_t divisor;
    int key;
  };
  const Case cases[] = {
      {2705, 69},   // 439.9 Hz: A 440
      {1137, 84},   // C of PLAY octave 4, 1046.6 Hz
      {676, 93},    // A of PLAY octave 4, 1760.4 Hz
      {18195, 36},  // C of PLAY octave 0, 65.4 Hz
      {65535, 14},  // the lowest tone, 18.2 Hz
      {1, 127},     // far above the keyboard: its top key
  };
  for (const Case& c : cases) EXPECT_EQ(midiKeyForDivisor(c.divisor), c.key) << c.divisor;
}

TEST(SpeakerNotes, ALegatoRunIsOneNoteAndSilenceIsNone) {
  // A 440 Hz, then the same divisor again with no break (legato), then a
  // rest, then a C that the end of the timeline cuts.
  const std::vector<ToneChange> changes = {{100, 2705}, {600, 2705}, {1100, 0}, {1500, 1137}};
  const std::vector<SpeakerNote> expected = {{69, 100, 1100}, {84, 1500, 2000}};
  EXPECT_EQ(speakerNotes(changes, 2000), expected);
  // A change of pitch without a break ends one note where the next begins.
  const std::vector<ToneChange> glide = {{0, 2705}, {300, 1137}, {700, 0}};
  EXPECT_EQ(speakerNotes(glide, 700), (std::vector<SpeakerNote>{{69, 0, 300}, {84, 300, 700}}));
}

// The file read back with the library holds the timeline's notes, each
// start and end within a millisecond, in one track of the fixed tempo,
// program and velocity, and lasts as long as the timeline.
TEST(MidiFileAudio, ReadsBackAsTheSpeakersTimeline) {
  std::vector<ToneChange> changes;
  PitClocks t = 0;
  // Odd lengths that fall between the pulses, down to 2 ms.
  const std::uint16_t divisors[] = {1137, 1137, 0, 2705, 676, 0, 18195, 1517};
  const PitClocks lengths[] = {517'321, 9'999, 2'381, 123'457, 2'401, 77'777, 1'190'001, 33'333};
  for (std::size_t i = 0; i < std::size(divisors); ++i) {
    changes.push_back({t, divisors[i]});
    t += lengths[i];
  }
  const PitClocks end = t + kPitClocksPerSecond;
  MidiFileAudio midi;
  for (const ToneChange& change : changes) midi.toneChanged(change);
  midi.finish(end);
  ASSERT_FALSE(midi.failed());
  const test::MidiReadBack back = test::readMidi(midi.takeBytes());
  ASSERT_TRUE(back.loaded);
  EXPECT_EQ(back.tracks, 1);
  EXPECT_EQ(back.tempo_us, 500'000);
  EXPECT_EQ(back.program, MidiFileAudio::kProgram);
  EXPECT_EQ(back.ppqn, MidiFileAudio::kPulsesPerQuarter);
  const std::vector<SpeakerNote> expected = speakerNotes(changes, end);
  ASSERT_EQ(back.notes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(back.notes[i].key, expected[i].key) << i;
    EXPECT_LE(std::llabs(back.notes[i].start - expected[i].start), kMillisecond) << i;
    EXPECT_LE(std::llabs(back.notes[i].end - expected[i].end), kMillisecond) << i;
  }
  for (int velocity : back.velocities) EXPECT_EQ(velocity, MidiFileAudio::kVelocity);
  EXPECT_LE(std::llabs(back.end - end), kMillisecond);
}

// Rendered into memory, a sound file holds the same bytes as one written
// to a path.
TEST(SoundCapture, GivesTheBytesAFileWouldHold) {
  const std::vector<ToneChange> changes = {{0, 1137}, {300'000, 0}, {400'000, 2705}};
  for (SoundFormat format : {SoundFormat::Wave, SoundFormat::Flac, SoundFormat::Midi}) {
    const char* extension = format == SoundFormat::Wave ? ".wav" : format == SoundFormat::Flac ? ".flac" : ".mid";
    const std::string path = testing::TempDir() + "tarvik-capture-" + std::to_string(::getpid()) + extension;
    std::string on_disk;
    {
      const std::unique_ptr<SoundFileOutput> file = openSoundFile(path);
      for (const ToneChange& change : changes) file->toneChanged(change);
      file->finish(900'000);
      ASSERT_FALSE(file->failed());
      FILE* in = std::fopen(path.c_str(), "rb");
      ASSERT_NE(in, nullptr);
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) on_disk.append(buffer, n);
      std::fclose(in);
      std::remove(path.c_str());
    }
    const std::unique_ptr<SoundFileOutput> capture = openSoundCapture(format);
    for (const ToneChange& change : changes) capture->toneChanged(change);
    capture->finish(900'000);
    ASSERT_FALSE(capture->failed());
    EXPECT_EQ(capture->takeBytes(), on_disk) << extension;
    EXPECT_FALSE(on_disk.empty());
  }
}

TEST(SoundFormatOfName, GoesByTheExtensionInAnyCase) {
  EXPECT_EQ(soundFormatOfName("a.wav"), SoundFormat::Wave);
  EXPECT_EQ(soundFormatOfName("SONGS.FLAC"), SoundFormat::Flac);
  EXPECT_EQ(soundFormatOfName("x/y.Mid"), SoundFormat::Midi);
  EXPECT_EQ(soundFormatOfName("song.mp3"), std::nullopt);
  EXPECT_EQ(soundFormatOfName(".mid"), std::nullopt);
}

}  // namespace
}  // namespace tarvik
