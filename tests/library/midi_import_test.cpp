// MIDI files into PLAY strings: the lines a file offers, the PLAY text of a
// line judged by playing it, demo songs exported as MIDI and imported
// again, and files the reader must refuse.

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/midi_import.h"
#include "library/song_import.h"
#include "midi_test_files.h"
#include "music/midi_song_import.h"
#include "music/song_render.h"
#include "music_rig.h"
#include "platform/audio/midi_file.h"
#include "platform/audio/midi_reader.h"
#include "platform/audio/smf_messages.h"

namespace tarvik {
namespace {

using music_test::MusicRig;
using test::joined;
using test::midiFile;
using test::note;
using test::tempo;
using test::trackName;

bool readHook(std::string_view bytes, MidiFileEvents& events, std::string& reason) {
  MidiReadResult read = MidiFileReader::Read(bytes);
  reason = read.reason;
  events = read.events;
  return read.read;
}

MidiImportSongs import(const std::string& bytes, int line = -1) {
  return MidiSongsOfFile(bytes, "TUNE.MID", readHook, PlayNoteTime, [line](const MidiLineList& lines) {
    return line < 0 ? lines.default_line : line;
  });
}

// The songs stored after each other and played from the first, as F4 or
// F5 would: the notes the speaker sounded.
std::vector<SpeakerNote> heard(MusicRig& rig, const std::vector<MidiSong>& songs) {
  SongList& list = rig.songs.library.songs();
  rig.songs.library.EmptySelection();
  list.FreeList();
  for (const MidiSong& song : songs) list.insertAfter(list.last(), rig.songs.library.NewSong(song.title, song.play));
  rig.audio.clear();
  const PitClocks start = rig.clock.now();
  rig.engine.player.PlaySongByNumber(SongLibrary::kFirstSongPlayNumber, ConductorSettings::kFull);
  std::vector<ToneChange> changes = rig.audio.changes();
  for (ToneChange& change : changes) change.when -= start;
  return speakerNotes(changes, rig.clock.now() - start);
}

struct Expected {
  int key;
  double on_ms;
  double off_ms;
};

// Each note heard as expected: its key, its onset within `onset_ms` and
// its end within `off_ms`.
void expectHeard(const std::vector<SpeakerNote>& notes, const std::vector<Expected>& expected, double onset_ms,
                 double off_ms) {
  ASSERT_EQ(notes.size(), expected.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_EQ(notes[i].key, expected[i].key);
    // A note lasts whole periods of its tone: plain lengths come within
    // two of them, and never further than half a 64th note (at 120 here).
    const double period_ms = 1000.0 / (440.0 * std::pow(2.0, (notes[i].key - 69) / 12.0));
    const double half_period_ms = std::min(3 * period_ms, 15.625);
    EXPECT_NEAR(notes[i].start * 1000.0 / kPitClocksPerSecond, expected[i].on_ms, onset_ms + half_period_ms);
    EXPECT_NEAR(notes[i].end * 1000.0 / kPitClocksPerSecond, expected[i].off_ms, off_ms + half_period_ms);
  }
}

TEST(MidiLines, TracksAndChannelsNamedAndCountedWithDrumsLeftOut) {
  // Type 1: a tempo track without notes, a named melody, an unnamed bass
  // with more notes, and a drum track.
  const std::string type1 = midiFile(
      1, 96,
      {{tempo(0, 500000)},
       joined({{trackName(0, "Melody")}, note(0, 96, 72), note(96, 192, 74)}),
       joined({note(0, 48, 48), note(48, 96, 50), note(96, 144, 52)}),
       joined({note(0, 10, 36, 9), note(10, 20, 36, 9), note(20, 30, 36, 9), note(30, 40, 36, 9)})});
  MidiReadResult read = MidiFileReader::Read(type1);
  ASSERT_TRUE(read.read) << read.reason;
  MidiLineList lines = ListMidiLines(read.events);
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(lines.lines[0].name, "Melody");
  EXPECT_EQ(lines.lines[0].notes, 2);
  EXPECT_TRUE(lines.lines[0].named);
  EXPECT_EQ(lines.lines[1].name, "Track 3");
  EXPECT_EQ(lines.lines[1].notes, 3);
  EXPECT_EQ(lines.default_line, 1);

  // Type 0: channels 1 and 3 and drums, all in one track.
  const std::string type0 = midiFile(
      0, 96,
      {joined({note(0, 96, 72, 0), note(0, 48, 40, 2), note(48, 96, 41, 2), note(0, 96, 38, 9), note(96, 192, 38, 9),
               note(96, 192, 38, 9), note(192, 200, 36, 9)})});
  read = MidiFileReader::Read(type0);
  ASSERT_TRUE(read.read) << read.reason;
  lines = ListMidiLines(read.events);
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(lines.lines[0].name, "Channel 1");
  EXPECT_EQ(lines.lines[1].name, "Channel 3");
  EXPECT_EQ(lines.lines[1].notes, 2);
  EXPECT_EQ(lines.default_line, 1);
  // The drums never sound in a line.
  MusicRig rig;
  const MidiImportSongs songs = import(type0, 0);
  ASSERT_EQ(songs.songs.size(), 1u);
  expectHeard(heard(rig, songs.songs), {{72, 0, 500}}, 0.5, 0.5);
  EXPECT_EQ(songs.songs[0].title, "TUNE.MID");

  // A file of one line imports it without asking.
  const std::string one_line = midiFile(1, 96, {{tempo(0, 500000)}, joined({note(0, 96, 72), note(0, 10, 36, 9)})});
  const MidiImportSongs single = MidiSongsOfFile(one_line, "ONE.MID", readHook, PlayNoteTime, [](const MidiLineList&) {
    ADD_FAILURE() << "asked which line of a file with one";
    return -1;
  });
  EXPECT_EQ(single.songs.size(), 1u);
}

// One rule of the conversion: a file, and the notes its default line must
// sound when played (ms; within the tolerances).
struct RuleCase {
  std::string name;
  std::string file;
  std::vector<Expected> heard;
  double onset_ms = 1.0;
  double off_ms = 1.0;
};

std::vector<RuleCase> ruleCases() {
  // 480 pulses a quarter at 120: a pulse is 1/960 s.
  constexpr int q = 480;
  std::vector<RuleCase> cases;
  cases.push_back({"chord: the highest key starting together is the note",
                   midiFile(0, q, {joined({note(0, q, 60), note(0, q, 64), note(0, q, 67), note(q, 2 * q, 62)})}),
                   {{67, 0, 500}, {62, 500, 1000}}});
  cases.push_back({"overlap: a note lasts until the next onset",
                   midiFile(0, q, {joined({note(0, q + q / 2, 60), note(q, 2 * q, 64)})}),
                   {{60, 0, 500}, {64, 500, 1000}}});
  cases.push_back({"gap of an eighth of the span: normal",
                   midiFile(0, q, {joined({note(0, q * 7 / 8, 60), note(q, 2 * q, 64)})}),
                   {{60, 0, 437.5}, {64, 500, 1000}}});
  cases.push_back({"gap of a quarter of the span: staccato",
                   midiFile(0, q, {joined({note(0, q * 3 / 4, 60), note(q, 2 * q, 64)})}),
                   {{60, 0, 375}, {64, 500, 1000}}});
  cases.push_back({"a longer gap: the note ends with its key and a rest fills the span",
                   midiFile(0, q, {joined({note(0, q / 4, 60), note(2 * q, 3 * q, 64)})}),
                   {{60, 0, 125}, {64, 1000, 1500}}});
  cases.push_back({"silence before the first note is a rest",
                   midiFile(0, q, {joined({note(3 * q, 4 * q, 64)})}), {{64, 1500, 2000}}});
  cases.push_back({"a key repeated at once is let go and struck again, never run on",
                   midiFile(0, q, {joined({note(0, q, 60), note(q, 2 * q, 60), note(2 * q, 3 * q, 60)})}),
                   {{60, 0, 500}, {60, 500, 1000}, {60, 1000, 1500}}});
  cases.push_back({"tempo changes: onsets follow the tempo map",
                   midiFile(1, q,
                            {{tempo(0, 500000), tempo(2 * q, 1000000), tempo(4 * q, 250000)},
                             joined({note(0, q, 60), note(q, 2 * q, 62), note(2 * q, 3 * q, 64), note(3 * q, 4 * q, 65),
                                     note(4 * q, 5 * q, 67), note(5 * q, 6 * q, 69)})}),
                   {{60, 0, 500}, {62, 500, 1000}, {64, 1000, 2000}, {65, 2000, 3000}, {67, 3000, 3250},
                    {69, 3250, 3500}}});
  cases.push_back({"keys outside the seven octaves move by octaves into them",
                   midiFile(0, q, {joined({note(0, q, 12), note(q, 2 * q, 127), note(2 * q, 3 * q, 35)})}),
                   {{36, 0, 500}, {115, 500, 1000}, {47, 1000, 1500}}, 16.0, 16.0});
  cases.push_back({"odd lengths: dots, multiplier and triplets, near their absolute times",
                   midiFile(0, q, {joined({note(0, q * 3 / 2, 60), note(q * 3 / 2, q * 2, 62), note(q * 2, q * 2 + q / 3, 64),
                                           note(q * 2 + q / 3, q * 2 + 2 * q / 3, 65), note(q * 2 + 2 * q / 3, q * 3, 67),
                                           note(q * 3, q * 10, 72)})}),
                   {{60, 0, 750}, {62, 750, 1000}, {64, 1000, 1000 + 500.0 / 3}, {65, 1000 + 500.0 / 3, 1000 + 1000.0 / 3},
                    {67, 1000 + 1000.0 / 3, 1500}, {72, 1500, 5000}}});
  return cases;
}

class MidiRules : public testing::TestWithParam<RuleCase> {};

TEST_P(MidiRules, PlaysAsTheFileDoes) {
  MusicRig rig;
  const MidiImportSongs songs = import(GetParam().file);
  ASSERT_FALSE(songs.songs.empty()) << songs.reason;
  SCOPED_TRACE(songs.songs[0].play);
  expectHeard(heard(rig, songs.songs), GetParam().heard, GetParam().onset_ms, GetParam().off_ms);
}

INSTANTIATE_TEST_SUITE_P(Table, MidiRules, testing::ValuesIn(ruleCases()), [](const auto& test_case) {
  return "case" + std::to_string(test_case.index);
});

TEST(MidiImport, ArticulationIsWrittenWhenItChanges) {
  constexpr int q = 480;
  const MidiImportSongs songs = import(midiFile(
      0, q, {joined({note(0, q * 3 / 4, 60), note(q, q + q * 7 / 8, 62), note(2 * q, 3 * q, 64), note(3 * q, 4 * q, 65),
                     note(4 * q, 5 * q - q / 8, 67)})}));
  ASSERT_EQ(songs.songs.size(), 1u);
  const std::string& play = songs.songs[0].play;
  // Staccato, then normal; the legato note needs no command when a dot
  // (always legato) times it.
  ASSERT_NE(play.find("MS"), std::string::npos) << play;
  EXPECT_EQ(play.find("MS", play.find("MS") + 1), std::string::npos) << play;
  ASSERT_NE(play.find("MN"), std::string::npos) << play;
  EXPECT_LT(play.find("MS"), play.find("MN")) << play;
}

TEST(MidiImport, ALongLineGoesOnInChainedSongsThatPlayAsOne) {
  // 1,000 notes of changing keys and lengths need three songs.
  constexpr int q = 480;
  std::vector<test::MidiEvent> events;
  std::vector<Expected> expected;
  std::int64_t at = 0;
  const int lengths[] = {q, q / 2, q / 4, q * 3 / 2};
  for (int i = 0; i < 1000; ++i) {
    const int key = 48 + (i * 7) % 37;
    const int length = lengths[i % 4];
    auto n = note(at, at + length, key);
    events.insert(events.end(), n.begin(), n.end());
    at += length;
  }
  MusicRig rig;
  const MidiImportSongs songs = import(midiFile(0, q, {events}));
  ASSERT_EQ(songs.songs.size(), 3u) << songs.songs[0].play.substr(0, 300);
  EXPECT_EQ(songs.songs[0].title, "TUNE.MID");
  EXPECT_EQ(songs.songs[1].title, "TUNE.MID (2)");
  EXPECT_EQ(songs.songs[2].title, "TUNE.MID (3)");
  for (std::size_t i = 0; i < songs.songs.size(); ++i) {
    const std::string& play = songs.songs[i].play;
    EXPECT_LE(play.size(), 1680u);
    EXPECT_EQ(play.back() == 'J', i + 1 < songs.songs.size()) << i;
    if (i > 0) {
      EXPECT_TRUE(play.starts_with("T")) << play.substr(0, 20);
      EXPECT_NE(play.find('O'), std::string::npos);
    }
  }
  const std::vector<SpeakerNote> notes = heard(rig, songs.songs);
  // Repeated keys at once: none in this tune, so every onset is a note.
  ASSERT_EQ(notes.size(), 1000u);
  // No drift: the last onset as near as the first.
  const MidiReadResult read = MidiFileReader::Read(midiFile(0, q, {events}));
  const std::vector<MidiOnset> onsets = MidiLineOnsets(read.events, ListMidiLines(read.events).lines[0]);
  PitClocks worst = 0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].key, KeyInPlayOctaves(onsets[i].key)) << i;
    worst = std::max(worst, std::abs(notes[i].start - onsets[i].on));
  }
  // Within half a 64th note at the file's 120, at the end as at the start.
  EXPECT_LE(worst, pitFromMicroseconds(15'625)) << "worst onset error " << worst << " clocks";
}

// Every demo song without background music, exported as "MIDI file" and
// imported again, sounds the same tones within 1 ms.
std::vector<std::pair<std::string, std::string>> demoSongs() {
  std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/songs/DEMO.SNG", std::ios::binary);
  std::vector<std::pair<std::string, std::string>> songs;
  std::string title;
  std::string play;
  while (std::getline(in, title) && std::getline(in, play)) {
    if (!title.empty() && title.back() == '\r') title.pop_back();
    if (!play.empty() && play.back() == '\r') play.pop_back();
    std::string upper = play;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("MB") != std::string::npos) continue;
    songs.emplace_back(title, play);
  }
  return songs;
}

class MidiRoundTrip : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(MidiRoundTrip, ImportedSongPlaysTheExportedTones) {
  MusicRig rig;
  const std::vector<SpeakerNote> original = heard(rig, {{GetParam().first, GetParam().second}});
  // Exported as "Selected songs only" would write it.
  SongRecord& song = *rig.songs.library.songs().head();
  rig.songs.library.Select(song, SelectedWindow::Keep);
  SongRender render(rig.songs.library, rig.engine.conductor, rig.colors, rig.pc.keyboard, rig.clock);
  SoundRenderRequest request;
  request.format = SoundFormat::Midi;
  request.selected_only = true;
  const SoundRenderResult exported = render.Render(request);
  ASSERT_EQ(exported.outcome, SoundRenderResult::Outcome::Done);
  const MidiImportSongs imported = import(exported.bytes);
  ASSERT_FALSE(imported.songs.empty()) << imported.reason;
  const std::vector<SpeakerNote> again = heard(rig, imported.songs);
  std::string texts;
  for (const MidiSong& part : imported.songs) texts += part.play + "\n";
  SCOPED_TRACE(texts);
  ASSERT_EQ(again.size(), original.size());
  constexpr PitClocks kMs = kPitClocksPerSecond / 1000;
  for (std::size_t i = 0; i < original.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_EQ(again[i].key, original[i].key);
    EXPECT_LE(std::abs(again[i].start - original[i].start), kMs);
    EXPECT_LE(std::abs(again[i].end - original[i].end), kMs);
  }
}

