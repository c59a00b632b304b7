/*
 * Feeds qualifier strings such as "/C" or "/O+" to a Qualifiers object and checks what comes of
 * them: the text confirmed on the screen's top row, the startup options, the conductor's fields
 * and the time spent on the rig's clock. Some tests hand the string straight to ParseQualifiers.
 * The others go through ReadConfiguration, which takes a TARVIK.INI file first and the command
 * line after it. Those create their temporary directory and its files before that call, since the
 * file is looked for in the current directory and then in the user's settings directory.
 */
#include "shell/qualifiers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/music_rig.h"
#include "platform/unique_fd.h"
#include "support/temp_directory.h"

namespace tarvik {
namespace {

// The Qualifiers on the music rig's screen and clock.
struct QualifierRig {
  music_test::MusicRig rig;
  // Built from members of the rig, so it has to be declared after it.
  Qualifiers qualifiers{rig.text, rig.tone, rig.conductor, rig.dos};

  // Confirmations are written from the cursor on, one after another, so starting at the top left
  // puts them on the row that confirmation() reads.
  QualifierRig() { rig.screen.gotoCell(0, 0); }
  std::string confirmation() const {
    std::string row = rig.rowText(0);
    // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is an
    // empty string. The "name /" case counts on that.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  const StartupOptions& options() const { return qualifiers.options(); }
};

TEST(QualifiersTest, EachConfirmsWhatItSet) {
  using namespace std::string_view_literals;
  struct Case {
    // A string_view and not a C string, so that the case with a NUL in the middle keeps the "/D"
    // behind it and can show that parsing stops at the NUL.
    std::string_view text;
    const char* confirmation;
    // A plain function pointer: the lambdas in the table can't capture, and get everything from
    // the rig they are passed.
    void (*check)(const QualifierRig&);
  };
  // Numbers after /F keep their low byte: 475 - 256 = 219, the same character as "/F=219". The
  // voice stays between -2 and 2, though each sign is still confirmed: "/O+++" prints "raised"
  // three times and ends at 2, and "/O++/O-" goes up to 2 and back to 1.
  const Case cases[] = {
      {"/C", "Clock is off",
       [](const QualifierRig& q) {
         EXPECT_EQ(q.rig.conductor.clockUpdateOff, 1);
         EXPECT_EQ(q.rig.conductor.noteDisplayOff, 0);
       }},
      {"/cn", "Clock is off Note is off",
       [](const QualifierRig& q) {
         EXPECT_EQ(q.rig.conductor.clockUpdateOff, 1);
         // The "n" right behind /C belongs to it and turns the note display off as well.
         EXPECT_EQ(q.rig.conductor.noteDisplayOff, 1);
       }},
      {"/D", "Direct update to screen", [](const QualifierRig& q) { EXPECT_TRUE(q.options().directUpdate); }},
      {"/e", "Portal explode disabled", [](const QualifierRig& q) { EXPECT_FALSE(q.options().portalExplode); }},
      {"/F=219", "Fill character = \"\xDB\"", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, 219); }},
      {"/F:219", "Fill character = \"\xDB\"", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, 219); }},
      {"/F475", "Fill character = \"\xDB\"", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, 219); }},
      {"/F'#'", "Fill character = \"#\"", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, '#'); }},
      {"/F=\"*", "Fill character = \"*\"", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, '*'); }},
      {"/F ", "Fill character = \" \"", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, ' '); }},
      {"/MC", "Assuming color monitor", [](const QualifierRig& q) { EXPECT_EQ(q.options().monitorKind, 3); }},
      {"/mc", "Assuming color monitor", [](const QualifierRig& q) { EXPECT_EQ(q.options().monitorKind, 3); }},
      {"/M", "Assuming monocrome", [](const QualifierRig& q) { EXPECT_EQ(q.options().monitorKind, 7); }},
      {"/MM/P", "Assuming monocrome song file is play only",
       [](const QualifierRig& q) {
         // The second M is taken as part of /M, and the /P after it needs no blank in between.
         EXPECT_EQ(q.options().monitorKind, 7);
         EXPECT_TRUE(q.options().playOnly);
       }},
      {"/MX", "Assuming monocrome", [](const QualifierRig& q) { EXPECT_EQ(q.options().monitorKind, 7); }},
      {"/N", "Not memory mapped",
       [](const QualifierRig& q) {
         EXPECT_FALSE(q.options().memoryMappedTry);
         // Standing alone, /N is a different qualifier from the "n" in "/cn" and leaves the note
         // display on.
         EXPECT_EQ(q.rig.conductor.noteDisplayOff, 0);
       }},
      {"/O+++", "octave raised raised raised", [](const QualifierRig& q) { EXPECT_EQ(q.rig.conductor.pitchVoice, 2); }},
      {"/O++/O-", "octave raised raised octave lowered",
       [](const QualifierRig& q) { EXPECT_EQ(q.rig.conductor.pitchVoice, 1); }},
      {"/O---", "octave lowered lowered lowered",
       [](const QualifierRig& q) { EXPECT_EQ(q.rig.conductor.pitchVoice, -2); }},
      {"/O+/O", "octave raised octave normal", [](const QualifierRig& q) { EXPECT_EQ(q.rig.conductor.pitchVoice, 0); }},
      {"/P", "song file is play only", [](const QualifierRig& q) { EXPECT_TRUE(q.options().playOnly); }},
      {"/x", "song file to be exported", [](const QualifierRig& q) { EXPECT_TRUE(q.options().exportSongs); }},
      {"/Z", "switch ignored (Z)", [](const QualifierRig& q) { EXPECT_EQ(q.options().fillCharacter, 176); }},
      {"SONGS.SNG/C /D", "Clock is off Direct update to screen",
       [](const QualifierRig& q) { EXPECT_TRUE(q.options().directUpdate); }},
      {"/C\r/D", "Clock is off", [](const QualifierRig& q) { EXPECT_FALSE(q.options().directUpdate); }},
      {"/C\0/D"sv, "Clock is off", [](const QualifierRig& q) { EXPECT_FALSE(q.options().directUpdate); }},
      {"name /", "", [](const QualifierRig&) {}},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case: the voice steps add up and the options persist from one parse to
    // the next.
    QualifierRig q;
    q.qualifiers.ParseQualifiers(c.text);
    EXPECT_EQ(q.confirmation(), c.confirmation) << c.text;
    c.check(q);
  }
}

