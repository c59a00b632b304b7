#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_player.h"
#include "music/tone_generator.h"
#include "platform/pit_time.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlU = 0x1615;
constexpr std::uint16_t kCtrlZ = 0x2C1A;
constexpr std::uint16_t kCtrlA = 0x1E01;
// Alt with the keypad digits 1 and 0: a line feed.
constexpr std::uint16_t kKeypadLineFeed = 0x000A;

// Three songs of one short note each.
const std::string kThreeSongs = "Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n";

struct Song {
  std::string title;
  std::string play;
  std::string shown;
  bool selected = false;
  bool operator==(const Song&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Song& song) {
  return out << "{" << song.title << " | " << song.play << " | shown " << song.shown << (song.selected ? " *" : "")
             << "}";
}

std::vector<Song> songsOf(TestMachine& m) {
  std::vector<Song> songs;
  for (const SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
    songs.push_back({std::string(song->text->title()), std::string(song->text->play()),
                     std::string(song->displayTitle()), song->selected != 0});
  }
  return songs;
}

// The Selected Songs list as its window shows it.
std::vector<std::string> selectedShown(TestMachine& m) {
  std::vector<std::string> shown;
  for (const SongRecord* entry = m.program->library().selectedSongs().head(); entry != nullptr; entry = entry->next) {
    shown.emplace_back(entry->displayTitle());
  }
  return shown;
}

// A song's selected flag, its colour modifier 8 and an entry with its text
// go together.
void expectSelectionInvariant(TestMachine& m) {
  SongLibrary& library = m.program->library();
  std::size_t selected = 0;
  for (const SongRecord* song = library.songs().head(); song != nullptr; song = song->next) {
    const bool has_entry = library.selectedSongs().findText(song->text) != nullptr;
    EXPECT_EQ(song->selected != 0, has_entry) << song->displayTitle();
    EXPECT_EQ(song->colour_modifier, has_entry ? 8 : 0) << song->displayTitle();
    selected += has_entry ? 1 : 0;
  }
  EXPECT_EQ(library.selectedSongs().size(), selected);
}

std::string rowText(TestMachine& m, int row) {
  std::string text;
  for (int c = 0; c < ScreenImage::kColumns; ++c) text += static_cast<char>(m.memory().character(row, c));
  return text;
}

std::function<void()> snap(TestMachine& m, const std::string& name) {
  return [&m, name] { expectScreen(m.screen(), name); };
}

// Leaves the main screen with Enter and YES, which saves the changes.
void leaveSaving(TestMachine& m) { m.keys.key(keys::kEnter).key(keys::kDown).key(keys::kEnter); }

// Leaves the main screen with Esc, which asks first when there are changes.
void leaveUnchanged(TestMachine& m) { m.keys.key(keys::kEsc); }

// F6 on the current song, both fields changed, Enter: the song file holds
// the change after leaving with Enter and YES.
TEST(SongEditor, EditsTheCurrentSongAndTheFileHoldsTheChange) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  m.keys.key(keys::kDown)
      .key(keys::kF6)
      .then(snap(m, "song_editor_title_field"))
      .then([&] { EXPECT_EQ(m.program->helpTopics().current(), 70); })
      .key(keys::kEnd)
      .text(" Two")
      .key(keys::kTab)
      .then(snap(m, "song_editor_play_field"))
      .key(keys::kEnd)
      .text("F")
      .key(keys::kEnter)
      .then([&] {
        EXPECT_TRUE(m.program->library().changed());
        EXPECT_EQ(m.program->library().currentSongNumber(), 1);
        EXPECT_TRUE(m.program->helpTopics().stack().empty());
      })
      .then(snap(m, "song_editor_back_on_main_screen"));
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "Alpha\r\nT255L64C\r\nBravo Two\r\nT255L64DF\r\nCharlie\r\nT255L64E\r\n");
}

// The editor's page puts back the Print Screen handler the start-up check
// found, the first time it is set up.
TEST(SongEditor, FirstPageSetUpPutsBackThePrintScreenHandler) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  std::vector<std::string> called;
  InterruptVectors& vectors = m.program->pc().vectors;
  vectors.set(Vector::PrintScreen, [&] { called.push_back("found at start-up"); });
  m.keys.then([&] { vectors.set(Vector::PrintScreen, [&] { called.push_back("set later"); }); })
      .key(keys::kF6)
      .then([&] { vectors.call(Vector::PrintScreen); })
      .key(keys::kEsc);
  leaveUnchanged(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(called, std::vector<std::string>{"found at start-up"});
}

