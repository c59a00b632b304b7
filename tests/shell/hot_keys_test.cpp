#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "music/tone_generator.h"
#include "shell/hot_keys.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

using bios_key::kAltC;
using bios_key::kAltD;
using bios_key::kAltF;
using bios_key::kAltH;
using bios_key::kAltMinus;
using bios_key::kAltPlus;
using bios_key::kAltR;
using bios_key::kAltS;

// Two quarter notes at tempo 120: half a second each.
constexpr const char* kTwoNotes = "Two\r\nT120L4CC\r\n";

std::vector<ToneChange> tonesSince(const TestMachine& m, PitClocks from) {
  std::vector<ToneChange> out;
  for (const ToneChange& change : m.audio.changes()) {
    // The bound is inclusive, so a change at exactly this time, such as the song's first tone, is
    // kept. Times stay absolute.
    if (change.when >= from) out.push_back(change);
  }
  return out;
}

// F4 plays the song; `hot_key`, when given, arrives a quarter of a second
// into its first note. The tones from the song's first one on.
std::vector<ToneChange> playTwoNotes(std::optional<std::uint16_t> hot_key, PitClocks first_tone) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kTwoNotes);
  m.keys.key(keys::kF4);
  if (hot_key) {
    // A quarter of a second is the middle of the first half-second note, well away from both of
    // its ends.
    m.keys.keyAt(first_tone + kPitClocksPerSecond / 4, *hot_key);
    // At a time of its own: it must also end whatever the key might start.
    m.keys.keyAt(first_tone + 5 * kPitClocksPerSecond, keys::kEsc);
  } else {
    m.keys.key(keys::kEsc);
  }
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  return tonesSince(m, first_tone);
}

struct Played {
  std::vector<ToneChange> plain;
  PitClocks first_tone;
};

Played playPlain() {
  std::vector<ToneChange> all = playTwoNotes(std::nullopt, PitClocks{0});
  // The song's first C: the first tone after start-up's quiet.
  PitClocks first{0};
  for (const ToneChange& change : all) {
    if (change.divisor != 0) {
      first = change.when;
      break;
    }
  }
  return {playTwoNotes(std::nullopt, first), first};
}

std::vector<std::uint16_t> divisors(const std::vector<ToneChange>& changes) {
  std::vector<std::uint16_t> out;
  for (const ToneChange& change : changes) {
    if (change.divisor != 0) out.push_back(change.divisor);
  }
  return out;
}

TEST(HotKeys, AKeyDuringANoteActsOnTheNextNoteAndDoesNotCutThisOne) {
  const Played plain = playPlain();
  ASSERT_EQ(divisors(plain.plain).size(), 2u);
  // Protects the indexes used below: 0 and 2 are the starts of the two notes, 1 and 3 the changes
  // that end them.
  ASSERT_GE(plain.plain.size(), 4u);

  // Alt + : the second C an octave up, the first as long as before and the
  // second on time.
  const std::vector<ToneChange> raised = playTwoNotes(kAltPlus, plain.first_tone);
  ASSERT_EQ(raised.size(), plain.plain.size());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(raised[i].when, plain.plain[i].when) << i;
  EXPECT_EQ(divisors(raised)[0], divisors(plain.plain)[0]);
  // An octave up doubles the frequency and so halves the divisor. Rounding may differ by one: 2281
  // / 2 is 1140 here, while a divisor worked out from the frequency could be 1141.
  EXPECT_NEAR(divisors(raised)[1], divisors(plain.plain)[1] / 2, 1);

  // Alt F: the first note as long as before, the second shorter.
  const std::vector<ToneChange> faster = playTwoNotes(kAltF, plain.first_tone);
  ASSERT_EQ(faster.size(), plain.plain.size());
  EXPECT_EQ(faster[1].when, plain.plain[1].when);
  EXPECT_EQ(faster[2].when, plain.plain[2].when);
  EXPECT_LT(faster[3].when - faster[2].when, plain.plain[3].when - plain.plain[2].when);
  // Tempo changes how long notes last and must leave their pitch alone.
  EXPECT_EQ(divisors(faster), divisors(plain.plain));

  // Alt R inside a playing string is taken and does nothing: the song goes
  // on as if nothing was pressed.
  const std::vector<ToneChange> random = playTwoNotes(kAltR, plain.first_tone);
  EXPECT_EQ(random, plain.plain);
}

// The default Beep: the C of octave 1 as a thirty-second note at tempo 120,
// 100% and the middle voice.
const NoteTiming kBeep = ToneGenerator::ComputeNoteTiming(
    ToneGenerator::kLoopPassesPerTick * ToneGenerator::kCalibrationFactor, 1, 0, 32, 120, 100, 7, 0, 0);

