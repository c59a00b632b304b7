#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace tarvik::test {
namespace {

// U diaeresis: a key of code page 437, and the same letter in UTF-8.
constexpr std::uint16_t kUDiaeresisKey = 0x0081;
constexpr const char* kFuerOnDisk = "f\xC3\xBCr.sng";

std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The name on the current file line, up to its extension.
std::string fileLine(const TestMachine& m) {
  std::string row;
  for (int c = 40; c < 78; ++c) row += static_cast<char>(m.memory().character(20, c));
  // Keeps what follows the last blank. With no blank in the row, npos + 1 wraps to 0 and the whole
  // stretch is returned.
  return row.substr(row.find_last_of(' ') + 1);
}

TEST(FileNames, ANameTypedInTheCodePageFindsItsFileInUtf8) {
  TestMachine m;
  m.writeFile(kFuerOnDisk, "Lied\r\nCDE\r\n");
  std::string shown;
  m.keys.text("f").key(kUDiaeresisKey).text("r").key(keys::kEnter).then([&] { shown = fileLine(m); }).key(keys::kEsc);
  EXPECT_EQ(m.run({}), 0);
  EXPECT_EQ(m.program->library().songs().size(), 1u);
  // Shown in capitals, as typing "FÜR" shows it.
  EXPECT_EQ(shown, "F\x9AR");
  EXPECT_EQ(filesHere(), std::vector<std::string>{kFuerOnDisk});
}

TEST(FileNames, ANewNameIsCreatedInUtf8) {
  TestMachine m;
  // "ne" U-diaeresis; YES to "create it?".
  m.keys.text("ne").key(kUDiaeresisKey).key(keys::kEnter).key(keys::kEnter).key(keys::kEsc);
  EXPECT_EQ(m.run({}), 0);
  // The ASCII letters come out as capitals, while the typed diaeresis letter stays small.
  EXPECT_EQ(filesHere(), std::vector<std::string>{"NE\xC3\xBC.SNG"});
}

TEST(FileNames, ANameGivenInUtf8IsShownInTheCodePage) {
  for (const char* argument : {kFuerOnDisk, "F\xC3\x9CR.SNG"}) {
    TestMachine m;
    m.writeFile(kFuerOnDisk, "Lied\r\nCDE\r\n");
    std::string shown;
    m.keys.then([&] { shown = fileLine(m); }).key(keys::kEsc);
    EXPECT_EQ(m.run({argument}), 0) << argument;
    EXPECT_EQ(m.program->library().songs().size(), 1u) << argument;
    EXPECT_EQ(shown, "F\x9AR") << argument;
    EXPECT_EQ(filesHere(), std::vector<std::string>{kFuerOnDisk}) << argument;
  }
}

}  // namespace
}  // namespace tarvik::test