// The longest PLAY string fills rows 2 to 22, up to the one-line Function
// Bar, and comes back whole.
TEST(SongEditor, ALongestPlayStringFillsTheRowsAboveTheFunctionBar) {
  TestMachine m;
  std::string play;
  while (play.size() < 1680) play += "CDEFGAB>";
  play.resize(1679);
  play += "E";
  m.writeFile("SONGS.SNG", "Full\r\n" + play + "\r\n");
  m.keys.key(keys::kF6)
      .key(keys::kTab)
      .then([&] {
        EXPECT_EQ(rowText(m, 2), play.substr(0, 80));
        EXPECT_EQ(rowText(m, 22), play.substr(1600, 80));
        EXPECT_EQ(rowText(m, 23).substr(0, 30), "Tab=Change between Title/Song ");
      })
      .key(keys::kEnter)
      .then([&] { EXPECT_EQ(songsOf(m)[0].play, play); });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "Full\r\n" + play + "\r\n");
}

// Esc without a Tab leaves at once and stores nothing; after a Tab it asks,
// and NO goes on in the same field.
TEST(SongEditor, EscStoresNothingAndAsksOnlyAfterTab) {
  {
    SCOPED_TRACE("Esc without Tab");
    TestMachine m;
    m.writeFile("SONGS.SNG", kThreeSongs);
    m.keys.key(keys::kF6).text("X").key(keys::kEsc).then([&] {
      EXPECT_FALSE(m.program->library().changed());
      EXPECT_EQ(songsOf(m)[0], (Song{"Alpha", "T255L64C", "Alpha"}));
    });
    leaveUnchanged(m);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(m.readFile("SONGS.SNG"), kThreeSongs);
  }
  {
    SCOPED_TRACE("Esc after Tab, NO, then Enter");
    TestMachine m;
    m.writeFile("SONGS.SNG", kThreeSongs);
    m.keys.key(keys::kF6)
        .text("X")
        .key(keys::kTab)
        .text("Y")
        .key(keys::kEsc)
        .then(snap(m, "song_editor_cancel_question"))
        .key(keys::kUp)
        .key(keys::kEnter)
        // Still in the PLAY field, which starts again at its first character.
        .text("Z")
        .key(keys::kEnter)
        .then([&] { EXPECT_EQ(songsOf(m)[0], (Song{"XAlpha", "ZYT255L64C", "XAlpha"})); });
    leaveSaving(m);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_EQ(m.readFile("SONGS.SNG"), "XAlpha\r\nZYT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n");
  }
  {
    SCOPED_TRACE("Esc after Tab, YES");
    TestMachine m;
    m.writeFile("SONGS.SNG", kThreeSongs);
    m.keys.key(keys::kF6).text("X").key(keys::kTab).text("Y").key(keys::kEsc).key(keys::kEnter).then([&] {
      EXPECT_FALSE(m.program->library().changed());
      EXPECT_EQ(songsOf(m)[0], (Song{"Alpha", "T255L64C", "Alpha"}));
    });
    leaveUnchanged(m);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(m.readFile("SONGS.SNG"), kThreeSongs);
  }
}

// A title typed with a leading "$" is stored without it, while the list
// shows it as typed.
TEST(SongEditor, DollarTitleIsStoredWithoutTheDollar) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  m.keys.key(keys::kF6).key(kCtrlU).text("$Hello|mid|right").key(keys::kEnter).then([&] {
    EXPECT_EQ(songsOf(m)[0], (Song{"Hello|mid|right", "T255L64C", "$Hello"}));
    EXPECT_NE(rowText(m, 1).find("$Hello "), std::string::npos) << m.screen();
  });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "Hello|mid|right\r\nT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n");
}

// F6 with three songs selected: Enter goes from the first to the second;
// F3 on the second stores it and ends the run; the third is not opened. The
// "Selected Songs" window shows the new titles too.
TEST(SongEditor, EditsTheSelectedSongsInTurnUntilF3) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  m.keys.key(keys::kDown)
      .key(keys::kDown)
      .key(keys::kF3)
      .key(keys::kHome)
      .key(keys::kF3)
      .key(keys::kDown)
      .key(keys::kF3)
      .key(keys::kF6)
      .then([&] { EXPECT_NE(rowText(m, 0).find("Charlie"), std::string::npos) << m.screen(); })
      .key(keys::kEnd)
      .text("3")
      .key(keys::kEnter)
      .then([&] { EXPECT_NE(rowText(m, 0).find("Alpha"), std::string::npos) << m.screen(); })
      .key(keys::kEnd)
      .text("1")
      .key(keys::kF3)
      .then([&] {
        EXPECT_EQ(songsOf(m), (std::vector<Song>{{"Alpha1", "T255L64C", "Alpha1", true},
                                                 {"Bravo", "T255L64D", "Bravo", true},
                                                 {"Charlie3", "T255L64E", "Charlie3", true}}));
        EXPECT_EQ(selectedShown(m), (std::vector<std::string>{"Charlie3", "Alpha1", "Bravo"}));
        expectSelectionInvariant(m);
      })
      .then(snap(m, "song_editor_selected_after_edit"));
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "Alpha1\r\nT255L64C\r\nBravo\r\nT255L64D\r\nCharlie3\r\nT255L64E\r\n");
}