INSTANTIATE_TEST_SUITE_P(DemoSongs, MidiRoundTrip, testing::ValuesIn(demoSongs()), [](const auto& test_case) {
  return "song" + std::to_string(test_case.index);
});

TEST(MidiReader, RefusesWhatItCannotRead) {
  std::vector<std::string> messages;
  setSmfMessageSink([&](std::string_view line) { messages.emplace_back(line); });
  const std::string good = midiFile(0, 96, {joined({note(0, 96, 60), note(96, 192, 62)})});
  std::string type2 = good;
  type2[9] = 2;
  std::string frames = good;
  frames[12] = static_cast<char>(0xE7);
  std::string many_tracks = midiFile(1, 96, std::vector<std::vector<test::MidiEvent>>(300));
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"empty", "", std::string(kNotReadableMidi)},
      {"text", "$Song\r\nCDE\r\n", std::string(kNotReadableMidi)},
      {"header only", good.substr(0, 14), std::string(kNotReadableMidi)},
      {"truncated track", good.substr(0, good.size() - 6), std::string(kNotReadableMidi)},
      {"type 2", type2, "This MIDI file holds separate pieces (type 2); Tarvik reads types 0 and 1."},
      {"frames", frames, "This MIDI file counts time in frames; Tarvik reads files that count in beats."},
      {"no tracks promised", midiFile(1, 96, {}), std::string(kNotReadableMidi)},
      {"too many tracks", many_tracks, "This MIDI file has too many tracks to import."},
      {"enormous", good + std::string(kLargestMidiFile, '\0'), std::string(kMidiTooLarge)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MidiImportSongs songs = import(c.bytes);
    EXPECT_TRUE(songs.songs.empty());
    EXPECT_EQ(songs.reason, c.reason);
  }
  // A file without notes reads, but gives nothing to import.
  EXPECT_EQ(import(midiFile(1, 96, {{tempo(0, 400000)}})).reason, kNoMidiNotes);
  setSmfMessageSink({});
}

// libsmf's complaints go to the sink (the audio log), never to standard
// error, where they would tear the screen or a batch run's one line.
TEST(MidiReader, LibraryMessagesStayOffStandardError) {
  routeSmfMessages();
  std::vector<std::string> messages;
  setSmfMessageSink([&](std::string_view line) { messages.emplace_back(line); });
  testing::internal::CaptureStderr();
  g_log("libsmf", G_LOG_LEVEL_CRITICAL, "smf_load_from_memory: damaged track");
  g_log("libsmf", G_LOG_LEVEL_WARNING, "odd event");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  setSmfMessageSink({});
  EXPECT_EQ(messages, (std::vector<std::string>{"libsmf critical: smf_load_from_memory: damaged track",
                                                "libsmf warning: odd event"}));
}

}  // namespace
}  // namespace tarvik
