#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.tail, c.tail) << c.arguments.front();
    EXPECT_EQ(line.arguments.size(), c.arguments.size()) << c.arguments.front();
  }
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

TEST(ResolveNameTest, TheFileListShowsNamesInTheCodePage) {
  test::TempDirectory directory;
  directory.write("f\xC3\xBCr.sng", "");
  directory.write("\xE7\x94\xA8.SNG", "");
  directory.write("plain.dat", "");
  DosServices dos;
  std::vector<std::string> found;
  std::string name;
  for (bool more = dos.findFirst("*.SNG", name); more; more = dos.findNext(name)) found.push_back(name);
  EXPECT_EQ(found, (std::vector<std::string>{"f\x81r.sng", "?.SNG"}));
  for (const std::string& shown : found) EXPECT_TRUE(std::filesystem::exists(dos.resolveName(shown))) << shown;
}

}  // namespace
}  // namespace tarvik