// Ins creates an empty song after the current one; Esc there keeps it once
// something was typed, and it becomes the current song. The Ins taken as a
// command leaves the editor in insert mode.
TEST(SongEditor, InsCreatesAfterTheCurrentSongAndEscKeepsIt) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  m.keys.key(keys::kDown)
      .key(keys::kIns)
      .then(snap(m, "song_editor_create_page"))
      // A new song is written in the editor: F1 opens the editor's page.
      .then([&] { EXPECT_EQ(m.program->helpTopics().current(), 70); })
      .text("New")
      .key(keys::kTab)
      .text("T255L64G")
      .key(keys::kEsc)
      .then([&] {
        EXPECT_EQ(songsOf(m), (std::vector<Song>{{"Alpha", "T255L64C", "Alpha"},
                                                 {"Bravo", "T255L64D", "Bravo"},
                                                 {"New", "T255L64G", "New"},
                                                 {"Charlie", "T255L64E", "Charlie"}}));
        EXPECT_EQ(m.program->library().currentSongNumber(), 2);
        EXPECT_TRUE(m.program->library().changed());
      })
      .then(snap(m, "song_editor_created_is_current"));
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"),
            "Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\nNew\r\nT255L64G\r\nCharlie\r\nT255L64E\r\n");
}

TEST(SongEditor, F6OnAnEmptyListCreatesAndInsOnTheLastSongAppends) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kF6)
      .then([&] { EXPECT_NE(rowText(m, 23).find("Enter=Exit"), std::string::npos) << m.screen(); })
      .text("Solo")
      .key(keys::kEnter)
      .then([&] {
        EXPECT_EQ(songsOf(m), (std::vector<Song>{{"Solo", "", "Solo"}}));
        EXPECT_EQ(m.program->library().currentSongNumber(), 0);
      })
      .key(keys::kIns)
      .text("Last")
      .key(keys::kEnter)
      .then([&] {
        EXPECT_EQ(songsOf(m), (std::vector<Song>{{"Solo", "", "Solo"}, {"Last", "", "Last"}}));
        EXPECT_EQ(m.program->library().currentSongNumber(), 1);
      });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

// A song created under the window's last row comes into sight there.
TEST(SongEditor, InsOnTheWindowsLastRowKeepsTheNewSongInSight) {
  TestMachine m;
  std::string file;
  for (int i = 0; i < 30; ++i) file += "Song " + std::to_string(i) + "\r\nT255L64C\r\n";
  m.writeFile("SONGS.SNG", file);
  for (int i = 0; i < 20; ++i) m.keys.key(keys::kDown);
  m.keys.key(keys::kIns)
      .text("Added")
      .key(keys::kEnter)
      .then([&] {
        EXPECT_EQ(m.program->library().currentSongNumber(), 21);
        EXPECT_EQ(m.program->library().songsPosition().row, 20);
        EXPECT_NE(rowText(m, 21).find("Added"), std::string::npos) << m.screen();
      });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

// Ins with songs selected copies the first selected song in list order,
// not the current song nor the first selected; the selection moves wholly
// to the copy: its entry takes the source's place in the Selected Songs
// list.
TEST(SongEditor, CopyTakesTheSelectionOfItsSource) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  m.keys.key(keys::kDown)
      .key(keys::kDown)
      .key(keys::kF3)
      .key(keys::kHome)
      .key(keys::kF3)
      .key(keys::kDown)
      .key(keys::kIns)
      .then(snap(m, "song_editor_copy_page"))
      .key(keys::kEnd)
      .text("!")
      .key(keys::kEnter)
      .then([&] {
        EXPECT_EQ(songsOf(m), (std::vector<Song>{{"Alpha", "T255L64C", "Alpha", false},
                                                 {"Bravo", "T255L64D", "Bravo", false},
                                                 {"Alpha!", "T255L64C", "Alpha!", true},
                                                 {"Charlie", "T255L64E", "Charlie", true}}));
        EXPECT_EQ(selectedShown(m), (std::vector<std::string>{"Charlie", "Alpha!"}));
        // The entry is the copy's: it shares the copy's text.
        const SongLibrary& library = m.program->library();
        EXPECT_EQ(library.selectedSongs().findNumber(1)->text, library.songs().findNumber(2)->text);
        expectSelectionInvariant(m);
      })
      .then(snap(m, "song_editor_copy_takes_selection"))
      // Del now deletes the copy and Charlie, never the source.
      .key(keys::kDel)
      .key(keys::kEnter)
      .then([&] {
        EXPECT_EQ(songsOf(m), (std::vector<Song>{{"Alpha", "T255L64C", "Alpha"}, {"Bravo", "T255L64D", "Bravo"}}));
        expectSelectionInvariant(m);
      });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n");
}

