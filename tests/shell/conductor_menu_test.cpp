#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/pit_time.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlS = 0x1F13;
constexpr std::uint16_t kAltPlus = 0x8300;
constexpr std::uint16_t kAltMinus = 0x8200;
constexpr std::uint16_t kAltF = 0x2100;
constexpr std::uint16_t kAltS = 0x1F00;

// One whole note at tempo 120: two seconds at 100%, long enough that the
// whole periods of the tone hardly round its length.
constexpr const char* kOneNote = "Tune\r\nT120L1C\r\n";

std::uint16_t letter(char c) { return ScriptedKeys::keyWordFor(c); }

// The Selections pull-down, then its "Conductor".
void openConductor(TestMachine& m) { m.keys.key(kCtrlS).key(keys::kEnter); }

// After the Conductor has finished: its pull-down opens again when it was
// cancelled, then the Menu Bar and the program end with Esc.
void leave(TestMachine& m, bool cancelled) {
  if (cancelled) m.keys.key(keys::kEsc);
  m.keys.key(keys::kEsc);
}

TEST(ConductorMenu, ShowsItsItemsAndEachSelectionList) {
  struct Case {
    char item;
    const char* golden;
  };
  const std::vector<Case> cases = {
      {0, "conductor_menu"},           {'t', "conductor_select_tempo"},       {'v', "conductor_select_version"},
      {'p', "conductor_select_pitch"}, {'w', "conductor_wait_between_songs"},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kOneNote);
    openConductor(m);
    if (c.item != 0) m.keys.key(letter(c.item));
    m.keys.then([&] { expectScreen(m.screen(), c.golden); });
    // Esc leaves the list, then the menu with nothing changed.
    if (c.item != 0) m.keys.key(keys::kEsc);
    m.keys.key(keys::kEsc);
    leave(m, true);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.golden;
    EXPECT_TRUE(m.keys.empty()) << c.golden;
  }
}

// The first tone F4 plays after `menu_keys` were typed in the Conductor
// (none: the Conductor is not opened): its divisor and how long it sounds.
struct FirstTone {
  std::uint16_t divisor = 0;
  PitClocks length{0};
};

FirstTone firstTone(const std::string& song_file, const std::vector<std::uint16_t>& menu_keys) {
  TestMachine m;
  m.writeFile("SONGS.SNG", song_file);
  if (!menu_keys.empty()) {
    openConductor(m);
    for (std::uint16_t key : menu_keys) m.keys.key(key);
    m.keys.key(keys::kF3);
  }
  PitClocks from{0};
  m.keys.then([&] { from = m.clock.now(); }).key(keys::kF4).then([&] {
    // Background music sounds on the timer tick while the program waits.
    m.keys.keyAt(m.clock.now() + 3 * kPitClocksPerSecond, keys::kEsc);
  });
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
  const std::vector<ToneChange>& changes = m.audio.changes();
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    if (changes[i].when >= from && changes[i].divisor != 0) {
      return {changes[i].divisor, changes[i + 1].when - changes[i].when};
    }
  }
  ADD_FAILURE() << "no note played";
  return {};
}

// "K. 400%", kept with F3: the next note lasts a quarter of what it did.
TEST(ConductorMenu, FourHundredPercentMakesTheNextNoteFourTimesShorter) {
  const FirstTone plain = firstTone(kOneNote, {});
  const FirstTone fast = firstTone(kOneNote, {letter('t'), letter('k')});
  ASSERT_GT(fast.length, PitClocks{0});
  EXPECT_EQ(fast.divisor, plain.divisor);
  EXPECT_NEAR(static_cast<double>(plain.length.count()) / static_cast<double>(fast.length.count()), 4.0, 0.01);
}

// Bass, chosen in the menu, plays the next note two octaves lower, in the
// foreground and in background music written after the choice.
TEST(ConductorMenu, BassPlaysTheNextNoteTwoOctavesLower) {
  for (const char* song : {"Tune\r\nT120L1C\r\n", "Tune\r\nMBT120L1C\r\n"}) {
    const FirstTone plain = firstTone(song, {});
    const FirstTone bass = firstTone(song, {letter('p'), letter('b')});
    ASSERT_NE(plain.divisor, 0) << song;
    EXPECT_NEAR(static_cast<double>(bass.divisor) / plain.divisor, 4.0, 0.01) << song;
  }
}

// "K. 400%" sets step 9 and 400%, and the Status Line shows it while the
// menu is still open.
TEST(ConductorMenu, StatusLineShowsTheChosenTempoAtOnce) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kOneNote);
  openConductor(m);
  m.keys.key(letter('t')).key(letter('k')).then([&] {
    EXPECT_EQ(m.program->conductor().tempoStep, 9);
    EXPECT_EQ(m.program->conductor().tempoPercentage, 400);
    expectScreen(m.screen(), "conductor_status_text");
  });
  m.keys.key(keys::kF3);
  leave(m, false);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