TEST(QualifiersTest, EachPausesAndAnUnknownOneLonger) {
  QualifierRig q;
  PitClocks before = q.rig.clock.now();
  q.qualifiers.ParseQualifiers("/C");
  // Delay(4): half a second.
  EXPECT_NEAR(static_cast<double>((q.rig.clock.now() - before).count()) / kPitClocksPerSecond.count(), 0.5, 0.01);
  before = q.rig.clock.now();
  q.qualifiers.ParseQualifiers("/?");
  // Delay(1) as well: two seconds more.
  EXPECT_NEAR(static_cast<double>((q.rig.clock.now() - before).count()) / kPitClocksPerSecond.count(), 2.5, 0.02);
  before = q.rig.clock.now();
  q.qualifiers.ParseQualifiers("SONGS.SNG");
  EXPECT_EQ(q.rig.clock.now(), before);
  // Covers all three calls above, so the unknown qualifier made no sound either.
  EXPECT_TRUE(q.rig.audio.changes().empty());
}

TEST(QualifiersTest, TheCommandLineComesAfterTheConfigurationFile) {
  struct Case {
    const char* file;
    const char* tail;
    int voice;
  };
  // "/O++" in the file with "/O" on the command line shows the order: the voice goes to 2 and back
  // to 0, while the other way round it would end at 2.
  const Case cases[] = {
      {"/O+", "/O+", 2},    {"/O++", "/O", 0},
      {"/O++\r\n", "", 2},  {"SONGS\r\n/O+", "", 0},  // only the first line counts
      {nullptr, "/O-", -1},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    // Written in lower case, where other tests use capitals: the name is matched in either case.
    if (c.file != nullptr) directory.write("tarvik.ini", c.file);
    QualifierRig q;
    q.qualifiers.ReadConfiguration(c.tail);
    EXPECT_EQ(q.rig.conductor.pitchVoice, c.voice) << (c.file != nullptr ? c.file : "no file") << " " << c.tail;
  }
}

