#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlS = 0x1F13;
constexpr std::uint16_t kF4 = 0x3E00;

std::string rowText(const ScreenImage& image, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) text += static_cast<char>(image.bytes[2 * (row * 80 + column)]);
  return text;
}

// The main screen's rows 20 and 21: the song file's line and the counter.
std::string fileAndCounterRows(const TestMachine& m) {
  return rowText(m.memory(), 20).substr(40) + "|" + rowText(m.memory(), 21).substr(40);
}

// The colour screen's preview, and the screen after it, show rows 20 and 21
// as the main screen does, so the whole setup is seen in its colours.
TEST(ColorSetup, ThePreviewAndTheScreensAfterItShowTheFileLineAndTheCounter) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "One\r\nC\r\nTwo\r\nD\r\n");
  std::string main_rows;
  m.keys.key(keys::kDown).then([&] { main_rows = fileAndCounterRows(m); });
  // Selections, Select colors, then the preview.
  m.keys.key(kCtrlS).key(ScriptedKeys::keyWordFor('s')).key(kF4).then([&] {
    EXPECT_TRUE(onScreen(m.memory(), "Example Alert Box."));
    EXPECT_EQ(fileAndCounterRows(m), main_rows);
  });
  // Esc ends the preview: back in "Select Area", over the main screen.
  m.keys.key(keys::kEsc).then([&] { EXPECT_EQ(fileAndCounterRows(m), main_rows); });
  // F3 stores the (unchanged) colours and redraws the main screen.
  m.keys.key(keys::kF3).then([&] { EXPECT_EQ(fileAndCounterRows(m), main_rows); });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
  EXPECT_NE(main_rows.find("Current .SNG file:"), std::string::npos) << main_rows;
  EXPECT_NE(main_rows.find("2 of   2"), std::string::npos) << main_rows;
}

// A colour terminal that the environment asked to show no colours
// (NO_COLOR): only /MC on the command line brings the colours back.
TEST(ColorSetup, MCOnTheCommandLineWinsOverNoColor) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* configuration;
    bool colour;
  };
  // The screen's kind follows the Qualifiers; the terminal shows colours
  // only when the command line asked for them.
  const std::vector<Case> cases = {
      {"nothing asked", {"SONGS.SNG"}, nullptr, false},
      {"/M on the command line", {"SONGS.SNG", "/M"}, nullptr, false},
      {"/MC on the command line", {"SONGS.SNG", "/MC"}, nullptr, true},
      {"/mc in small letters", {"/mc", "SONGS.SNG"}, nullptr, true},
      {"/MC then /M", {"SONGS.SNG", "/MC", "/M"}, nullptr, false},
      // The configuration file is no command line: the environment wins.
      {"/MC in TARVIK.INI", {"SONGS.SNG"}, "/MC\r\n", false},
      {"/M in TARVIK.INI, /MC given", {"SONGS.SNG", "/MC"}, "/M\r\n", true},
  };
  for (const Case& c : cases) {
    TestMachine m;
    // As NO_COLOR does: the colours are refused before the program exists.
    m.display.refuseColour();
    m.program.reset();
    m.program = std::make_unique<Tarvik>(m.host);
    m.writeFile("SONGS.SNG", "One\r\nC\r\n");
    if (c.configuration != nullptr) m.writeFile("TARVIK.INI", c.configuration);
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run(c.arguments), 0) << c.what;
    EXPECT_EQ(m.display.hasColour(), c.colour) << c.what;
    if (c.arguments.size() == 1 && c.configuration == nullptr) {
      EXPECT_EQ(m.program->screen().monitorKind(), 7) << c.what;
    }
    if (c.colour) {
      EXPECT_EQ(m.program->screen().monitorKind(), 3) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarvik::test