// Control characters would break the song file's lines (Ctrl-Z would end
// the file at the next load): they are refused with a beep in both fields.
TEST(SongEditor, ControlCharactersNeverReachTheSongFile) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  std::size_t tones_before = 0;
  m.keys.key(keys::kF6)
      .then([&] { tones_before = m.audio.changes().size(); })
      .key(kCtrlZ)
      .key(kKeypadLineFeed)
      .text("!")
      .key(keys::kTab)
      .key(kCtrlA)
      .key(kCtrlZ)
      .text("V")
      .key(keys::kEnter)
      .then([&] {
        EXPECT_EQ(songsOf(m)[0], (Song{"!Alpha", "VT255L64C", "!Alpha"}));
        // Four beeps, each a tone on and off.
        EXPECT_EQ(m.audio.changes().size() - tones_before, 8u);
      });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "!Alpha\r\nVT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n");
}

// F4 in the editor plays the PLAY field as it stands, stores nothing, and
// editing goes on with the page and the cursor as they were.
TEST(SongEditor, F4PlaysTheFieldAsItStandsAndEditingGoesOn) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kThreeSongs);
  std::string before;
  std::size_t tones_before = 0;
  m.keys.key(keys::kF6)
      .key(keys::kTab)
      .key(keys::kEnd)
      .text("G")
      .then([&] {
        before = m.screen();
        tones_before = m.audio.changes().size();
      })
      .key(keys::kF4)
      .then([&] {
        EXPECT_EQ(m.screen(), before);
        // C then G: each a tone on, and the speaker off at the end.
        std::vector<std::uint16_t> divisors;
        for (std::size_t i = tones_before; i < m.audio.changes().size(); ++i) {
          if (m.audio.changes()[i].divisor != 0) divisors.push_back(m.audio.changes()[i].divisor);
        }
        EXPECT_EQ(divisors.size(), 2u);
        EXPECT_FALSE(m.program->library().changed());
        EXPECT_EQ(songsOf(m)[0], (Song{"Alpha", "T255L64C", "Alpha"}));
      })
      // The cursor stayed after the G.
      .text("A")
      .key(keys::kTab)
      .key(keys::kF4)
      .key(keys::kEnter)
      .then([&] { EXPECT_EQ(songsOf(m)[0], (Song{"Alpha", "T255L64CGA", "Alpha"})); });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), "Alpha\r\nT255L64CGA\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n");
}

// A key stops the preview and is dropped; the title field's text, not the
// stored one, is what plays with it.
TEST(SongEditor, AKeyStopsTheF4PreviewAndIsDropped) {
  TestMachine m;
  // Eight whole notes at tempo 32: a minute of music.
  m.writeFile("SONGS.SNG", "Long\r\nT32L1CCCCCCCC\r\n");
  const PitClocks start = 30 * kPitClocksPerSecond;
  const PitClocks stop = 33 * kPitClocksPerSecond;
  m.keys.keyAt(start, keys::kF6)
      .key(keys::kF4)
      .keyAt(stop, ScriptedKeys::keyWordFor('z'))
      .then([&] {
        EXPECT_GE(m.clock.now(), stop);
        EXPECT_LT(m.clock.now(), stop + kPitClocksPerSecond);
        ASSERT_FALSE(m.audio.changes().empty());
        EXPECT_EQ(m.audio.changes().back().divisor, 0);
        EXPECT_LT(m.audio.changes().back().when, stop + kPitClocksPerSecond);
      })
      .key(keys::kEnter)
      .then([&] { EXPECT_EQ(songsOf(m)[0], (Song{"Long", "T32L1CCCCCCCC", "Long"})); });
  leaveSaving(m);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}


