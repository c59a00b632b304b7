/*
 * Plays scripted notes through the speaker into a sound file, then reads the file back and
 * measures pitch, start and length. Time comes from a virtual clock, so nothing really waits and
 * the same notes give the same bytes. Tone changes go in by order of time and finish() ends the
 * sound, after which the file can be read. Other tests cover files that cannot be written: playing
 * goes on silently, and the reason is fetched once with takeNotice().
 */
#include "platform/audio/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/pc/clock.h"
#include "platform/pc/speaker.h"
#include "tone_analysis.h"

namespace tarvik {
namespace {

std::string tempPath(const std::string& name) {
  // The process id keeps test processes running side by side out of each other's files.
  return testing::TempDir() + "tarvik-audio-" + std::to_string(getpid()) + "-" + name;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Note {
  std::uint32_t divisor;
  std::uint64_t on_periods;
  std::uint64_t off_periods;
};

// A few notes as the tone generator plays them: divisor, sounding periods,
// silent periods. The first is a quarter C of octave 4 at the default tempo.
const Note kNotes[] = {
    {1137, 457, 66},  // 436.6 ms at 1046.6 Hz, then 63.1 ms
    {1137, 523, 40},  // 499.7 ms, the whole quarter
    {4554, 120, 9},   // 261.3 Hz
    {568, 700, 300},  // 2095.1 Hz
    {18'210, 9, 2},   // 65.3 Hz
    {2272, 1, 100},   // a single period
};

PitClocks playNotes(AudioOutput& out) {
  VirtualClock clock;
  Speaker speaker(clock, out);
  // This tenth of a second of silence is why the first tone is expected at 100 ms.
  speaker.waitClocks(kPitClocksPerSecond / 10);
  for (const Note& n : kNotes) {
    speaker.programDivisor(n.divisor);
    // Bit 0 of the port is the timer's gate and bit 1 the speaker data; a tone needs both.
    // Clearing bit 1 alone, as below, silences it and leaves the gate open.
    speaker.writePort61(speaker.readPort61() | 0x03);
    speaker.waitTonePeriods(n.on_periods, n.divisor);
    speaker.writePort61(speaker.readPort61() & ~0x02);
    speaker.waitTonePeriods(n.off_periods, n.divisor);
  }
  // The closing silence brings no tone change, so finish() is given the end time and fills the
  // file up to it.
  out.finish(clock.now());
  return clock.now();
}

double ms(PitClocks clocks) { return 1000.0 * static_cast<double>(clocks.count()) / kPitClocksPerSecond.count(); }

TEST(FileAudio, TheFileHoldsExactlyTheTonesPlayed) {
  for (const char* ext : {".wav", ".flac"}) {
    SCOPED_TRACE(ext);
    const std::string path = tempPath(std::string("notes") + ext);
    FileAudio out(path);
    const PitClocks end = playNotes(out);
    EXPECT_EQ(out.takeNotice(), "");

    // finish() has completed the file, so it can be analysed while out still exists.
    const toneprint::Heard heard = toneprint::analyseFile(path);
    ASSERT_EQ(heard.error, "");
    EXPECT_EQ(heard.sample_rate, 48000);
    EXPECT_DOUBLE_EQ(heard.length_ms, 1000.0 * SquareWave::sampleIndex(end, 48000) / 48000);
    EXPECT_NEAR(20 * std::log10(heard.level), -12.0, 0.05);

    const std::vector<toneprint::Part> tones = heard.tones();
    ASSERT_EQ(tones.size(), std::size(kNotes));
    double start_ms = 100.0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
      const Note& n = kNotes[i];
      SCOPED_TRACE(testing::Message() << "note " << i);
      // 0.02 ms is just under one sample, which lasts 0.0208 ms at 48,000 a second.
      EXPECT_NEAR(tones[i].start_ms, start_ms, 0.02);
      EXPECT_NEAR(tones[i].duration_ms, ms(PitClocks{n.on_periods * n.divisor}), 0.02);
      // The last note is a single period, too short to measure a pitch from, so its start and
      // length alone are checked.
      if (n.on_periods >= 2) {
        EXPECT_NEAR(tones[i].pitch_hz, 1'190'000.0 / n.divisor, 0.01);
      }
      start_ms += ms(PitClocks{(n.on_periods + n.off_periods) * n.divisor});
    }
    // The silences between the tones, exactly as long as their periods.
    std::size_t note = 0;
    for (const toneprint::Part& p : heard.parts) {
      if (p.tone) continue;
      EXPECT_NEAR(p.duration_ms, ms(PitClocks{kNotes[note].off_periods * kNotes[note].divisor}), 0.02) << "rest " << note;
      ++note;
    }
    // Six notes have five rests between them; the silences before the first and after the last are
    // not among the parts.
    EXPECT_EQ(note, std::size(kNotes) - 1);
    std::remove(path.c_str());
  }
}

TEST(FileAudio, TheSameRunGivesTheSameBytes) {
  for (const char* ext : {".wav", ".flac"}) {
    SCOPED_TRACE(ext);
    const std::string first = tempPath(std::string("first") + ext);
    const std::string second = tempPath(std::string("second") + ext);
    {
      FileAudio out(first);
      playNotes(out);
    }
    {
      FileAudio out(second);
      playNotes(out);
    }
    const std::string a = readBytes(first);
    // Two missing files would both read as empty and compare equal; the size rules that out.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == readBytes(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
  }
}

TEST(FileAudio, ALegatoChangeOfNoteIsHeardAsTwoTones) {
  // The new divisor comes at a period's end, then in the middle of a high
  // half: the timer finishes that half first.
  for (const PitClocks into_period : {PitClocks{0}, PitClocks{200}}) {
    SCOPED_TRACE(into_period);
    const std::string path = tempPath("legato.wav");
    const PitClocks on{1190};
    const PitClocks change = on + PitClocks{1137} * 300 + into_period;
    const PitClocks off = change + PitClocks{1516} * 200;
    {
      FileAudio out(path);
      out.toneChanged({on, 1137});
      out.toneChanged({change, 1516});  // straight on, no silence
      out.toneChanged({off, 0});
      out.finish(2 * kPitClocksPerSecond);
    }
    const auto tones = toneprint::analyseFile(path).tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].pitch_hz, 1'190'000.0 / 1137, 0.01);
    EXPECT_NEAR(tones[1].pitch_hz, 1'190'000.0 / 1516, 0.01);
    // When the change falls inside a half wave, the first tone runs on to the end of that half, so
    // its length gets a tolerance of one period. What it gains the second tone loses, so their sum
    // is held to 0.02 ms.
    EXPECT_NEAR(tones[0].duration_ms, ms(change - on), ms(PitClocks{1137}));
    EXPECT_NEAR(tones[0].duration_ms + tones[1].duration_ms, ms(off - on), 0.02);
    std::remove(path.c_str());
  }
}

TEST(FileAudio, AFileThatCannotBeWrittenPlaysSilentlyAndSaysSoOnce) {
  FileAudio out("/nonexistent-folder/song.wav");
  EXPECT_FALSE(out.writing());
  out.toneChanged({PitClocks{0}, 1137});
  out.finish(kPitClocksPerSecond);
  const std::string notice = out.takeNotice();
  EXPECT_NE(notice.find("/nonexistent-folder/song.wav"), std::string::npos);
  EXPECT_NE(notice.find("playing silently"), std::string::npos);
  EXPECT_EQ(out.takeNotice(), "");
  EXPECT_TRUE(out.failed());
}

TEST(FileAudio, AShortWavIsAPlainRiffWaveWithItsSizes) {
  const std::string path = tempPath("plain.wav");
  {
    FileAudio out(path);
    playNotes(out);
  }
  const std::string bytes = readBytes(path);
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  std::uint32_t riff_size = 0;
  // The size is stored low byte first, so it is built from the fourth byte down. It does not count
  // the 8 bytes of the tag and the size field, hence the 8 added below.
  for (int i = 3; i >= 0; --i) riff_size = (riff_size << 8) | static_cast<unsigned char>(bytes[4 + i]);
  EXPECT_EQ(riff_size + 8u, bytes.size());
  // Plain PCM, not the extensible kind some players refuse.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::remove(path.c_str());
}

// Renders five seconds (about 480 KB) under a file size limit of 64 KB,
// which stands in for a full disk: 0 when the cut-off file is gone and the
// failure is told.
int renderPastAFileSizeLimit(const std::string& path) {
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Once it is ignored,
  // the write fails with an error instead, as it does on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit is lowered too, which an ordinary process cannot undo, so this has to run in a
  // process of its own.
  const rlimit limit{64 * 1024, 64 * 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  FileAudio out(path);
  out.toneChanged({PitClocks{0}, 1137});
  out.finish(5 * kPitClocksPerSecond);
  struct stat st {};
  const bool gone = stat(path.c_str(), &st) != 0;
  const std::string notice = out.takeNotice();
  const bool told = notice.find(path) != std::string::npos && notice.find("writing") != std::string::npos;
  return gone && told && out.failed() ? 0 : 1;
}

TEST(FileAudio, AFileThatCannotBeWrittenWholeIsRemoved) {
  const std::string path = tempPath("cut.wav");
  // The child alone has the limit.
  EXPECT_EXIT(std::_Exit(renderPastAFileSizeLimit(path)), testing::ExitedWithCode(0), "");
  // Clears up after a failure; when the test passes, the file is already gone.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarvik
