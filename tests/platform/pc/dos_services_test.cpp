#include "platform/pc/dos_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "support/scoped_variable.h"
#include "support/temp_directory.h"

namespace tarvik {
namespace {

CommandLine parse(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"tarvik"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return CommandLine::parse(static_cast<int>(argv.size()), argv.data());
}

// In a directory holding "sub/" and "rodir/": a name whose directory part
// exists is a file name whole; only what stands outside it is Qualifiers.
TEST(CommandLineTest, APathIsAFileNameAndNoQualifiers) {
  test::TempDirectory directory;
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("rodir");
  struct Case {
    std::vector<std::string> arguments;
    const char* tail;
  };
  const Case cases[] = {
      {{"sub/Pop.sng"}, ""},
      {{"sub/Xmas.sng"}, ""},
      {{"rodir/indir.sng"}, ""},
      {{"SUB/Pop.sng"}, ""},  // the directory matched without regard to case
      {{"sub/Pop.sng", "/C"}, "/C"},
      {{"/X", "sub/Pop.sng", "-p"}, "/X /p"},
      {{"./Pop.sng"}, ""},
      {{"../Pop.sng"}, ""},
      {{"~/Pop.sng"}, ""},
      {{"/tmp/Pop.sng"}, ""},
      // Not a path: the Qualifier glued to the name is read.
      {{"SONGS.SNG/P"}, "SONGS.SNG/P"},
      {{"nodir/Pop.sng"}, "nodir/Pop.sng"},
      {{"/P", "/O+"}, "/P /O+"},
      {{"-tmp"}, "/tmp"},
      {{"SONGS.SNG"}, "SONGS.SNG"},
      // Too short to be a Qualifier or a path: kept as they are.
      {{"-"}, "-"},
      {{"/"}, "/"},
      {{"SONGS.SNG", "-O+", "/X"}, "SONGS.SNG /O+ /X"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.tail, c.tail) << c.arguments.front();
    EXPECT_EQ(line.arguments.size(), c.arguments.size()) << c.arguments.front();
  }
}

TEST(CommandLineTest, WhatIsAPathArgument) {
  test::TempDirectory directory;
  std::filesystem::create_directory("Songs");
  directory.write("plain", "");
  struct Case {
    const char* argument;
    bool path;
  };
  const Case cases[] = {
      {"/tmp", true},         {"/TMP/x.sng", true},
      {"/P", false},          {"/", false},
      {"./x", true},          {"../x", true},
      {"~/x", true},          {"Songs/x.sng", true},
      {"songs/x.sng", true},  {"Songs/", true},
      {"plain/x", false},     {"none/x", false},
      {"x.sng", false},       {"/x.sng", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLine::isPathArgument(c.argument), c.path) << c.argument;
}

TEST(CommandLineTest, ArgumentsAreCodePage437) {
  const CommandLine line = parse({"f\xC3\xBCr.sng", "/F'\xC3\xA9'"});
  ASSERT_EQ(line.arguments.size(), 2u);
  EXPECT_EQ(line.arguments[0], "f\x81r.sng");
  EXPECT_EQ(line.tail, "f\x81r.sng /F'\x82'");
}

TEST(CommandLineTest, HelpAndVersionAreNotArguments) {
  const CommandLine line = parse({"--help", "--version", "-c"});
  EXPECT_TRUE(line.help);
  EXPECT_TRUE(line.version);
  EXPECT_EQ(line.arguments, std::vector<std::string>{"/c"});
}

// Names on the screen are code page 437, on the disk UTF-8.
TEST(ResolveNameTest, ANameFindsItsFileInUtf8WithoutRegardToCase) {
  test::TempDirectory directory;
  directory.write("f\xC3\xBCr.sng", "");
  std::filesystem::create_directory("\xC3\x84rger");
  directory.write("\xC3\x84rger/Caf\xC3\xA9.sng", "");
  std::filesystem::create_directory("\xE7\x94\xA8");
  const DosServices dos;
  struct Case {
    const char* shown;
    const char* disk;
  };
  const Case cases[] = {
      {"f\x81r.sng", "f\xC3\xBCr.sng"},
      {"F\x9AR.SNG", "f\xC3\xBCr.sng"},  // capital U diaeresis
      {"F\x81R.SNG", "f\xC3\xBCr.sng"},
      {"\x84RGER/CAF\x90.SNG", "\xC3\x84rger/Caf\xC3\xA9.sng"},
      // What does not exist keeps the name as given, in the existing
      // directories.
      {"\x8ERGER/N\x81.SNG", "\xC3\x84rger/N\xC3\xBC.SNG"},
      {"NEU/F\x81R.SNG", "NEU/F\xC3\xBCR.SNG"},
      // A name the code page cannot show is shown, and found, with "?".
      {"?", "\xE7\x94\xA8"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos.resolveName(c.shown), c.disk) << c.shown;
}

TEST(ResolveNameTest, TildeIsHomeAndAFinalDotMeansNoExtension) {
  test::TempDirectory directory;
  std::filesystem::create_directories("home/Music");
  directory.write("home/Music/Folk", "");
  directory.write("home/Music/Dotted.", "");
  directory.write("Plain", "");
  const test::ScopedVariable home("HOME", directory.path() + "/home");  // whatever the caller's
  const DosServices dos;
  struct Case {
    std::string shown;
    std::string disk;
  };
  const std::string at_home = directory.path() + "/home/";
  const Case cases[] = {
      {"~/MUSIC/FOLK.", at_home + "Music/Folk"},
      {"~/music/folk", at_home + "Music/Folk"},
      {"~", at_home.substr(0, at_home.size() - 1)},
      // A file whose name truly ends in "." is found as it is.
      {"~/MUSIC/DOTTED.", at_home + "Music/Dotted."},
      {"PLAIN.", "Plain"},
      // "~" inside a name is a character like any other.
      {"A~/B", "A~/B"},
      // A new name keeps its dot: it is created as shown.
      {"NEW.", "NEW."},
      {"..", ".."},
  };
  for (const Case& c : cases) EXPECT_EQ(dos.resolveName(c.shown), c.disk) << c.shown;

  DosServices search;
  std::string found;
  ASSERT_TRUE(search.findFirst("~/music/F*", found));
  EXPECT_EQ(found, "~/music/Folk") << "the directory part as typed";
  EXPECT_FALSE(search.findNext(found));
}

TEST(DosServicesTest, WildcardsMatchNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", "ANY.NAME", true},
      {"*.*", "README", true},
      {"*.SNG", "songs.sng", true},
      {"*.SNG", "SONGS.SNGX", false},
      {"*.SNG", "SONGS", false},
      {"*.", "README", true},
      {"*.", "SONGS.SNG", false},
      {"S*.SNG", "SONGS.SNG", true},
      {"S*.SNG", "TUNES.SNG", false},
      // "*" ends its part: what follows it there is never looked at.
      {"S*X.SNG", "SONGS.SNG", true},
      {"SONGS.*", "SONGS.BAS", true},
      {"SONGS.*", "SONGS", true},
      {"SONGS.*", "SONG.BAS", false},
      // "?" takes one character, or none at the end of a part.
      {"A?.SNG", "AB.SNG", true},
      {"A?.SNG", "A.SNG", true},
      {"A?.SNG", "ABC.SNG", false},
      {"?.SNG", "", false},
      {"???", "AB", true},
      {"???", "ABCD", false},
      {"A?C", "AXC", true},
      {"A?C", "AC", false},
      {"*.S?G", "X.SNG", true},
      {"*.S?G", "X.S", false},
      // The extension is what follows the last dot.
      {"*.SNG", "OLD.SONGS.SNG", true},
      {"OLD.*", "OLD.SONGS.SNG", false},
      {"OLD.SONGS.*", "old.songs.sng", true},
      // Without regard to case, code page 437 letters included.
      {"f\x81r.*", "F\x9AR.SNG", true},
      {"SONGS.SNG", "Songs.Sng", true},
      {"SONGS.SNG", "SONGS.SNA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosServices::wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

// Regular files only, no hidden names, sorted as the directory's names
// sort; the pattern's directory part is kept as given.
TEST(DosServicesTest, FindFirstAndNextListMatchingFiles) {
  test::TempDirectory directory;
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("dir.SNG");
  for (const char* name : {"b.sng", "A.SNG", "AB.TXT", "README", ".hidden.SNG", "sub/C.SNG", "sub/d.txt"}) {
    directory.write(name, "");
  }
  ASSERT_EQ(::mkfifo("pipe.SNG", 0600), 0);
  using Names = std::vector<std::string>;
  struct Case {
    const char* pattern;
    Names found;
  };
  const Case cases[] = {
      {"*.SNG", {"A.SNG", "b.sng"}},
      // By name without regard to case.
      {"*.*", {"A.SNG", "AB.TXT", "b.sng", "README"}},
      {"?.SNG", {"A.SNG", "b.sng"}},
      {"A*.*", {"A.SNG", "AB.TXT"}},
      {"*.", {"README"}},
      {"readme", {"README"}},
      {"sub/*.*", {"sub/C.SNG", "sub/d.txt"}},
      {"SUB/*.SNG", {"SUB/C.SNG"}},
      {"./*.TXT", {"./AB.TXT"}},
      {"*.BAS", {}},
      {"none/*.*", {}},
  };
  DosServices dos;
  for (const Case& c : cases) {
    Names found;
    std::string name;
    for (bool more = dos.findFirst(c.pattern, name); more; more = dos.findNext(name)) found.push_back(name);
    EXPECT_EQ(found, c.found) << c.pattern;
    EXPECT_FALSE(dos.findNext(name)) << c.pattern << ": the end stays the end";
  }
}

TEST(DosServicesTest, ChangeDirectoryGivesTheDosErrorCodes) {
  test::TempDirectory directory;
  std::filesystem::create_directory("Songs");
  directory.write("plain", "");
  DosServices dos;
  struct Case {
    const char* path;
    int result;
    std::string now_in;
  };
  const Case cases[] = {
      {"", 0, directory.path()},
      {"none", 3, directory.path()},
      {"plain", 3, directory.path()},
      {"SONGS", 0, directory.path() + "/Songs"},
      {"..", 0, directory.path()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos.changeDirectory(c.path), c.result) << c.path;
    EXPECT_EQ(std::filesystem::path(dos.currentDirectory()), std::filesystem::canonical(c.now_in)) << c.path;
  }
}

TEST(ResolveNameTest, TheFileListShowsNamesInTheCodePage) {
  test::TempDirectory directory;
  directory.write("f\xC3\xBCr.sng", "");
  directory.write("\xE7\x94\xA8.SNG", "");
  directory.write("plain.dat", "");
  DosServices dos;
  std::vector<std::string> found;
  std::string name;
  for (bool more = dos.findFirst("*.SNG", name); more; more = dos.findNext(name)) found.push_back(name);
  // Sorted as shown.
  EXPECT_EQ(found, (std::vector<std::string>{"?.SNG", "f\x81r.sng"}));
  for (const std::string& shown : found) EXPECT_TRUE(std::filesystem::exists(dos.resolveName(shown))) << shown;
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// What is only looked into is read only when it is a regular file; nothing
// blocks, whatever stands under the name.
TEST(DosServicesTest, ReadFileStartReadsTheStartOfARegularFileOnly) {
  test::TempDirectory directory;
  directory.write("PLAIN.INI", "/P /X");
  directory.write("EMPTY.INI", "");
  std::filesystem::create_directory("FOLDER.INI");
  ASSERT_EQ(::mkfifo("PIPE.INI", 0600), 0);
  // A writer that has already written more than is asked for: a reader
  // that took the FIFO for a file would get these bytes at once.
  const UniqueFd writer(::open("PIPE.INI", O_RDWR | O_NONBLOCK));
  ASSERT_TRUE(writer);
  const std::string in_pipe(200, '/');
  ASSERT_EQ(::write(writer.get(), in_pipe.data(), in_pipe.size()), static_cast<ssize_t>(in_pipe.size()));
  std::filesystem::create_symlink("PIPE.INI", "LINK.INI");
  struct Case {
    const char* name;
    bool read;
    std::string bytes;
  };
  const Case cases[] = {
      {"PLAIN.INI", true, "/P /"}, {"EMPTY.INI", true, ""}, {"MISSING.INI", false, ""},
      {"FOLDER.INI", false, ""},   {"PIPE.INI", false, ""}, {"LINK.INI", false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = "old";
    EXPECT_EQ(DosServices::readFileStart(c.name, 4, bytes), c.read) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST(DosServicesTest, ADanglingLinkNamesItsMissingTarget) {
  test::TempDirectory directory;
  directory.write("REAL.SNG", "");
  std::filesystem::create_symlink("REAL.SNG", "GOOD.SNG");
  std::filesystem::create_symlink("gone/OLD.SNG", "DANGLING.SNG");
  EXPECT_EQ(DosServices::danglingLinkTarget("DANGLING.SNG"), "gone/OLD.SNG");
  for (const char* name : {"REAL.SNG", "GOOD.SNG", "MISSING.SNG"}) {
    EXPECT_EQ(DosServices::danglingLinkTarget(name), "") << name;
  }
}

}  // namespace
}  // namespace tarvik
