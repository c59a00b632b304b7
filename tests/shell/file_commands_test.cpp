/*
 * Runs the File pull-down's commands and the start-up question for a song file against a scripted
 * keyboard, then checks the screen, the song library and the files left in the test's own
 * directory. The helpers of FileMachine only queue keys and checks in order; nothing happens until
 * quit, quitDiscarding or runAll starts the program, which then works through the script. Each
 * test therefore queues its whole story first and ends with one of those three calls. A queued
 * check sees the program between two keys, while expectations after the run see only what was left
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlF = 0x2106;

// A song is two lines, title then music, each ended by CR LF. Files are compared with these
// strings byte for byte, so a save has to reproduce this layout exactly.
constexpr const char* kFive = "S0\r\nC\r\nS1\r\nD\r\nS2\r\nE\r\nS3\r\nF\r\nS4\r\nG\r\n";
// What a save must write after deleteFirst(): kFive without S0 and its music line.
constexpr const char* kFourAfterDelete = "S1\r\nD\r\nS2\r\nE\r\nS3\r\nF\r\nS4\r\nG\r\n";
constexpr const char* kThree = "T0\r\nA\r\nT1\r\nB\r\nT2\r\nC\r\n";

// A machine on SONGS.SNG of five songs, the file commands a letter away.
struct FileMachine : TestMachine {
  // Written before run(), so the program finds it at start. Files a test adds in its body are
  // there in time for the same reason.
  FileMachine() { writeFile("SONGS.SNG", kFive); }

  // The File pull-down's item with this hot letter.
  FileMachine& command(char letter) {
    // The letter is a hot letter only while the pull-down is open, so any message or box must have
    // been closed earlier in the script.
    keys.key(kCtrlF).key(ScriptedKeys::keyWordFor(letter));
    return *this;
  }
  // Types a name into the file-name box and ends it with Enter.
  FileMachine& name(std::string_view typed) {
    // An empty name queues Enter alone, which is how the tests give an empty answer.
    keys.text(typed).key(keys::kEnter);
    return *this;
  }
  // Answers a YES/NO question, which must already be standing at this point of the script.
  FileMachine& answer(char yes_or_no) {
    keys.text(std::string(1, yes_or_no));
    return *this;
  }
  // Deletes the current song (the first), which sets the changed flag.
  FileMachine& deleteFirst() {
    keys.key(keys::kDel);
    return answer('y');
  }
  // `look` runs inside run(), after the keys queued before it and ahead of those queued later.
  // Whatever it captures by reference must still exist then, so the tests capture locals declared
  // before the run.
  FileMachine& check(std::function<void()> look) {
    keys.then(std::move(look));
    return *this;
  }
  bool shows(std::string_view text) const { return onScreen(memory(), text); }
  // Every title is followed by a semicolon, so one comparison covers both the songs and their
  // order: "S1;S2;S3;S4;" after deleteFirst(), and "" for an empty library.
  std::string titles() {
    std::string found;
    for (const SongRecord* song = program->library().songs().head(); song != nullptr; song = song->next) {
      found += std::string(song->text->title()) + ";";
    }
    return found;
  }
  bool exists(const std::string& name) const { return directory.exists(name); }
  // Leaves without saving: Esc, and YES to throwing changes away.
  int quitDiscarding() {
    // Fits only when changes are pending. With nothing changed Esc leaves at once, the 'y' stays
    // in the script, and runAll() reports it.
    keys.key(keys::kEsc);
    answer('y');
    return runAll({"SONGS.SNG"});
  }
  // For a library without unsaved changes: no answer is queued for a question, so a successful
  // quit() also shows that the changed flag was clear.
  int quit() {
    keys.key(keys::kEsc);
    return runAll({"SONGS.SNG"});
  }
  // Runs the program; every key of the script must have been taken, so
  // that no step was skipped by an early end.
  int runAll(const std::vector<std::string>& arguments) {
    const int code = run(arguments);
    EXPECT_TRUE(keys.empty()) << "the program ended before the script did";
    return code;
  }
};

TEST(FileSave, WritesTheSongsAndClearsTheChangedFlag) {
  FileMachine m;
  // Starts false so that the expectation after the run fails both when the notice is still up and
  // when the check was never reached.
  bool told = false;
  m.deleteFirst().command('s').check([&] {
    told = !m.shows("Saving songs...");
    // Read while the program is still running, which shows that the command itself wrote the file
    // and not the way out.
    EXPECT_EQ(m.readFile("SONGS.SNG"), kFourAfterDelete);
  });
  // Unchanged now: Esc leaves at once.
  EXPECT_EQ(m.quit(), 0);
  EXPECT_TRUE(told) << "the notice is closed";
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFourAfterDelete);
}

TEST(FileSave, AReadOnlyFileIsNeverReplacedAndTheFailureIsTold) {
  FileMachine m;
  // Set after the constructor has written the file and before the program starts, so the load
  // already finds it read-only.
  ASSERT_EQ(::chmod((m.directory.path() + "/SONGS.SNG").c_str(), 0444), 0);
  // The load tells that changes cannot be saved.
  m.keys.key(keys::kEsc);
  m.deleteFirst().command('s').check([&] {
    EXPECT_TRUE(m.shows("Song file is read-only; changes were not saved.")) << m.screen();
  });
  m.keys.key(keys::kEsc);
  // A failed save must keep the flag; quitDiscarding() then relies on it to get the question its
  // 'y' answers.
  m.check([&] { EXPECT_TRUE(m.program->library().changed()); });
  EXPECT_EQ(m.quitDiscarding(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
  EXPECT_EQ(std::filesystem::directory_iterator(m.directory.path())->path().filename(), "SONGS.SNG");
}

TEST(FileLoad, ReadsAnotherFileAndNamesItCurrent) {
  FileMachine m;
  m.writeFile("OTHER.SNG", kThree);
  // From the last song of five, Load browses the new file from its first.
  m.keys.key(keys::kEnd);
  // The typed "other" is given the .SNG ending and shown in capitals, hence OTHER.SNG below.
  m.command('l').name("other").check([&] {
    EXPECT_EQ(m.program->library().currentSongNumber(), 0);
    EXPECT_EQ(m.program->library().currentFileName(), "OTHER.SNG");
    EXPECT_EQ(m.titles(), "T0;T1;T2;");
    EXPECT_FALSE(m.program->library().changed());
    EXPECT_TRUE(m.shows("file:              OTHER")) << m.screen();
  });
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
  EXPECT_EQ(m.readFile("OTHER.SNG"), kThree);
}

TEST(FileLoad, AWholeLinuxPathIsMatchedWithoutRegardToCase) {
  FileMachine m;
  std::filesystem::create_directory(m.directory.path() + "/Sub");
  m.writeFile("Sub/Other.sng", kThree);
  // The directory "sub" and the file "other" both differ in case from the disk, and the ending is
  // missing too. The path kept must be the disk's spelling, since the save further down goes back
  // through it.
  m.command('l').name(m.directory.path() + "/sub/other").check([&] {
    EXPECT_EQ(m.program->library().songFile().path, m.directory.path() + "/Sub/Other.sng");
    EXPECT_EQ(m.titles(), "T0;T1;T2;");
  });
  // Saved back into the file that was read, under its own name.
  m.deleteFirst().command('s');
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("Sub/Other.sng"), "T1\r\nB\r\nT2\r\nC\r\n");
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileLoad, TheCurrentFileAsShownIsNotReadAgainButAnotherSpellingIs) {
  FileMachine m;
  // Deleted, then Load of "SONGS.SNG": nothing happens, the deletion stays.
  m.deleteFirst().command('l').name("SONGS.SNG").check([&] {
    EXPECT_EQ(m.titles(), "S1;S2;S3;S4;");
    EXPECT_TRUE(m.program->library().changed());
  });
  // In lower case it is read again, after NO to saving.
  m.command('l').name("songs").check([&] {
    EXPECT_TRUE(m.shows("Save changes before loading song file ?")) << m.screen();
  });
  // NO throws the deletion away: S0 comes back from the disk, and the list of deleted songs is
  // emptied together with the flag.
  m.answer('n').check([&] {
    EXPECT_EQ(m.titles(), "S0;S1;S2;S3;S4;");
    EXPECT_FALSE(m.program->library().changed());
    EXPECT_TRUE(m.program->library().deletedSongs().empty());
  });
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileLoad, EscAtTheSaveQuestionChangesNothingAndReopensThePullDown) {
  FileMachine m;
  m.writeFile("OTHER.SNG", kThree);
  // Going through `keys` ends the chain of FileMachine calls, because key() returns the key
  // script; the check therefore starts a new statement. The Esc answers the save question.
  m.deleteFirst().command('l').name("other").keys.key(keys::kEsc);
  m.check([&] {
    expectScreen(m.screen(), "file_load_cancelled");
    EXPECT_EQ(m.titles(), "S1;S2;S3;S4;");
    EXPECT_EQ(m.program->library().currentFileName(), "SONGS.SNG");
  });
  // The pull-down's Esc, then the main screen's.
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.quitDiscarding(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
  EXPECT_EQ(m.readFile("OTHER.SNG"), kThree);
}

TEST(FileLoad, YesSavesFirst) {
  FileMachine m;
  m.writeFile("OTHER.SNG", kThree);
  // The 'y' saves into SONGS.SNG before OTHER.SNG is read. In the other order the three T songs
  // would have overwritten the five.
  m.deleteFirst().command('l').name("other").answer('y').check([&] {
    EXPECT_EQ(m.readFile("SONGS.SNG"), kFourAfterDelete);
    EXPECT_EQ(m.titles(), "T0;T1;T2;");
  });
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("OTHER.SNG"), kThree);
}

TEST(FileLoad, AWildcardNamePicksFromTheList) {
  FileMachine m;
  m.writeFile("OTHER.SNG", kThree);
  // A file with another ending, beside two that "*" finds once .SNG has been added to it.
  m.writeFile("notes.txt", "");
  m.command('l').name("*").check([&] { expectScreen(m.screen(), "file_load_picker"); });
  // DOS order: OTHER before SONGS.
  m.keys.key(keys::kEnter);
  m.check([&] {
    EXPECT_EQ(m.program->library().currentFileName(), "OTHER.SNG");
    EXPECT_EQ(m.titles(), "T0;T1;T2;");
  });
  EXPECT_EQ(m.quit(), 0);
}

TEST(FileLoad, ANameThatMatchesNothingIsToldAndAskedAgain) {
  FileMachine m;
  // The message shows the pattern that was searched for, with the ending added to what was typed.
  m.command('l').name("Q*").check([&] { EXPECT_TRUE(m.shows("File not found: Q*.SNG")) << m.screen(); });
  m.keys.key(keys::kEsc);
  m.check([&] { EXPECT_TRUE(m.shows("Enter name of file to load,")) << m.screen(); });
  // Esc in the name box reopens the pull-down; Esc there, Esc to leave.
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileAppend, AddsTheSongsAndMakesTheAppendedFileCurrent) {
  FileMachine m;
  m.writeFile("MORE.SNG", kThree);
  // Append joins the lists in memory and switches the current file to MORE.SNG without writing it.
  // On disk it still holds three songs while the library has eight, so the changed flag must be
  // set.
  m.command('a').name("more").check([&] {
    EXPECT_EQ(m.titles(), "S0;S1;S2;S3;S4;T0;T1;T2;");
    // Numbers must run on from 0 to 7 across the joint, not start again at T0.
    int number = 0;
    for (const SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
      EXPECT_EQ(song->number, number++);
    }
    EXPECT_TRUE(m.program->library().changed());
    EXPECT_EQ(m.program->library().currentFileName(), "MORE.SNG");
    EXPECT_EQ(m.readFile("MORE.SNG"), kThree);
  });
  m.command('s');
  EXPECT_EQ(m.quit(), 0);
  // Saving goes to the appended file, which now holds both sets; SONGS.SNG is left alone.
  EXPECT_EQ(m.readFile("MORE.SNG"), std::string(kFive) + kThree);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileAppend, TheQuestionIsSpelledRight) {
  FileMachine m;
  m.writeFile("MORE.SNG", kThree);
  m.deleteFirst().command('a').name("more").check([&] {
    EXPECT_TRUE(m.shows("Save changes before appending song file ?")) << m.screen();
  });
  // The first Esc cancels the question and brings the pull-down back, the second closes it.
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.quitDiscarding(), 0);
  EXPECT_EQ(m.readFile("MORE.SNG"), kThree);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileCopy, WritesAllSongsToTheNewNameTypedInLowerCase) {
  FileMachine m;
  m.deleteFirst().command('c').name("copy").check([&] {
    EXPECT_EQ(m.program->library().currentFileName(), "COPY.SNG");
    // The changed flag is what it was: SONGS.SNG still lacks the deletion.
    EXPECT_TRUE(m.program->library().changed());
  });
  EXPECT_EQ(m.quitDiscarding(), 0);
  EXPECT_EQ(m.readFile("COPY.SNG"), kFourAfterDelete);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileCopy, OverwriteDeclinedLeavesTheFileAndKeepsTheCurrentFile) {
  FileMachine m;
  m.writeFile("OLD.SNG", kThree);
  m.command('c').name("old").check([&] { EXPECT_TRUE(m.shows("File exists.  Do you want to overwrite it?")); });
  // NO ends the command without reopening the pull-down, so the single Esc of quit() is enough to
  // leave.
  m.answer('n').check([&] {
    EXPECT_EQ(m.readFile("OLD.SNG"), kThree);
    EXPECT_TRUE(m.shows("file:              SONGS")) << m.screen();
  });
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("OLD.SNG"), kThree);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileCopy, OntoTheCurrentFileTypedDifferentlyAsksAndWritesItAnew) {
  FileMachine m;
  // Typed as "songs" the name differs from the SONGS.SNG shown, so the copy is carried out and the
  // 'y' answers the overwrite question.
  m.deleteFirst().command('c').name("songs").answer('y');
  // A copy leaves the changed flag as it was, even onto the current file, so leaving still asks.
  EXPECT_EQ(m.quitDiscarding(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFourAfterDelete);
}

TEST(FileCopy, AReadOnlyTargetIsNotOfferedAndStaysWhole) {
  FileMachine m;
  m.writeFile("LOCKED.SNG", kThree);
  ASSERT_EQ(::chmod((m.directory.path() + "/LOCKED.SNG").c_str(), 0444), 0);
  // The refusal has to come in place of the overwrite question, not after a YES to it.
  m.command('c').name("locked").check([&] {
    EXPECT_TRUE(m.shows("Error creating file.")) << m.screen();
    EXPECT_FALSE(m.shows("Do you want to overwrite it?"));
  });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("LOCKED.SNG"), kThree);
}

TEST(FileNew, StartsAnEmptyFileAfterTheSaveQuestion) {
  FileMachine m;
  m.deleteFirst().command('n').name("fresh").check([&] {
    EXPECT_TRUE(m.shows("Save changes before creating new and empty file ?")) << m.screen();
  });
  // The file is created at once, with no bytes in it, and the unsaved deletion is dropped with the
  // old songs.
  m.answer('n').check([&] {
    EXPECT_EQ(m.titles(), "");
    EXPECT_EQ(m.program->library().currentFileName(), "FRESH.SNG");
    EXPECT_FALSE(m.program->library().changed());
    EXPECT_TRUE(m.exists("FRESH.SNG"));
    EXPECT_EQ(m.readFile("FRESH.SNG"), "");
  });
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileNew, AnEmptyNameEmptiesTheLibraryWithNoFile) {
  FileMachine m;
  m.command('n').name("").check([&] {
    EXPECT_EQ(m.titles(), "");
    EXPECT_TRUE(m.shows("<NO FILE>")) << m.screen();
  });
  // Emptying the library this way does not count as a change: Esc leaves with no question.
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileNew, OverwriteDeclinedEmptiesNothing) {
  FileMachine m;
  m.writeFile("OLD.SNG", kThree);
  // Nothing has been changed, so no save question comes and the 'n' goes to the overwrite
  // question. That one must be asked before the library is emptied.
  m.command('n').name("old").answer('n').check([&] {
    EXPECT_EQ(m.titles(), "S0;S1;S2;S3;S4;");
    EXPECT_TRUE(m.shows("file:              SONGS")) << m.screen();
  });
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("OLD.SNG"), kThree);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(FileNew, EscInTheNameBoxReopensThePullDownAtNew) {
  FileMachine m;
  m.command('n').keys.key(keys::kEsc);
  m.check([&] { expectScreen(m.screen(), "file_new_cancelled"); });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(StartUpPick, AnEmptyAnswerOpensThePickerOnTheSongFiles) {
  FileMachine m;
  m.writeFile("OTHER.SNG", kThree);
  m.keys.key(keys::kEnter).then([&] { EXPECT_TRUE(onScreen(m.memory(), "*.SNG")) << m.screen(); });
  // The list opens on OTHER.SNG, so one Down reaches SONGS.SNG.
  m.keys.key(keys::kDown).key(keys::kEnter).then([&] {
    EXPECT_EQ(m.program->library().currentFileName(), "SONGS.SNG");
  });
  m.keys.key(keys::kEsc);
  // Without an argument the program asks for the song file itself. quit() would not do here, as it
  // names SONGS.SNG on the command line.
  EXPECT_EQ(m.runAll({}), 0);
  EXPECT_EQ(m.readFile("SONGS.SNG"), kFive);
}

TEST(StartUpPick, LeavingThePickerAsksForTheNameAgain) {
  FileMachine m;
  m.keys.text("x*").key(keys::kEnter).then([&] {
    EXPECT_TRUE(onScreen(m.memory(), "File not found: x*.SNG")) << m.screen();
  });
  m.keys.key(keys::kEsc).then([&] { EXPECT_TRUE(onScreen(m.memory(), "Enter name of song file.")) << m.screen(); });
  // Esc in the name box goes on to the main screen with no song file.
  m.keys.key(keys::kEsc).then([&] { EXPECT_TRUE(onScreen(m.memory(), "<NO FILE>")) << m.screen(); });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.runAll({}), 0);
}

// The home directory is the test's own, whatever the caller's.
class HomeGuard {
 public:
  explicit HomeGuard(const std::string& home) {
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  // The environment belongs to the whole process, so the old value is put back for the tests that
  // run after this one.
  ~HomeGuard() {
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set at all, which is different from HOME set to an empty string.
  std::optional<std::string> old_;
};

TEST(StartUpPick, TildeIsTheHomeDirectoryAndTheResultKeepsItAsTyped) {
  FileMachine m;
  std::filesystem::create_directories(m.directory.path() + "/home/Music");
  m.writeFile("home/Music/Folk", kThree);
  // Must stand before runAll() and live past it, since the tilde is only resolved while the
  // program runs.
  const HomeGuard home(m.directory.path() + "/home");
  // The first Enter sends the pattern, the second takes the only match. "*.*" also finds Folk,
  // which has no ending and is shown with a bare dot as FOLK.; the path below keeps the disk's
  // spelling.
  m.keys.text("~/music/*.*").key(keys::kEnter).key(keys::kEnter).then([&] {
    EXPECT_EQ(m.program->library().currentFileName(), "~/MUSIC/FOLK.");
    EXPECT_EQ(m.program->library().songFile().path, m.directory.path() + "/home/Music/Folk");
    const SongRecord* first = m.program->library().songs().head();
    // Leaves only this check when it fails, before the null pointer would be followed; the rest of
    // the script still runs.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text->title(), "T0");
  });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.runAll({}), 0);
}

}  // namespace
}  // namespace tarvik::test
