#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "midi_read_back.h"
#include "platform/audio/midi_file.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlF = 0x2106;
constexpr PitClocks kMillisecond = kPitClocksPerSecond / 1000;

// Background music that sounds through the wait and is cut by the next
// song, a legato run of one pitch chained to the next song, and rests.
constexpr const char* kSongs =
    "Bells\r\nMB T180 L8 O3 CEG>C<GEC\r\n"
    "Run|chained\r\nT150 ML L16 O4 CCCC MN D8 E8 J\r\n"
    "Last\r\nP8 L4 O2 F P4 G\r\n";

struct ExportMachine : TestMachine {
  ExportMachine() {
    writeFile("SONGS.SNG", kSongs);
    // The session's Conductor, which the export must follow.
    keys.then([this] {
      ConductorSettings& conductor = program->conductor();
      conductor.setTempoStep(6);
      conductor.pitchVoice = 1;
      conductor.waitIndex = 3;
    });
  }
  // File > Export, the range and format by their hot letters, the offered
  // name taken with Enter.
  ExportMachine& exportAs(char range, char format) {
    keys.key(kCtrlF).key(ScriptedKeys::keyWordFor('e'));
    keys.key(ScriptedKeys::keyWordFor(range)).key(ScriptedKeys::keyWordFor(format)).key(keys::kEnter);
    return *this;
  }
  int quit() {
    keys.key(keys::kEsc);
    const int code = run({"SONGS.SNG"});
    EXPECT_TRUE(keys.empty()) << "the program ended before the script did";
    return code;
  }
};

// Notes moved so that the first one starts at 0.
std::vector<SpeakerNote> fromFirst(std::vector<SpeakerNote> notes) {
  if (notes.empty()) return notes;
  const PitClocks first = notes.front().start;
  for (SpeakerNote& note : notes) {
    note.start -= first;
    note.end -= first;
  }
  return notes;
}

// F5 on the speaker, recorded: what every export of all songs must hold.
std::vector<SpeakerNote> playedByF5() {
  ExportMachine m;
  m.keys.key(keys::kF5);
  EXPECT_EQ(m.quit(), 0);
  return fromFirst(speakerNotes(m.audio.changes(), m.clock.now()));
}

TEST(SoundExport, AMidiFileHoldsTheNotesF5Plays) {
  const std::vector<SpeakerNote> expected = playedByF5();
  ASSERT_GE(expected.size(), 5u);
  ExportMachine m;
  m.exportAs('a', 'm');
  EXPECT_EQ(m.quit(), 0);
  ASSERT_TRUE(m.directory.exists("SONGS.MID")) << m.screen();
  const MidiReadBack back = readMidi(m.readFile("SONGS.MID"));
  ASSERT_TRUE(back.loaded);
  const std::vector<SpeakerNote> notes = fromFirst(back.notes);
  ASSERT_EQ(notes.size(), expected.size());
  // Background music keeps to the 18.2 Hz tick, whose phase differs
  // between two runs by up to a tick (a background note cut by the next
  // song is that much longer or shorter).
  const PitClocks tick = tickStart(1) + kMillisecond;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].key, expected[i].key) << i;
    EXPECT_LE(std::chrono::abs((notes[i].end - notes[i].start) - (expected[i].end - expected[i].start)), tick) << i;
    EXPECT_LE(std::chrono::abs(notes[i].start - expected[i].start), tick) << i;
  }
  // Exporting plays nothing on the session's own speaker.
  EXPECT_TRUE(speakerNotes(m.audio.changes(), m.clock.now()).empty());
}

// The WAV of the same run lasts as long as the MIDI file: the songs, the
// waits and the background music through the last wait.
TEST(SoundExport, AWaveFileLastsAsLongAsTheRun) {
  ExportMachine m;
  m.exportAs('a', 'w').exportAs('a', 'm');
  EXPECT_EQ(m.quit(), 0);
  const std::string path = m.directory.path() + "/SONGS.WAV";
  const std::string wave = m.readFile("SONGS.WAV");
  ASSERT_GE(wave.size(), 12u) << m.screen();
  EXPECT_EQ(wave.substr(0, 4), "RIFF");
  EXPECT_EQ(wave.substr(8, 4), "WAVE");
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << m.screen();
  sf_close(file);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const MidiReadBack back = readMidi(m.readFile("SONGS.MID"));
  const PitClocks wav_length = info.frames * kPitClocksPerSecond / info.samplerate;
  EXPECT_LE(std::chrono::abs(wav_length - back.end), kMillisecond);
  EXPECT_GT(back.end, 2 * kPitClocksPerSecond);
}

// "File exists." offers no Append for a sound file; Cancel Export and Esc
// during the export both leave the old file as it was, and Esc leaves no
// new file behind.
TEST(SoundExport, CancellingLeavesNoPartialFile) {
  ExportMachine m;
  m.writeFile("SONGS.FLAC", "old");
  m.exportAs('a', 'f');
  m.keys.then([&] {
    EXPECT_TRUE(onScreen(m.memory(), "Overwrite file"));
    EXPECT_TRUE(onScreen(m.memory(), "Cancel Export"));
    EXPECT_FALSE(onScreen(m.memory(), "Append to file"));
  });
  m.keys.key(ScriptedKeys::keyWordFor('c'));
  // Overwriting, stopped with Esc as soon as it looks at the keyboard.
  // (A timed key arrives while the program is busy.)
  m.exportAs('a', 'f').keys.key(ScriptedKeys::keyWordFor('o')).keyAt(PitClocks{0}, keys::kEsc);
  // A new file, stopped the same way.
  m.exportAs('a', 'm').keys.keyAt(PitClocks{0}, keys::kEsc);
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.FLAC"), "old");
  EXPECT_FALSE(m.directory.exists("SONGS.MID"));
}

// A disk that fills part of the way through (a file size limit stands in
// for it): the user is told, and the old file is as it was, with nothing
// left beside it.
TEST(SoundExport, AFullDiskLeavesTheOldFileAndSaysSo) {
  for (char format : {'w', 'f'}) {
    ExportMachine m;
    const std::string name = format == 'w' ? "SONGS.WAV" : "SONGS.FLAC";
    m.writeFile(name, "old");
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    m.keys.then([&] {
      rlimit limit = before;
      limit.rlim_cur = 16 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    m.exportAs('a', format).keys.key(ScriptedKeys::keyWordFor('o'));
    m.keys.then([&] {
      ::setrlimit(RLIMIT_FSIZE, &before);
      EXPECT_TRUE(onScreen(m.memory(), "Disk full.  No songs exported.")) << m.screen();
    });
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.quit(), 0);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(m.readFile(name), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m.directory.path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 2u) << "only SONGS.SNG and the old file";
  }
}

// "Selected songs only" plays the selection in the order it was made, as
// F4 does: here the last song, then the first.
TEST(SoundExport, SelectedSongsPlayInTheirOrder) {
  ExportMachine m;
  m.keys.key(keys::kEnd).key(keys::kF3).key(keys::kHome).key(keys::kF3);
  m.exportAs('s', 'm');
  EXPECT_EQ(m.quit(), 0);
  const MidiReadBack back = readMidi(m.readFile("SONGS.MID"));
  ASSERT_GE(back.notes.size(), 2u);
  // "Last" begins with F of octave 2 (raised an octave by the Conductor),
  // "Bells" with a C.
  EXPECT_EQ(back.notes.front().key, midiKeyForDivisor(static_cast<std::uint16_t>(11'900'000 / (27938 / 4))));
}

}  // namespace
}  // namespace tarvik::test