TEST(QualifiersTest, OnlyTheFirst127BytesOfTheFileAreRead) {
  test::TempDirectory directory;
  // "/P" takes bytes 121 and 122, inside the limit; "/X" starts at byte 143, beyond it.
  directory.write("TARVIK.INI", std::string(120, ' ') + "/P" + std::string(20, ' ') + "/X" + std::string(58, ' '));
  QualifierRig q;
  q.qualifiers.ReadConfiguration("");
  EXPECT_TRUE(q.options().playOnly);
  EXPECT_FALSE(q.options().exportSongs);
}

TEST(QualifiersTest, AConfigurationFileThatIsNoRegularFileIsPassedOver) {
  test::TempDirectory directory;
  ASSERT_EQ(::mkfifo("TARVIK.INI", 0600), 0);
  // A writer with more waiting than is read, so that reading the FIFO as a
  // file would not block but find "/P".
  const UniqueFd writer(::open("TARVIK.INI", O_RDWR | O_NONBLOCK));
  ASSERT_TRUE(writer);
  // 202 bytes, more than the 127 that are read from a configuration file.
  const std::string waiting = "/P" + std::string(200, ' ');
  ASSERT_EQ(::write(writer.get(), waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));
  QualifierRig q;
  q.qualifiers.ReadConfiguration("/X");
  EXPECT_FALSE(q.options().playOnly);
  EXPECT_TRUE(q.options().exportSongs) << "the command line is still read";
  // Only /X is confirmed, so nothing waiting in the FIFO was parsed.
  EXPECT_EQ(q.confirmation(), "song file to be exported");
}

// The current directory's file when there is one, else the user's
// settings directory's; looking never makes a directory.
TEST(QualifiersTest, TheConfigurationFileIsFoundWhereLinuxKeepsSettings) {
  struct Case {
    const char* what;
    const char* config_home;  // XDG_CONFIG_HOME ("TEMP" the temporary directory); null: unset
    // Pairs of a path below the temporary directory and the bytes to write there. "TARVIK.INI/x"
    // thereby makes TARVIK.INI itself a directory.
    std::vector<std::pair<const char*, const char*>> files;
    const char* confirmation;
  };
  const Case cases[] = {
      {"the current directory's", "TEMP/xdg", {{"TARVIK.INI", "/P"}}, "song file is play only"},
      {"XDG_CONFIG_HOME's", "TEMP/xdg", {{"xdg/tarvik/TARVIK.INI", "/P"}}, "song file is play only"},
      {"~/.config's, any case", nullptr, {{"home/.config/tarvik/tarvik.ini", "/P"}}, "song file is play only"},
      {"the current directory's wins",
       "TEMP/xdg",
       {{"Tarvik.Ini", "/X"}, {"xdg/tarvik/TARVIK.INI", "/P"}},
       "song file to be exported"},
      {"a relative XDG_CONFIG_HOME is not used",
       "relative",
       {{"relative/tarvik/TARVIK.INI", "/X"}, {"home/.config/tarvik/TARVIK.INI", "/P"}},
       "song file is play only"},
      {"a directory in the current directory is no file",
       "TEMP/xdg",
       {{"TARVIK.INI/x", "/X"}, {"xdg/tarvik/TARVIK.INI", "/P"}},
       "song file is play only"},
      {"none anywhere", "TEMP/xdg", {}, ""},
  };
  for (const Case& c : cases) {
    test::TempDirectory directory;
    for (const auto& [name, bytes] : c.files) {
      const std::filesystem::path parent = std::filesystem::path(name).parent_path();
      // A bare file name has an empty parent path, and there is no directory to make for it.
      if (!parent.empty()) std::filesystem::create_directories(parent);
      directory.write(name, bytes);
    }
    // The loop sets the variable but doesn't unset it, so the null case relies on each round
    // starting without it.
    if (c.config_home != nullptr) {
      std::string value = c.config_home;
      // The directory's path is known only at run time. Putting it in place of the four letters
      // makes the value absolute, while "relative" stays as it is.
      if (value.starts_with("TEMP")) value.replace(0, 4, directory.path());
      ::setenv("XDG_CONFIG_HOME", value.c_str(), 1);
    }
    QualifierRig q;
    q.qualifiers.ReadConfiguration("");
    // Where two files exist, one holds /P and the other /X, so the confirmation tells which was
    // read.
    EXPECT_EQ(q.confirmation(), c.confirmation) << c.what;
    if (c.files.empty()) {
      // XDG_CONFIG_HOME names an "xdg" directory that was not created here, so it would show up if
      // the search had made it.
      EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarvik
