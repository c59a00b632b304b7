#include "platform/audio/midi_file.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "midi_read_back.h"
#include "platform/audio/audio_file.h"
#include "platform/audio/audio_selection.h"
#include "platform/audio/smf_messages.h"
#include "support/temp_directory.h"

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
  const std::vector<ToneChange> changes = {{PitClocks{100}, 2705}, {PitClocks{600}, 2705}, {PitClocks{1100}, 0}, {PitClocks{1500}, 1137}};
  const std::vector<SpeakerNote> expected = {{69, PitClocks{100}, PitClocks{1100}}, {84, PitClocks{1500}, PitClocks{2000}}};
  EXPECT_EQ(speakerNotes(changes, PitClocks{2000}), expected);
  // A change of pitch without a break ends one note where the next begins.
  const std::vector<ToneChange> glide = {{PitClocks{0}, 2705}, {PitClocks{300}, 1137}, {PitClocks{700}, 0}};
  EXPECT_EQ(speakerNotes(glide, PitClocks{700}), (std::vector<SpeakerNote>{{69, PitClocks{0}, PitClocks{300}}, {84, PitClocks{300}, PitClocks{700}}}));
}

// The file read back with the library holds the timeline's notes, each
// start and end within a millisecond, in one track of the fixed tempo,
// program and velocity, and lasts as long as the timeline.
TEST(MidiFileAudio, ReadsBackAsTheSpeakersTimeline) {
  std::vector<ToneChange> changes;
  PitClocks t{0};
  // Odd lengths that fall between the pulses, down to 2 ms.
  const std::uint16_t divisors[] = {1137, 1137, 0, 2705, 676, 0, 18195, 1517};
  const std::int64_t lengths[] = {517'321, 9'999, 2'381, 123'457, 2'401, 77'777, 1'190'001, 33'333};
  for (std::size_t i = 0; i < std::size(divisors); ++i) {
    changes.push_back({t, divisors[i]});
    t += PitClocks{lengths[i]};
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
    EXPECT_LE(std::chrono::abs(back.notes[i].start - expected[i].start), kMillisecond) << i;
    EXPECT_LE(std::chrono::abs(back.notes[i].end - expected[i].end), kMillisecond) << i;
  }
  for (int velocity : back.velocities) EXPECT_EQ(velocity, MidiFileAudio::kVelocity);
  EXPECT_LE(std::chrono::abs(back.end - end), kMillisecond);
}

// Rendered into memory, a sound file holds the same bytes as one written
// to a path.
TEST(SoundCapture, GivesTheBytesAFileWouldHold) {
  const std::vector<ToneChange> changes = {{PitClocks{0}, 1137}, {PitClocks{300'000}, 0}, {PitClocks{400'000}, 2705}};
  for (SoundFormat format : {SoundFormat::Wave, SoundFormat::Flac, SoundFormat::Midi}) {
    const char* extension = format == SoundFormat::Wave ? ".wav" : format == SoundFormat::Flac ? ".flac" : ".mid";
    const std::string path = testing::TempDir() + "tarvik-capture-" + std::to_string(::getpid()) + extension;
    std::string on_disk;
    {
      const std::unique_ptr<SoundFileOutput> file = openSoundFile(path);
      for (const ToneChange& change : changes) file->toneChanged(change);
      file->finish(PitClocks{900'000});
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
    capture->finish(PitClocks{900'000});
    ASSERT_FALSE(capture->failed());
    EXPECT_EQ(capture->takeBytes(), on_disk) << extension;
    EXPECT_FALSE(on_disk.empty());
  }
}

// A disk that fills part of the way: writes beyond `room` bytes fail as
// ENOSPC would.
class FillingReplacement final : public FileReplacement {
 public:
  FillingReplacement(std::string path, std::int64_t room) : path_(std::move(path)), room_(room) {}
  const std::string& path() const override { return path_; }
  FileError writeAt(std::int64_t offset, std::string_view bytes) override {
    if (offset + static_cast<std::int64_t>(bytes.size()) > room_) return {FileError::Operation::Write, path_, ENOSPC};
    return memory_.writeAt(offset, bytes);
  }
  std::int64_t readAt(std::int64_t offset, char* into, std::size_t count) override {
    return memory_.readAt(offset, into, count);
  }
  std::int64_t size() const override { return memory_.size(); }
  FileError commit() override {
    ++*commits_;
    return {};
  }
  void countCommitsIn(int& commits) { commits_ = &commits; }

 private:
  std::string path_;
  std::int64_t room_;
  MemoryReplacement memory_;
  int unused_ = 0;
  int* commits_ = &unused_;
};

// A render that does not fit says so once, naming the file the user gave
// and why, and is never put in place; one that fits is, once kept.
TEST(SoundFileOutput, AFileThatDoesNotFitNamesItselfAndIsNotKept) {
  for (const char* name : {"SONGS.MID", "SONGS.WAV", "SONGS.FLAC"}) {
    for (const std::int64_t room : {std::int64_t{100}, std::int64_t{1} << 30}) {
      auto file = std::make_unique<FillingReplacement>(name, room);
      int commits = 0;
      file->countCommitsIn(commits);
      const std::unique_ptr<SoundFileOutput> out = openSoundFile(std::move(file));
      // Ten seconds of notes: far more than 100 bytes in every format.
      for (int i = 0; i < 200; ++i) {
        out->toneChanged({i * kPitClocksPerSecond / 20, static_cast<std::uint16_t>(i % 2 == 0 ? 1137 : 0)});
      }
      out->finish(10 * kPitClocksPerSecond);
      const FileError kept = out->keep();
      if (room > 100) {
        EXPECT_FALSE(out->failed()) << name;
        EXPECT_FALSE(kept) << name;
        EXPECT_EQ(commits, 1) << name;
        continue;
      }
      EXPECT_TRUE(out->failed()) << name;
      EXPECT_TRUE(kept) << name;
      EXPECT_EQ(commits, 0) << name;
      const std::string notice = out->takeNotice();
      EXPECT_NE(notice.find(name), std::string::npos) << notice;
      EXPECT_NE(notice.find("No space left on device"), std::string::npos) << notice;
      EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
      EXPECT_EQ(out->takeNotice(), "") << name;
    }
  }
}

// The library's complaints (it reports in GLib's log under its own
// domain, as it does when a file is broken) reach the log, not standard
// error. Sent straight in the library's name: its own failing calls leak
// what they allocated, which the sanitizer build would report.
TEST(SmfMessages, GoToTheLogNotToStandardError) {
  test::TempDirectory dir;
  const std::string log = dir.path() + "/midi.log";
  sendSmfMessagesToLog([log] { return log; });
  testing::internal::CaptureStderr();
  g_log("libsmf", G_LOG_LEVEL_CRITICAL, "smf_load: %s", "the file is broken");
  g_log("libsmf", G_LOG_LEVEL_WARNING, "a second one");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "");
  EXPECT_EQ(dir.read("midi.log"), "libsmf critical: smf_load: the file is broken\nlibsmf warning: a second one\n");
  EXPECT_EQ(takeLastSmfMessage(), "a second one");
  EXPECT_EQ(takeLastSmfMessage(), "");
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