TEST(HotKeys, VoiceAndTempoStopAtTheEndsOfTheirRangesWithABeep) {
  struct Case {
    const char* name;
    std::uint16_t key;
    int presses;
    int voice;
    int tempo_step;
  };
  const Case cases[] = {
      {"Alt +", kAltPlus, 3, 2, 5},
      {"Alt -", kAltMinus, 3, -2, 5},
      {"Alt F", kAltF, 6, 0, 10},
      {"Alt S", kAltS, 6, 0, 0},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoNotes);
    std::size_t before_last = 0;
    for (int i = 0; i < c.presses; ++i) {
      if (i == c.presses - 1) m.keys.then([&] { before_last = m.audio.changes().size(); });
      m.keys.key(c.key);
    }
    m.keys.then([&] {
      EXPECT_EQ(m.program->conductor().pitchVoice, c.voice) << c.name;
      EXPECT_EQ(m.program->conductor().tempoStep, c.tempo_step) << c.name;
      // The press past the end only beeps, with the one Beep there is
      // whatever the tempo and voice have come to: at Bass or 800% the
      // refused key's note would be a 33 Hz hum or an 8 ms click.
      const std::vector<ToneChange>& changes = m.audio.changes();
      ASSERT_EQ(changes.size(), before_last + 2) << c.name;
      EXPECT_EQ(changes[before_last].divisor, kBeep.divisor) << c.name;
      EXPECT_EQ(changes[before_last + 1].divisor, 0) << c.name;
      EXPECT_EQ(changes[before_last + 1].when - changes[before_last].when,
                PitClocks{kBeep.on * kBeep.divisor})
          << c.name;
    });
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.name;
  }
}

TEST(HotKeys, TheMenuListsTheHotKeysAndItsChoiceActsAsTheKey) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kTwoNotes);
  m.keys.key(kAltH)
      .then([&] { expectScreen(m.screen(), "hot_keys_menu"); })
      // Alt-H inside the menu does nothing.
      .key(kAltH)
      .then([&] { expectScreen(m.screen(), "hot_keys_menu"); })
      .key(ScriptedKeys::keyWordFor('r'))
      .then([&] { EXPECT_EQ(m.program->conductor().pitchVoice, 1); })
      .key(kAltH)
      // "Exit Tarvik" is Alt 0: no changes, so the program ends.
      .key(ScriptedKeys::keyWordFor('e'));
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  // No Esc is queued, so the program must have ended through the menu's exit item, with its letter
  // as the last key read.
  EXPECT_TRUE(m.keys.empty());
}

// Each line of the menu begins with its own hot letter and ends with the
// name of the key it stands for, in one column.
TEST(HotKeys, TheMenuItemsHaveHotLettersAndNameTheirKeys) {
  const ItemList items = HotKeys::menuItems();
  ASSERT_FALSE(items.empty());
  std::string letters;
  for (std::string_view item : items) {
    ASSERT_FALSE(item.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(item[0]))) << item;
    EXPECT_EQ(letters.find(item[0]), std::string::npos) << item;
    letters += item[0];
    EXPECT_EQ(item.size(), items[0].size()) << item;
    const std::string_view key = item.substr(item.size() - 5);
    EXPECT_TRUE(key == "   F1" || key.starts_with("Alt ")) << item;
  }
}

// One play run at a time: random play, asked for by Alt R or from the Hot
// Keys Menu in the wait between two songs of F5, does not start inside it;
// the run goes on as if nothing had been pressed.
TEST(HotKeys, RandomPlayDoesNotStartInsideAPlayRun) {
  constexpr std::uint16_t kLetterP = 0x1970;
  // Two songs of one half-second note, with the two-second wait after each.
  const std::string songs = "One\r\nT120L4C\r\nTwo\r\nT120L4D\r\n";
  const PitClocks in_first_wait = kPitClocksPerSecond;
  // Ends random play, should it have started; the run itself is over by then.
  const PitClocks late = 20 * kPitClocksPerSecond;
  struct Case {
    const char* what;
    std::vector<std::uint16_t> timed;  // at in_first_wait
    std::vector<std::uint16_t> answers;  // typed when the program waits
  };
  const Case cases[] = {
      {"nothing pressed", {}, {}},
      {"Alt R", {kAltR}, {}},
      {"Play Songs Randomly from the Hot Keys Menu", {kAltH}, {kLetterP}},
  };
  std::vector<ToneChange> plain;
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", songs);
    m.keys.key(keys::kF5);
    for (std::uint16_t key : c.timed) m.keys.keyAt(in_first_wait, key);
    for (std::uint16_t key : c.answers) m.keys.key(key);
    m.keys.keyAt(late, keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.what;
    if (c.timed.empty()) {
      plain = m.audio.changes();
      ASSERT_EQ(divisors(plain).size(), 2u);
      continue;
    }
    EXPECT_EQ(divisors(m.audio.changes()), divisors(plain)) << c.what;
  }
}

