/*
 * Runs the program on a TestMachine with /P and /X and checks its exit code, farewell text, files
 * and recorded tones. Every key is queued before run(), which returns once the program has ended,
 * so anything to be seen midway goes into a then() callback. Each case gets a fresh machine, so
 * that no files or keys carry over. The last test starts the program with a plain path and checks
 * that a slash in it triggers neither mode.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr const char* kSongs = "One\r\nC\r\nTwo\r\nD\r\n";

// A change to divisor 0 does not count as a tone, so a recording that holds only such changes, or
// none, gives false.
bool anyTone(const RecordingAudio& audio) {
  for (const ToneChange& change : audio.changes()) {
    if (change.divisor != 0) return true;
  }
  return false;
}

// A run from a script: the keys given stand for the Esc with which the
// batch keyboard answers every question.
struct ScriptRun {
  // The body runs after m has been built, so the flag is in place before any run().
  ScriptRun() { m.host.interactive = false; }
  TestMachine m;
};

TEST(BatchModes, WithoutATerminalAFailureSaysSoAndEndsWithOne) {
  struct Case {
    std::vector<std::string> arguments;
    int questions;  // answered with Esc, as nobody is there
    const char* farewell;
  };
  // A missing name ends the run before any question; a name that cannot be loaded costs one.
  // "nothere" is reported in capitals with .SNG added.
  const Case cases[] = {
      {{"/P", "nothere"}, 1, "tarvik: NOTHERE.SNG: no such song file.\n"},
      {{"/X", "nothere"}, 1, "tarvik: NOTHERE.SNG: no such song file.\n"},
      {{"/P"}, 0, "tarvik: /P needs a song file name.\n"},
      {{"/X"}, 0, "tarvik: /X needs a song file name.\n"},
      {{"/P", "adir.sng"}, 1, "tarvik: ADIR.SNG: cannot read the song file.\n"},
      {{"/X", "adir.sng"}, 1, "tarvik: ADIR.SNG: cannot read the song file.\n"},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    // A directory under a song file's name can be found but not read as a file. It is made in
    // every case, so one expected listing fits them all.
    std::filesystem::create_directory("adir.sng");
    for (int i = 0; i < c.questions; ++i) run.m.keys.key(keys::kEsc);
    EXPECT_EQ(run.m.run(c.arguments), 1) << c.farewell;
    EXPECT_EQ(run.m.program->farewellText(), c.farewell);
    // A key left over means that fewer questions were asked than the case states.
    EXPECT_TRUE(run.m.keys.empty()) << c.farewell;
    // No output file, and no song file made.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"adir.sng"}) << c.farewell;
  }
}

TEST(BatchModes, ASongFileWithoutSongsIsNothingDone) {
  // No keys are queued, so the outcome must be reached without a question, with a terminal or
  // without.
  for (const bool interactive : {false, true}) {
    TestMachine m;
    m.host.interactive = interactive;
    m.writeFile("EMPTY.SNG", "");
    EXPECT_EQ(m.run({"/P", "empty"}), 1) << interactive;
    EXPECT_EQ(m.program->farewellText(), "tarvik: EMPTY.SNG: no songs to play.\n");
  }
}

TEST(BatchModes, ExportingOverAnExistingFileNeedsSomebodyToAnswer) {
  ScriptRun run;
  run.m.writeFile("SONGS.SNG", kSongs);
  run.m.writeFile("SONGS.DAT", "old");
  run.m.keys.key(keys::kEsc);
  EXPECT_EQ(run.m.run({"/X", "SONGS.SNG"}), 1);
  EXPECT_EQ(run.m.program->farewellText(),
            "tarvik: SONGS.DAT exists and there is no terminal to ask; no songs exported.\n");
  EXPECT_EQ(run.m.readFile("SONGS.DAT"), "old");
}

TEST(BatchModes, ChoosingCancelExportIsAnOrderlyEnd) {
  for (bool by_esc : {false, true}) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kSongs);
    m.writeFile("SONGS.DAT", "old");
    // Two Downs and Enter reach the cancelling choice; Esc must have the same effect.
    if (by_esc) {
      m.keys.key(keys::kEsc);
    } else {
      m.keys.key(keys::kDown).key(keys::kDown).key(keys::kEnter);
    }
    // The same existing file ends a run without a terminal with 1; here somebody decided, so it is
    // 0 and no farewell.
    EXPECT_EQ(m.run({"/X", "SONGS.SNG"}), 0) << by_esc;
    EXPECT_EQ(m.program->farewellText(), "") << by_esc;
    EXPECT_EQ(m.readFile("SONGS.DAT"), "old");
  }
}

TEST(BatchModes, PlayAndExportTogetherExportAndPlayNothing) {
  // The second form puts the qualifiers after the name, in the other order and joined in one
  // argument.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/P", "/X", "SONGS.SNG"}, std::vector<std::string>{"SONGS.SNG", "/X/P"}}) {
    ScriptRun run;
    run.m.writeFile("SONGS.SNG", kSongs);
    EXPECT_EQ(run.m.run(arguments), 0);
    // An exported song is its title with "$" in front, its music, and a line of one blank: "One",
    // "C" becomes "$One", "C", " ".
    EXPECT_EQ(run.m.readFile("SONGS.DAT"), "$One\r\nC\r\n \r\n$Two\r\nD\r\n \r\n");
    EXPECT_FALSE(anyTone(run.m.audio));
  }
}

TEST(BatchModes, ThePlayOnlyModeStillPlaysEverySong) {
  ScriptRun run;
  run.m.writeFile("SONGS.SNG", kSongs);
  EXPECT_EQ(run.m.run({"/P", "SONGS.SNG"}), 0);
  EXPECT_EQ(run.m.program->farewellText(), "");
  // This also shows that anyTone() does find tones for these songs, which gives its false in the
  // test above a meaning.
  EXPECT_TRUE(anyTone(run.m.audio));
}

// The notice must not wait until every song has been played or exported.
TEST(BatchModes, TheShortenedNoticeComesBeforeTheFirstSong) {
  const std::string songs = std::string(100, 'T') + "\r\nC\r\nTwo\r\nD\r\n";
  for (const char* qualifier : {"/P", "/X"}) {
    TestMachine m;
    m.writeFile("SONGS.SNG", songs);
    // All three start with values that fail the checks below, so a callback that never runs cannot
    // pass for success.
    bool notice_shown = false;
    bool played_before = true;
    std::string exported_before = "?";
    m.keys
        .then([&] {
          std::string row;
          for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) row += static_cast<char>(m.memory().character(r, c));
          }
          notice_shown = row.find("have been shortened") != std::string::npos;
          played_before = anyTone(m.audio);
          exported_before = m.readFile("SONGS.DAT");
        })
        .key(keys::kEsc);
    EXPECT_EQ(m.run({qualifier, "SONGS.SNG"}), 0) << qualifier;
    EXPECT_TRUE(notice_shown) << qualifier;
    EXPECT_FALSE(played_before) << qualifier;
    EXPECT_EQ(exported_before, "") << qualifier;
    EXPECT_TRUE(m.keys.empty()) << qualifier;
  }
}

TEST(CommandLinePaths, ASlashInAFileNameIsNoQualifier) {
  struct Case {
    const char* argument;
    const char* file;
  };
  // "/P" and "/X" begin the file names here, just where a qualifier could be read. Only
  // "./Pop.sng" is written differently from the file it names.
  const Case cases[] = {{"sub/Pop.sng", "sub/Pop.sng"}, {"sub/Xmas.sng", "sub/Xmas.sng"}, {"./Pop.sng", "Pop.sng"}};
  for (const Case& c : cases) {
    TestMachine m;
    std::filesystem::create_directory("sub");
    m.writeFile(c.file, kSongs);
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({c.argument}), 0) << c.argument;
    // The main screen opened on the file: nothing played, nothing exported.
    EXPECT_EQ(m.program->library().songs().size(), 2u) << c.argument;
    EXPECT_FALSE(anyTone(m.audio)) << c.argument;
    EXPECT_FALSE(std::filesystem::exists("sub/XMAS.DAT")) << c.argument;
  }
}

}  // namespace
}  // namespace tarvik::test
