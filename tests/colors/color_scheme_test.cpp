/*
 * Runs ColorScheme against real files in temporary directories and checks both the attributes it
 * hands out and the bytes it stores. The usual path is SetupColors to load, setPair to change,
 * SaveColors to write, then a look at the file, the recorded boxes or a second ColorScheme. A
 * stored scheme is eight pairs of digits, background before foreground. File names are relative,
 * so a TempDirectory has to exist before any file is touched.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "colors/color_scheme.h"
#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "support/temp_directory.h"
#include "tui/dialogs.h"
#include "tui/keyboard_input.h"

namespace tarvik::tui_test {
namespace {

// Records the Alert Boxes and the questions; a question is answered from
// `answers`, YES when there are none.
class RecordingDialogs final : public Dialogs {
 public:
  void AlertBox(std::string_view message, int, int) override { alerts.emplace_back(message); }
  // The default answer is recorded in brackets behind the question, so a test can check both with
  // one string. Queued answers are used up from the front; once the queue is empty, later
  // questions get YES.
  Answer AskYesNo(std::string_view question, char default_answer, ColorArea, int, int, bool) override {
    questions.push_back(std::string(question) + " [" + default_answer + "]");
    if (answers.empty()) return Answer::Yes;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int ShowMessage(std::string_view, ColorArea, int, int) override { return -1; }
  void CloseMessage(int) override {}
  int AskFileName(std::string&, std::string_view, std::string_view) override { return key::kEsc; }
  std::vector<std::string> alerts;
  std::vector<std::string> questions;
  std::deque<Answer> answers;
};

// These are the display kinds SetupColors takes: 3 selects the colour rules and defaults, 7 the
// monochrome ones.
constexpr std::uint8_t kColour = 3;
constexpr std::uint8_t kMono = 7;

TEST(ColorScheme, DefaultsAndDerivedAttributes) {
  DosServices dos;
  PosixFileSystem files;
  ColorScheme colors(dos, files);
  colors.SetupColors("", kColour);
  // The pairs stand in area order: the third, 17, is DisplayOfSongs (0x17 = 23), the sixth, 31, is
  // FunctionBar and the last, 03, is Help.
  EXPECT_EQ(ColorScheme::fileText(colors.colours()), "5057174706310503");
  EXPECT_EQ(colors.attribute(ColorArea::DisplayOfSongs), 23);
  EXPECT_EQ(colors.inverseAttribute(ColorArea::DisplayOfSongs), 113);
  EXPECT_EQ(colors.attribute(ColorArea::FunctionBar), 0x31);
  for (int i = 0; i < kColorAreaCount; ++i) {
    const auto area = static_cast<ColorArea>(i);
    const std::uint8_t a = colors.attribute(area);
    // The shift is done in int, so the cast has to drop the upper bits: 0x17 gives 0x01 | 0x170 =
    // 0x171, which becomes 0x71 = 113.
    EXPECT_EQ(colors.inverseAttribute(area), static_cast<std::uint8_t>(a >> 4 | a << 4));
  }

  // The same object is set up again, so the monochrome defaults have to replace every colour value
  // of the first call.
  colors.SetupColors("", kMono);
  EXPECT_EQ(ColorScheme::fileText(colors.colours()), "0107077007700707");
  EXPECT_EQ(colors.attribute(ColorArea::AlertBoxes), 0x70);
  EXPECT_EQ(colors.attribute(ColorArea::FunctionBar), 0x70);
  EXPECT_EQ(colors.attribute(ColorArea::MenuBar), 0x01);
  EXPECT_EQ(colors.attribute(ColorArea::Help), 0x07);
}

TEST(ColorScheme, ValueRules) {
  struct Digit {
    char character;
    std::uint8_t result;
  };
  // The target starts at 5, so a result of 5 means that the character was refused and the old
  // value kept. '/' and '8' are the direct neighbours of the valid range '0' to '7'.
  for (const Digit& d : {Digit{'8', 5}, Digit{'x', 5}, Digit{'3', 3}, Digit{'0', 0}, Digit{'7', 7}, Digit{'/', 5}}) {
    std::uint8_t colour = 5;
    ColorScheme::ColorDigit(colour, d.character);
    EXPECT_EQ(colour, d.result) << d.character;
  }
  struct Pair {
    bool monochrome;
    std::uint8_t background, foreground, want_background, want_foreground;
  };
  // On a colour display only equal halves change: the foreground becomes 7 minus the background,
  // so 2 on 2 turns into 5 on 2. On monochrome, background 7 forces foreground 0; any other
  // background becomes 0, where foreground 1 (underline) stays and the others shown become 7, so
  // 5,1 gives 0,1 and 3,3 gives 0,7.
  const Pair pairs[] = {
      {false, 2, 2, 2, 5}, {false, 0, 0, 0, 7}, {false, 7, 7, 7, 0}, {false, 1, 7, 1, 7},
      {true, 0, 1, 0, 1},  {true, 0, 4, 0, 7},  {true, 7, 3, 7, 0},  {true, 5, 1, 0, 1},
      {true, 4, 7, 0, 7},  {true, 3, 3, 0, 7},
  };
  for (const Pair& p : pairs) {
    std::uint8_t background = p.background;
    std::uint8_t foreground = p.foreground;
    ColorScheme::CheckColorPair(background, foreground, p.monochrome);
    EXPECT_EQ(background, p.want_background) << int(p.background) << "," << int(p.foreground) << p.monochrome;
    EXPECT_EQ(foreground, p.want_foreground) << int(p.background) << "," << int(p.foreground) << p.monochrome;
  }
}

TEST(ColorScheme, StoredColoursComeBackAtStartUp) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  // A pair is {background, foreground}: {4, 6} is stored as the digits 46 and gives attribute
  // 0x46. Help is the last pair in the file and MenuBar the first.
  colors.setPair(ColorArea::Help, {4, 6});
  colors.setPair(ColorArea::MenuBar, {2, 0});
  colors.ApplyColorScheme();
  ASSERT_TRUE(colors.SaveColors(kColorFileName, dialogs));
  EXPECT_TRUE(dialogs.alerts.empty());
  // Sixteen digits, no line end.
  EXPECT_EQ(temp.read("TARVIK.CLR"), "2057174706310546");

  // A second object shares no memory with the first, so the changed colours can reach it only
  // through the file.
  ColorScheme again(dos, files);
  again.SetupColors(kColorFileName, kColour);
  EXPECT_EQ(again.colours(), colors.colours());
  EXPECT_EQ(again.attribute(ColorArea::Help), 0x46);
}

// A colour file is sixteen bytes: one of gigabytes (sparse here) is read no
// further, so a start under a memory limit still comes up with its colours.
TEST(ColorScheme, AHugeColourFileIsReadOnlyAsFarAsColoursGo) {
  test::TempDirectory temp;
  temp.write("TARVIK.CLR", "2057174706310546");
  // Growing the file this way leaves a hole behind the sixteen digits, so it takes hardly any disk
  // space. The 64-bit constant is needed because 3 << 30 does not fit a 32-bit int.
  ASSERT_EQ(::truncate("TARVIK.CLR", std::int64_t{3} << 30), 0);
  // The memory limit is set in a child process, since it would otherwise stay in force for the
  // tests that follow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports only by its exit status: 0 when the file's first pair, 20, came through as
  // MenuBar, otherwise 2. It leaves by _exit, which skips destructors and exit handlers, so it
  // cannot clean up things that still belong to the parent.
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The limit of 1 GiB is well below the 3 GiB file, so reading all of it into memory cannot
    // succeed. Sanitizer builds go without the limit because they reserve far more address space
    // than that for themselves.
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    DosServices dos;
    PosixFileSystem files;
    ColorScheme colors(dos, files);
    colors.SetupColors(kColorFileName, kColour);
    ::_exit(colors.attribute(ColorArea::MenuBar) == 0x20 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal, as after an uncaught allocation failure, has no exit status, so
  // this has to be checked before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status)) << "the start ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ColorScheme, TheColourFileIsFoundWhateverItsCase) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  temp.write("tarvik.clr", "1111111111111111");
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  // The stored pair 11 would be unreadable, so its foreground becomes 7 - 1 = 6. No default pair
  // is 16, so this value also shows that the file was found.
  EXPECT_EQ(colors.attribute(ColorArea::StatusLine), 0x16);
  // Saving replaces that file rather than adding a second one.
  ASSERT_TRUE(colors.SaveColors(kColorFileName, dialogs));
  // Saving writes the corrected pairs, not the digits that were read.
  EXPECT_EQ(temp.read("tarvik.clr"), "1616161616161616");
  EXPECT_FALSE(temp.exists("TARVIK.CLR"));
}

// The colour file is saved like every other file: a link stays a link, a
// second name keeps seeing the file, and no temporary is left in sight.
TEST(ColorScheme, SavingKeepsLinksToTheColourFile) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  std::filesystem::create_directory("shared");
  temp.write("shared/colours", "1111111111111111");
  // The same file now has three names: its own, a symbolic link where the colours are looked for,
  // and a hard link.
  std::filesystem::create_symlink("shared/colours", "TARVIK.CLR");
  std::filesystem::create_hard_link("shared/colours", "shared/second");
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  colors.setPair(ColorArea::Help, {4, 6});
  ASSERT_TRUE(colors.SaveColors(kColorFileName, dialogs));
  EXPECT_TRUE(std::filesystem::is_symlink("TARVIK.CLR"));
  EXPECT_EQ(temp.read("shared/colours"), "1616161616161646");
  // The hard link shows the new digits only if the existing file was written in place; a new file
  // renamed over the old name would leave the old digits here.
  EXPECT_EQ(temp.read("shared/second"), "1616161616161646");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) ++entries;
  // The two entries are the directory "shared" and the link; the iterator does not descend into
  // "shared".
  EXPECT_EQ(entries, 2);
}

TEST(ColorScheme, DamagedColourFilesNeverGiveAnUnreadableScreen) {
  struct Case {
    const char* what;
    std::string bytes;
    bool monochrome;
    std::string expected;
  };
  // Each byte counts by its position, and one that is no valid digit keeps the default there. In
  // "50 57..." the blank keeps the default 5 and the next 5 becomes its foreground; 55 is then
  // corrected to 52. The garbage string passes its length because it contains a NUL, and is split
  // so that the escape \x02 does not swallow the letters after it.
  const Case cases[] = {
      {"empty", "", false, "5057174706310503"},
      {"short: the rest keeps its defaults", "12", false, "1257174706310503"},
      {"long: only sixteen characters count", "0102030405060701999", false, "0102030405060701"},
      {"line end and blanks", "50 57\r\n17 47 06", false, "5052704176470763"},
      {"one colour everywhere", "4444444444444444", false, "4343434343434343"},
      {"digits out of range", "8899889988998899", false, "5057174706310503"},
      {"garbage", std::string("\xff\0zz~~..!!\x01\x02" "abcd", 16), false, "5057174706310503"},
      {"colour file on a monochrome display", "5057174706310503", true, "0707070707010707"},
      {"underline survives on monochrome", "0101010101010101", true, "0101010101010101"},
  };
  for (const Case& c : cases) {
    test::TempDirectory temp;
    temp.write("TARVIK.CLR", c.bytes);
    DosServices dos;
  PosixFileSystem files;
    ColorScheme colors(dos, files);
    colors.SetupColors(kColorFileName, c.monochrome ? kMono : kColour);
    EXPECT_EQ(ColorScheme::fileText(colors.colours()), c.expected) << c.what;
    // Whatever the file held, no pair may have equal halves. A monochrome display further allows
    // only background 0, or 0 on 7.
    for (const ColorPair& p : colors.colours()) {
      EXPECT_NE(p.background, p.foreground) << c.what;
      if (c.monochrome) {
        EXPECT_TRUE(p.background == 0 || (p.background == 7 && p.foreground == 0)) << c.what;
      }
    }
  }
  // A directory of that name is no colour file.
  test::TempDirectory temp;
  ASSERT_EQ(::mkdir("TARVIK.CLR", 0755), 0);
  DosServices dos;
  PosixFileSystem files;
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  EXPECT_EQ(ColorScheme::fileText(colors.colours()), "5057174706310503");
}

TEST(ColorScheme, FailedSaveTellsTheUserAndKeepsTheOldFile) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  temp.write("TARVIK.CLR", "7070707070707070");
  // Without write permission on the directory no file can be created or renamed in it, though the
  // existing file can still be read.
  ASSERT_EQ(::chmod(temp.path().c_str(), 0555), 0);
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  const bool saved = colors.SaveColors(kColorFileName, dialogs);
  ::chmod(temp.path().c_str(), 0755);
  // Permission bits do not stop root, so the save would succeed. The skip comes after the chmod
  // back, so the directory is writable again on every way out.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  EXPECT_FALSE(saved);
  EXPECT_EQ(dialogs.alerts, std::vector<std::string>{"Error saving color to file.  Colors not saved."});
  EXPECT_EQ(temp.read("TARVIK.CLR"), "7070707070707070");
}

TEST(ColorScheme, ADirectoryInTheWayIsNotReplaced) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  ASSERT_EQ(::mkdir("TARVIK.CLR", 0755), 0);
  // A file inside makes the directory non-empty, so its survival shows that the directory was
  // neither removed nor swapped for a file.
  temp.write("TARVIK.CLR/keep", "x");
  ColorScheme colors(dos, files);
  EXPECT_FALSE(colors.SaveColors(kColorFileName, dialogs));
  EXPECT_EQ(dialogs.alerts, std::vector<std::string>{"Error saving color to file.  Colors not saved."});
  EXPECT_EQ(temp.read("TARVIK.CLR/keep"), "x");
  // No half-written file is left behind.
  int entries = 0;
  // Adding the bool counts regular files only, so the TARVIK.CLR directory itself does not count.
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 0);
}

TEST(ColorScheme, SavingIntoAMissingDirectoryFails) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  ColorScheme colors(dos, files);
  EXPECT_FALSE(colors.SaveColors("no/such/dir/TARVIK.CLR", dialogs));
  EXPECT_EQ(dialogs.alerts.size(), 1u);
  // The colours stay in use.
  EXPECT_EQ(colors.attribute(ColorArea::DisplayOfSongs), 0x17);
}

TEST(ColorScheme, AColourFileChangedByAnotherProgramIsOverwrittenOnlyAfterYes) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  temp.write("TARVIK.CLR", "1111111111111111");
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  // The new text is longer than the loaded one, so size and content differ even if both writes
  // carry the same time stamp.
  temp.write("TARVIK.CLR", "2222222222222222 and more");
  dialogs.answers = {Answer::No};
  EXPECT_FALSE(colors.SaveColors(kColorFileName, dialogs));
  EXPECT_EQ(dialogs.questions,
            std::vector<std::string>{"The color file was changed by another program. Overwrite it? [N]"});
  EXPECT_EQ(dialogs.alerts, std::vector<std::string>{"Colors not saved."});
  EXPECT_EQ(temp.read("TARVIK.CLR"), "2222222222222222 and more");
  // The one queued No is used up, so this question gets YES and the colours loaded at first,
  // corrected from 11 to 16, replace the other program's text.
  EXPECT_TRUE(colors.SaveColors(kColorFileName, dialogs));
  EXPECT_EQ(temp.read("TARVIK.CLR"), "1616161616161616");
  // Saved here, it is asked about no more.
  EXPECT_TRUE(colors.SaveColors(kColorFileName, dialogs));
  // Three saves make two questions: one refused, one accepted, none for the last.
  EXPECT_EQ(dialogs.questions.size(), 2u);
}

// Entries of a directory, for "nothing was left here".
std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  // Only names are kept, without the directory part, and subdirectories are not entered.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  return names;
}

// Without a colour file in the current directory, the one in the user's
// settings directory is read, and saving writes there.
TEST(ColorScheme, TheColourFileLivesInTheSettingsDirectory) {
  struct Case {
    const char* what;
    const char* config_home;  // XDG_CONFIG_HOME ("TEMP" the temporary directory); null: unset
    const char* file;
  };
  // The second and third cases expect the file under home/.config, once with the variable unset
  // and once with a relative value that has to be ignored. The second also has the file name in
  // lower case.
  const Case cases[] = {
      {"XDG_CONFIG_HOME", "TEMP/xdg", "xdg/tarvik/TARVIK.CLR"},
      {"~/.config, any case", nullptr, "home/.config/tarvik/tarvik.clr"},
      {"a relative XDG_CONFIG_HOME is not used", "xdg", "home/.config/tarvik/TARVIK.CLR"},
  };
  for (const Case& c : cases) {
    test::TempDirectory temp;
    std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
    temp.write(c.file, "1111111111111111");
    if (c.config_home != nullptr) {
      std::string value = c.config_home;
      // The temporary path is known only at run time, so the marker's four characters are replaced
      // here: "TEMP/xdg" becomes an absolute path ending in /xdg.
      if (value.starts_with("TEMP")) value.replace(0, 4, temp.path());
      ::setenv("XDG_CONFIG_HOME", value.c_str(), 1);
    }
    const std::vector<std::string> before = entriesOf(temp.path());
    DosServices dos;
    PosixFileSystem files;
    RecordingDialogs dialogs;
    ColorScheme colors(dos, files);
    colors.SetupColors(kColorFileName, kColour);
    EXPECT_EQ(colors.attribute(ColorArea::StatusLine), 0x16) << c.what;
    colors.setPair(ColorArea::Help, {4, 6});
    // This form takes no file name: the save has to go back to the file that was loaded.
    ASSERT_TRUE(colors.SaveColors(dialogs)) << c.what;
    EXPECT_EQ(temp.read(c.file), "1616161616161646") << c.what;
    // Equal listings before and after show that no colour file appeared in the current directory.
    EXPECT_EQ(entriesOf(temp.path()), before) << c.what;
  }
}

TEST(ColorScheme, WithNoColourFileSavingMakesThePrivateSettingsDirectory) {
  test::TempDirectory temp;
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  ASSERT_TRUE(colors.SaveColors(dialogs));
  EXPECT_EQ(temp.read("home/.config/tarvik/TARVIK.CLR"), "5057174706310503");
  EXPECT_EQ(entriesOf(temp.path()), std::vector<std::string>{"home"});
  for (const char* made : {"home", "home/.config", "home/.config/tarvik"}) {
    struct stat st{};
    ASSERT_EQ(::stat(made, &st), 0) << made;
    // The mask drops the file type bits that st_mode also holds. 0700 gives access to the owner
    // alone, and each directory made on the way has to have it.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  // Read back at the next start.
  ColorScheme again(dos, files);
  // Help is changed first so that the comparison holds only if SetupColors replaces what the
  // object already had.
  again.setPair(ColorArea::Help, {4, 6});
  again.SetupColors(kColorFileName, kColour);
  EXPECT_EQ(again.colours(), colors.colours());
}

TEST(ColorScheme, TheCurrentDirectorysColourFileWinsAndIsSavedThere) {
  test::TempDirectory temp;
  std::filesystem::create_directories("home/.config/tarvik");
  temp.write("home/.config/tarvik/TARVIK.CLR", "2222222222222222");
  temp.write("TARVIK.CLR", "1111111111111111");
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  // 0x16 comes from the 11 in the current directory; the 22 in the settings directory would have
  // given 0x25.
  EXPECT_EQ(colors.attribute(ColorArea::StatusLine), 0x16);
  colors.setPair(ColorArea::Help, {4, 6});
  ASSERT_TRUE(colors.SaveColors(dialogs));
  EXPECT_EQ(temp.read("TARVIK.CLR"), "1616161616161646");
  EXPECT_EQ(temp.read("home/.config/tarvik/TARVIK.CLR"), "2222222222222222");
}

TEST(ColorScheme, ASettingsColourFileChangedByAnotherProgramIsAskedAbout) {
  test::TempDirectory temp;
  std::filesystem::create_directories("home/.config/tarvik");
  temp.write("home/.config/tarvik/TARVIK.CLR", "1111111111111111");
  DosServices dos;
  PosixFileSystem files;
  RecordingDialogs dialogs;
  ColorScheme colors(dos, files);
  colors.SetupColors(kColorFileName, kColour);
  temp.write("home/.config/tarvik/TARVIK.CLR", "2222222222222222 and more");
  dialogs.answers = {Answer::No};
  EXPECT_FALSE(colors.SaveColors(dialogs));
  EXPECT_EQ(dialogs.questions,
            std::vector<std::string>{"The color file was changed by another program. Overwrite it? [N]"});
  EXPECT_EQ(temp.read("home/.config/tarvik/TARVIK.CLR"), "2222222222222222 and more");
  EXPECT_TRUE(colors.SaveColors(dialogs));
  EXPECT_EQ(temp.read("home/.config/tarvik/TARVIK.CLR"), "1616161616161616");
  // The accepted save makes the new contents the known state, so this one raises no further
  // question.
  EXPECT_TRUE(colors.SaveColors(dialogs));
  EXPECT_EQ(dialogs.questions.size(), 2u);
  // The file was loaded from the settings directory, so neither the refused nor the accepted saves
  // may create one in the current directory.
  EXPECT_FALSE(temp.exists("TARVIK.CLR"));
}

}  // namespace
}  // namespace tarvik::tui_test