// The Status Line follows every choice of voice, version and tempo, after
// the lock indicators.
TEST(ConductorMenu, StatusTextFollowsEveryChoice) {
  struct Case {
    char list;
    char item;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {'p', 's', "Soprano   Full   Tempo 100%"}, {'p', 'a', "Alto      Full   Tempo 100%"},
      {'p', 't', "Tenor     Full   Tempo 100%"}, {'p', 'b', "Bass      Full   Tempo 100%"},
      {'v', 'b', "Contralto Brief  Tempo 100%"}, {'t', 'a', "Contralto Full   Tempo  12%"},
      {'t', 'l', "Contralto Full   Tempo 800%"},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kOneNote);
    openConductor(m);
    m.keys.key(letter(c.list)).key(letter(c.item)).then([&] {
      std::string row;
      for (int column = 50; column < 50 + 27; ++column) row += static_cast<char>(m.memory().character(24, column));
      EXPECT_EQ(row, c.shown) << m.screen();
    });
    m.keys.key(keys::kF3);
    leave(m, false);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.shown;
    EXPECT_TRUE(m.keys.empty()) << c.shown;
  }
}

// Esc after changes asks; YES puts every kept setting back, NO returns to
// the menu with the changes in force.
TEST(ConductorMenu, CancelAsksAndYesPutsTheSettingsBack) {
  for (bool yes : {true, false}) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kOneNote);
    openConductor(m);
    m.keys.key(letter('p')).key(letter('b')).key(letter('c'));
    if (yes) m.keys.then([&] { expectScreen(m.screen(), "conductor_clock_message"); });
    // The key that ends the message is dropped.
    m.keys.key(letter('x')).key(keys::kEsc);
    if (yes) m.keys.then([&] { expectScreen(m.screen(), "conductor_cancel_question"); });
    m.keys.key(yes ? keys::kEnter : letter('n'));
    if (!yes) {
      m.keys.then([&] {
        EXPECT_FALSE(onScreen(m.memory(), "Cancel changes")) << m.screen();
        EXPECT_TRUE(onScreen(m.memory(), "Conductor Functions")) << m.screen();
      });
      m.keys.key(keys::kF3);
    }
    leave(m, yes);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << yes;
    EXPECT_TRUE(m.keys.empty()) << yes;
    const ConductorSettings& conductor = m.program->conductor();
    EXPECT_EQ(conductor.pitchVoice, yes ? 0 : -2) << yes;
    EXPECT_EQ(conductor.clockUpdateOff, yes ? 0 : 1) << yes;
  }
}

// Nothing changed (the same choice again, a list left with Esc): Esc asks
// nothing. A switch flipped twice is as it was, but counts as a change.
TEST(ConductorMenu, OnlyChangesAreAskedAbout) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"same pitch", {letter('p'), keys::kEnter}, false},
      {"same version", {letter('v'), keys::kEnter}, false},
      {"same tempo", {letter('t'), keys::kEnter}, false},
      {"tempo list left", {letter('t'), keys::kDown, keys::kEsc}, false},
      {"same wait", {letter('w'), keys::kEnter}, true},
      {"clock twice", {letter('c'), letter('x'), letter('c'), letter('x')}, true},
      // The Hot Keys change the same settings while the menu is open.
      {"Alt +", {kAltPlus}, true},
      {"Alt -", {kAltMinus}, true},
      {"Alt F", {kAltF}, true},
      {"Alt S", {kAltS}, true},
      {"Alt + and back with Alt -", {kAltPlus, kAltMinus}, true},
      {"Alt F in the tempo list, left with Esc", {letter('t'), kAltF, keys::kEsc}, true},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kOneNote);
    openConductor(m);
    for (std::uint16_t key : c.keys) m.keys.key(key);
    m.keys.key(keys::kEsc).then([&] {
      EXPECT_EQ(onScreen(m.memory(), "Cancel changes to conductor settings ?"), c.asks) << c.name << m.screen();
    });
    if (c.asks) m.keys.key(keys::kEnter);
    leave(m, true);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.name;
    EXPECT_TRUE(m.keys.empty()) << c.name;
    EXPECT_EQ(m.program->conductor().clockUpdateOff, 0) << c.name;
    // Yes put back what a Hot Key changed too.
    EXPECT_EQ(m.program->conductor().pitchVoice, 0) << c.name;
    EXPECT_EQ(m.program->conductor().tempoStep, ConductorSettings::kDefaultTempoStep) << c.name;
  }
}

// A switch's message stands about two seconds unless a key comes, and that
// key is only for the message.
TEST(ConductorMenu, SwitchMessageGoesWithAKeyOrAfterAboutTwoSeconds) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kOneNote);
  openConductor(m);
  PitClocks start{0};
  std::size_t tones = 0;
  m.keys.then([&] {
    start = m.clock.now();
    tones = m.audio.changes().size();
    // Typed while the first message stands: it goes, and the menu never
    // sees the key (it would beep).
    m.keys.keyAt(start + pitFromMilliseconds(1900), letter('x'));
    // The second message goes by itself long before F3 comes; had it waited
    // for a key, it would take the F3 and Esc would ask about the changes.
    m.keys.key(letter('n'));
    m.keys.keyAt(start + 6 * kPitClocksPerSecond, keys::kF3);
    m.keys.key(keys::kEsc);
  });
  m.keys.key(letter('n'));
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
  EXPECT_EQ(m.audio.changes().size(), tones);
  EXPECT_EQ(m.program->conductor().noteDisplayOff, 0);
}

}  // namespace
}  // namespace tarvik::test