std::string clockText(const TestMachine& m) {
  std::string out;
  for (int column = 0; column < 8; ++column) out += static_cast<char>(m.memory().character(24, column));
  return out;
}

TEST(HotKeys, AltCStepsFromTimeOfDayToAStopwatchToNoClockAndBack) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kTwoNotes);
  using Mode = HotKeys::ClockMode;
  m.keys.then([&] { EXPECT_EQ(m.program->hotKeys().clockMode(), Mode::TimeOfDay); })
      .key(kAltC)
      .then([&] {
        EXPECT_EQ(m.program->hotKeys().clockMode(), Mode::Stopwatch);
        EXPECT_EQ(clockText(m), "00:00:00");
      })
      .key(kAltC)
      .then([&] {
        EXPECT_EQ(m.program->hotKeys().clockMode(), Mode::Off);
        // A negative base marks the clock as off, while 0 below means the time of day.
        EXPECT_LT(m.program->keyboardInput().clockBase(), 0);
        EXPECT_EQ(clockText(m), "        ");
      })
      .key(kAltC)
      .then([&] {
        EXPECT_EQ(m.program->hotKeys().clockMode(), Mode::TimeOfDay);
        EXPECT_EQ(m.program->keyboardInput().clockBase(), 0);
        // The time of day differs from run to run, so only the separator's place is checked.
        EXPECT_EQ(clockText(m)[2], ':');
      })
      .key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

// $SHELL for the length of a test.
class ShellVariable {
 public:
  explicit ShellVariable(const std::string& value) {
    // The old value is copied before setenv, which may make the pointer from getenv invalid.
    if (const char* old = std::getenv("SHELL")) saved_ = old;
    setenv("SHELL", value.c_str(), 1);
  }
  ~ShellVariable() {
    if (saved_) {
      setenv("SHELL", saved_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

 private:
  // Empty when SHELL was not set at all, which differs from set to an empty text; the destructor
  // then removes the variable again.
  std::optional<std::string> saved_;
};

TEST(HotKeys, AltDRunsTheUserShellAndTheScreenComesBack) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kTwoNotes);
  const ShellVariable shell("/some/shell");
  std::string before;
  std::vector<std::string> ran;
  m.keys.then([&] {
          before = m.screen();
          // Stands in for the real shell: it records the name it was given and reports success, so
          // no process is started.
          m.program->hotKeys().setShellRunner([&](const std::string& name) {
            ran.push_back(name);
            return true;
          });
        })
      .key(kAltD)
      .then([&] {
        EXPECT_EQ(ran, std::vector<std::string>{"/some/shell"});
        EXPECT_EQ(m.screen(), before);
        // From here on the runner reports failure, so the second Alt-D must show the message, and
        // Esc must bring the old screen back.
        m.program->hotKeys().setShellRunner([](const std::string&) { return false; });
      })
      .key(kAltD)
      .then([&] { EXPECT_NE(m.screen().find("Cannot start the command shell."), std::string::npos); })
      .key(keys::kEsc)
      .then([&] { EXPECT_EQ(m.screen(), before); })
      .key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

// Keys that came with Alt D (typed fast, pasted) were meant for the shell,
// and so were those it left unread when it ended: none acts here. Letters
// would move the bar, Space start moving a song, Enter ask to exit, Del ask
// to delete a song.
TEST(HotKeys, KeysAroundTheShellNeverActHere) {
  const std::vector<std::uint16_t> typed = {ScriptedKeys::keyWordFor('j'), ScriptedKeys::keyWordFor(' '),
                                            keys::kEnter, keys::kDel, keys::kDown};
  TestMachine m;
  m.writeFile("SONGS.SNG", "One\r\nT120L4C\r\nTwo\r\nT120L4D\r\nJuliet\r\nT120L4E\r\n");
  const PitClocks at = kPitClocksPerSecond;
  const PitClocks shell_time = 5 * kPitClocksPerSecond;
  std::string before;
  int shells = 0;
  m.keys.then([&] {
    before = m.screen();
    m.program->hotKeys().setShellRunner([&](const std::string&) {
      ++shells;
      // The user's session in the shell; what comes meanwhile and is not
      // read by the shell is left behind when it ends.
      m.clock.advance(shell_time);
      return true;
    });
  });
  m.keys.keyAt(at, kAltD);
  for (std::uint16_t key : typed) m.keys.keyAt(at, key);
  for (std::uint16_t key : typed) m.keys.keyAt(at + shell_time / 2, key);
  m.keys.then([&] {
    EXPECT_EQ(shells, 1);
    EXPECT_EQ(m.screen(), before);
  });
  // Keys typed after the shell act again.
  m.keys.key(keys::kDown).then([&] { EXPECT_NE(m.screen(), before); }).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
  EXPECT_EQ(m.program->library().songs().size(), 3u);
}

}  // namespace
}  // namespace tarvik::test
