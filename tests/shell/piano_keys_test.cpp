// The piano keys of the song editor's PLAY field, driven by scripted keys:
// what each key sounds, what it writes, and that the written text plays
// back as it was heard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/piano_keys.h"
#include "platform/audio/midi_file.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kF7 = 0x4100;

struct Heard {
  int key;
  PitClocks length;
  bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << "{" << h.key << ", " << h.length << "}"; }

// The notes among the speaker's changes from `first` on, as keys and
// lengths.
std::vector<Heard> heardSince(TestMachine& m, std::size_t first, PitClocks end) {
  const std::vector<ToneChange>& all = m.audio.changes();
  const std::vector<ToneChange> changes(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                        all.end());
  std::vector<Heard> heard;
  for (const SpeakerNote& note : speakerNotes(changes, end)) heard.push_back({note.key, note.end - note.start});
  return heard;
}

std::string playOf(TestMachine& m) { return std::string(m.program->library().songs().head()->text->play()); }

TEST(PianoKeys, WhatIsWrittenPlaysBackAsItWasHeard) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "Tune\r\nT150O3L8MS\r\n");
  std::size_t before = 0;
  std::vector<Heard> heard;
  m.keys.key(keys::kF6)
      .key(keys::kTab)
      .key(keys::kEnd)
      .key(kF7)
      .then([&] {
        before = m.audio.changes().size();
        EXPECT_NE(m.screen().find("F7=Off ZSXDCVGBHNJM=O4 Q2W3ER5T6Y7U=O5 [ ]=L4 .=Dot Space=Rest PgUp/PgDn Bksp"),
                  std::string::npos)
            << m.screen();
      })
      // C E G of octave 4 as quarters, then eighths of the upper row, a
      // rest, and the lower row an octave down.
      .text("zcb[q2")
      .key(keys::kPgDn)
      .text(" zm")
      .then([&] { heard = heardSince(m, before, m.clock.now()); })
      .key(kF7)
      .then([&] { EXPECT_NE(m.screen().find("Tab=Change between Title/Song"), std::string::npos) << m.screen(); })
      .key(keys::kEnter)
      .then([&] {
        const std::string play = playOf(m);
        EXPECT_EQ(play, "T150O3L8MS>C4E4G4>CC#PO3CB");
        const std::size_t start = m.audio.changes().size();
        m.program->musicEngine().player.SoundNotes(play);
        EXPECT_EQ(heardSince(m, start, m.clock.now()), heard);
      });
  m.keys.key(keys::kEsc).key(keys::kDown).key(keys::kEnter);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  // O4 C E G, O5 C C#, O3 C B: seven notes (O4 C is MIDI key 84).
  ASSERT_EQ(heard.size(), 7u);
  EXPECT_EQ(heard[0].key, 84);
  EXPECT_EQ(heard[3].key, 96);
  EXPECT_EQ(heard[5].key, 72);
  EXPECT_EQ(heard[6].key, 83);
}

TEST(PianoKeys, DotBackspaceLengthsAndTheLimit) {
  TestMachine m;
  // A key signature of one sharp: F must be written as a natural.
  m.writeFile("SONGS.SNG", "Tune\r\nKG\r\n" + std::string("Long\r\n") + std::string(1677, 'P') + "\r\n");
  m.keys.key(keys::kF6)
      .key(keys::kTab)
      .key(keys::kEnd)
      .key(kF7)
      .text("v.")
      .text("g")
      .key(keys::kBackspace)
      .text("]]]]")
      .then([&] { EXPECT_NE(m.screen().find("[ ]=L1 "), std::string::npos) << m.screen(); })
      .text("]")
      .text("[[[[[[[[")
      .then([&] { EXPECT_NE(m.screen().find("[ ]=L64"), std::string::npos) << m.screen(); })
      .text("z")
      .key(kF7)
      .key(keys::kEnter)
      .then([&] { EXPECT_EQ(playOf(m), "KGF=.C64"); })
      // The second song is three characters short of the limit: the first
      // note (still a 64th) fits, the second does not.
      .key(keys::kDown)
      .key(keys::kF6)
      .key(keys::kTab)
      .key(keys::kEnd)
      .key(kF7)
      .text("zz")
      .key(kF7)
      .key(keys::kEnter)
      .then([&] {
        const SongRecord* second = m.program->library().songs().head()->next;
        EXPECT_EQ(std::string(second->text->play()), std::string(1677, 'P') + "C64");
      });
  m.keys.key(keys::kEsc).key(keys::kDown).key(keys::kEnter);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

// The state a note is written into, as the interpreter would have it there.
TEST(PianoKeys, StateAndTextAtAPlace) {
  struct Case {
    std::string play;
    int octave, semitone, length;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"", 4, 0, 4, "C"},
      {"", 5, 1, 8, ">C#8"},
      {"O2", 4, 11, 4, "O4B"},
      {"O5 \"O1 in a comment\" L16", 4, 9, 16, "<A"},
      {"KF", 4, 10, 4, "A#"},
      {"KF", 4, 11, 4, "B="},
      {"KD", 4, 1, 4, "C"},
      {"KD", 4, 0, 4, "C="},
      {"KB-", 4, 3, 4, "D#"},
      {"K3-", 4, 4, 4, "E="},
      {">2", 4, 2, 4, "C"},
      {"<1", 4, 11, 4, ">C"},
      {"MLT200O3L2 N37 C4", 3, 7, 2, "G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.play);
    EXPECT_EQ(PianoNoteText(ScanPlayState(c.play, c.play.size()), c.octave, c.semitone, c.length), c.written);
  }
  const PlayStateAt state = ScanPlayState("MLT200O3L2K2+>3", 100);
  EXPECT_EQ(PlayStateCommands(state), "T200O3L2MLK2+>3");
}

}  // namespace
}  // namespace tarvik::test
