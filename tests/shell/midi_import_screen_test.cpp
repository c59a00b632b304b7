// File > Import of a MIDI file on the whole program: the format, the name,
// the Select Track list on its default line, Esc there, and a file that is
// no MIDI file.

#include <gtest/gtest.h>

#include <string>

#include "../library/midi_test_files.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlF = 0x2106;

// A named melody of two notes, an unnamed bass of three, and drums.
std::string twoLines() {
  return midiFile(1, 96,
                  {joined({{trackName(0, "Melody")}, note(0, 96, 72), note(96, 192, 74)}),
                   joined({note(0, 48, 48), note(48, 96, 50), note(96, 144, 52)}),
                   joined({note(0, 10, 36, 9), note(10, 20, 36, 9), note(20, 30, 36, 9), note(30, 40, 36, 9)})});
}

std::string songTitles(TestMachine& m) {
  std::string titles;
  for (const SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
    titles += std::string(song->text->title()) + ";";
  }
  return titles;
}

// Import, "MIDI file" (the third format), then the name.
void importMidi(TestMachine& m, const std::string& name) {
  m.keys.key(kCtrlF).key(ScriptedKeys::keyWordFor('i')).key(keys::kDown).key(keys::kDown).key(keys::kEnter);
  m.keys.text(name).key(keys::kEnter);
}

TEST(MidiImportScreen, SelectTrackOpensOnTheLineWithMostNotes) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "Old\r\nCDE\r\n");
  m.writeFile("TUNE.MID", twoLines());
  importMidi(m, "tune");
  m.keys
      .then([&] {
        const std::string screen = m.screen();
        EXPECT_NE(screen.find("Select Track"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Melody (2 notes)"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Track 2 (3 notes)"), std::string::npos) << screen;
      })
      // The bar stands on the bass: Enter takes it.
      .key(keys::kEnter)
      // Titled with the name as typed, the track having none.
      .then([&] { EXPECT_EQ(songTitles(m), "Old;tune;"); });
  // Again, the melody this time, titled with its track's name.
  importMidi(m, "TUNE.MID");
  m.keys.key(keys::kUp).key(keys::kEnter).then([&] {
    EXPECT_EQ(songTitles(m), "Old;tune;Melody;");
    EXPECT_TRUE(m.program->library().changed());
  });
  // Esc in the list imports nothing.
  importMidi(m, "TUNE.MID");
  m.keys.key(keys::kEsc).key(keys::kEsc).then([&] { EXPECT_EQ(songTitles(m), "Old;tune;Melody;"); });
  m.keys.key(keys::kEsc).key(keys::kDown).key(keys::kEnter);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

TEST(MidiImportScreen, AFileThatIsNoMidiFileImportsNothing) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "Old\r\nCDE\r\n");
  const char bad[] = "MThd\x00\x00\x00\x06\x00\x01\x00\x01\x00\x60MTrk\x00\x00\x01\x00\x00\x90";
  m.writeFile("BAD.MID", std::string(bad, sizeof bad - 1));
  importMidi(m, "BAD");
  m.keys
      .then([&] {
        EXPECT_NE(m.screen().find("This is not a MIDI file Tarvik can read."), std::string::npos) << m.screen();
      })
      .key(keys::kEsc)
      .then([&] {
        EXPECT_EQ(songTitles(m), "Old;");
        EXPECT_FALSE(m.program->library().changed());
      });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

}  // namespace
}  // namespace tarvik::test