// The cursor looks the display showed while music played: during a song
// and, in a play run, during its wait between songs.
class LooksWhilePlaying {
 public:
  explicit LooksWhilePlaying(TestMachine& m) : m_(m) {
    m.display.setOnShow([this] {
      if (playing()) looks_.push_back(m_.display.cursor().look);
    });
  }
  ~LooksWhilePlaying() { m_.display.setOnShow({}); }
  const std::vector<CursorLook>& looks() const { return looks_; }

 private:
  bool playing() const {
    if (m_.program->musicEngine().music.playingFlag) return true;
    for (int row = 0; row < ScreenImage::kRows; ++row) {
      if (rowText(m_, row).find(SongPlayer::kFunctionBarText) != std::string::npos) return true;
    }
    return false;
  }
  TestMachine& m_;
  std::vector<CursorLook> looks_;
};

// While music plays from the editor (its F4, or random play started there)
// no cursor shows, neither at the field's text nor anywhere else; editing
// goes on with the cursor back in the field.
TEST(SongEditor, NoCursorShowsWhileMusicPlaysFromTheEditor) {
  constexpr std::uint16_t kAltR = 0x1300;
  struct Case {
    const char* what;
    std::uint16_t start;
    bool run;  // random play, ended by Esc in its wait
  };
  const Case cases[] = {
      {"F4 in the title field", keys::kF4, false},
      {"Alt R in the title field", kAltR, true},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", "Two\r\nT120L4CC\r\n");
    const LooksWhilePlaying seen(m);
    CursorView editing{};
    m.keys.key(keys::kF6).then([&] { editing = m.display.cursor(); }).key(c.start);
    // Random play goes on until Esc: it comes in the wait after a song.
    if (c.run) m.keys.keyAt(3 * kPitClocksPerSecond, keys::kEsc);
    m.keys.then([&] {
      EXPECT_NE(editing.look, CursorLook::Hidden) << c.what;
      EXPECT_EQ(m.display.cursor(), editing) << c.what;
    });
    m.keys.key(keys::kEsc);
    leaveUnchanged(m);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.what;
    ASSERT_FALSE(seen.looks().empty()) << c.what;
    EXPECT_EQ(std::count(seen.looks().begin(), seen.looks().end(), CursorLook::Hidden),
              static_cast<std::ptrdiff_t>(seen.looks().size()))
        << c.what;
  }
}


// A typed character code page 437 has no form for (the euro sign, a tick) is
// refused with one Beep, in a field being edited and on the main screen;
// the characters around it are typed as usual.
TEST(SongEditor, ACharacterWithoutACodePageFormIsRefusedWithOneBeep) {
  const NoteTiming beep = ToneGenerator::ComputeNoteTiming(
      ToneGenerator::kLoopPassesPerTick * ToneGenerator::kCalibrationFactor, 1, 0, 32, 120, 100, 7, 0, 0);
  struct Case {
    const char* what;
    bool in_editor;
    std::u32string typed;
    std::size_t beeps;
  };
  const Case cases[] = {
      {"euro sign in the title", true, U"x\u20ACy", 1},
      {"tick and euro sign in the title", true, U"\u2713x\u20AC", 2},
      {"a code page letter is typed, not refused", true, U"\u00FCx", 0},
      {"euro sign on the main screen", false, U"\u20AC", 1},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kThreeSongs);
    std::size_t before = 0;
    if (c.in_editor) m.keys.key(keys::kF6).key(keys::kEnd);
    m.keys.then([&] { before = m.audio.changes().size(); }).typed(c.typed).then([&] {
      const std::vector<ToneChange>& changes = m.audio.changes();
      ASSERT_EQ(changes.size(), before + 2 * c.beeps) << c.what;
      for (std::size_t i = before; i < changes.size(); i += 2) {
        EXPECT_EQ(changes[i].divisor, beep.divisor) << c.what;
        EXPECT_EQ(changes[i + 1].divisor, 0) << c.what;
        EXPECT_EQ(changes[i + 1].when - changes[i].when, static_cast<PitClocks>(beep.on * beep.divisor)) << c.what;
      }
    });
    if (c.in_editor) m.keys.key(keys::kEnter);
    leaveSaving(m);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.what;
    std::string title = "Alpha";
    for (char32_t ch : c.typed) {
      if (ch == U'x' || ch == U'y') title += static_cast<char>(ch);
      if (ch == U'\u00FC') title += '\x81';
    }
    EXPECT_EQ(songsOf(m)[0].title, title) << c.what;
  }
}

}  // namespace
}  // namespace tarvik::test
