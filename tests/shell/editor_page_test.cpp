// The song editor's page as the user meets it around the fields: its
// colours after Tab and F4, the insert mode it opens in, what Alt 0 keeps,
// and a new song left empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colors/color_scheme.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

const std::string kTwoSongs = "Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n";

// The title row wears the field's colour from end to end whenever the title
// is being edited: at first, after a Tab there and back, after F4.
TEST(EditorPage, TheTitleRowKeepsTheFieldColourToItsEnds) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"at first", {}},
      {"after Tab and back", {keys::kTab, keys::kTab}},
      {"after F4 in the PLAY field", {keys::kTab, keys::kF4, keys::kTab}},
      {"after F4 in the title", {keys::kF4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoSongs);
    m.keys.key(keys::kF6);
    for (std::uint16_t word : c.keys) m.keys.key(word);
    m.keys.then([&] {
      const std::uint8_t field = m.program->colors().attribute(ColorArea::InputBoxes);
      for (int column : {0, 1, 2, 40, 77, 78, 79}) EXPECT_EQ(m.memory().attribute(0, column), field) << column;
    });
    m.keys.key(keys::kEsc);
    if (!c.keys.empty() && c.keys.front() == keys::kTab) m.keys.text("y");
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
}

// The insert mode on the editor's Status Line.
std::string modeShown(const TestMachine& m) {
  std::string row;
  for (int c = 22; c < 34; ++c) row += static_cast<char>(m.memory().character(24, c));
  return row;
}

// An Ins that makes a song is a command, not a mode: the editor opens in
// insert mode and says so, so typing before "T255" keeps it. Only Ins
// pressed inside a field changes the mode, and that lasts.
TEST(EditorPage, InsMakesASongAndLeavesTheModeAlone) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kTwoSongs);
  // Select Alpha, Ins copies it.
  m.keys.key(keys::kF3).key(keys::kIns).then([&] { EXPECT_EQ(modeShown(m), " <Ins>push  ") << m.screen(); });
  m.keys.key(keys::kTab).text("X").key(keys::kEnter).then([&] {
    EXPECT_EQ(std::string(m.program->library().songs().findNumber(1)->text->play()), "XT255L64C");
  });
  // F6 on the copy; Ins in the title field turns to overwrite.
  m.keys.key(keys::kF6).key(keys::kIns).then([&] { EXPECT_EQ(modeShown(m), " <Ins>over  ") << m.screen(); });
  m.keys.text("Z").key(keys::kEnter).then([&] {
    EXPECT_EQ(std::string(m.program->library().songs().findNumber(1)->text->title()), "Zlpha");
  });
  // Overwrite lasts into the next song made.
  m.keys.key(keys::kIns).then([&] { EXPECT_EQ(modeShown(m), " <Ins>over  ") << m.screen(); });
  m.keys.text("New").key(keys::kEnter);
  m.keys.key(keys::kEsc).text("y");
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

// Esc on a new song with nothing typed takes the Ins back; anything typed,
// a title or music, keeps it.
TEST(EditorPage, EscOnAWhollyEmptyNewSongRemovesIt) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> typed;
    std::size_t songs;
  };
  const Case cases[] = {
      {"nothing typed", {}, 2},
      {"typed and rubbed out", {ScriptedKeys::keyWordFor('a'), keys::kBackspace}, 2},
      {"a title", {ScriptedKeys::keyWordFor('a')}, 3},
      {"music only", {keys::kTab, ScriptedKeys::keyWordFor('C')}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoSongs);
    m.keys.key(keys::kIns);
    for (std::uint16_t word : c.typed) m.keys.key(word);
    m.keys.key(keys::kEsc);
    // Esc after a Tab asks first.
    if (!c.typed.empty() && c.typed.front() == keys::kTab) m.keys.text("y");
    m.keys.then([&] {
      EXPECT_EQ(m.program->library().songs().size(), c.songs);
      EXPECT_EQ(m.program->library().changed(), c.songs == 3);
      EXPECT_EQ(m.program->library().currentSongNumber(), c.songs == 3 ? 1 : 0);
    });
    m.keys.key(keys::kEsc);
    if (c.songs == 3) m.keys.text("y");
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
}

constexpr std::uint16_t kAlt0 = 0x8100;

// Alt 0 saves and leaves: what the editor shows is stored first, as Enter
// would store it, in whichever field the cursor is.
TEST(EditorPage, AltZeroKeepsThePageBeingEdited) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    std::string file;
  };
  const auto typed = [](std::string_view text) {
    std::vector<std::uint16_t> words;
    for (char c : text) words.push_back(ScriptedKeys::keyWordFor(c));
    return words;
  };
  const auto join = [](std::vector<std::vector<std::uint16_t>> parts) {
    std::vector<std::uint16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Case cases[] = {
      {"in the title", join({{keys::kF6}, typed("X")}), "XAlpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n"},
      {"in the PLAY field", join({{keys::kF6, keys::kTab, keys::kEnd}, typed("G")}),
       "Alpha\r\nT255L64CG\r\nBravo\r\nT255L64D\r\n"},
      {"both fields", join({{keys::kF6, keys::kTab, keys::kEnd}, typed("G"), {keys::kTab}, typed("X")}),
       "XAlpha\r\nT255L64CG\r\nBravo\r\nT255L64D\r\n"},
      {"a new song", join({{keys::kIns}, typed("New")}), "Alpha\r\nT255L64C\r\nNew\r\n\r\nBravo\r\nT255L64D\r\n"},
      {"from the Hot Keys Menu", join({{keys::kF6}, typed("X"), {0x2300}, typed("e")}),
       "XAlpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoSongs);
    for (std::uint16_t word : c.keys) m.keys.key(word);
    if (c.keys[c.keys.size() - 2] != 0x2300) m.keys.key(kAlt0);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(m.readFile("SONGS.SNG"), c.file);
  }
}

// An Alt 0 whose save is cancelled leaves the song as it was: editing goes
// on, and Esc there still stores nothing.
TEST(EditorPage, AltZeroWhoseSaveIsCancelledTakesThePageBack) {
  TestMachine m;
  m.keys.key(keys::kEsc).key(keys::kIns).text("Mine").key(keys::kEnter);
  m.keys.key(keys::kF6).text("X").key(kAlt0).then([&] {
    EXPECT_TRUE(onScreen(m.memory(), "Enter name of new file to save your songs in.")) << m.screen();
  });
  m.keys.key(keys::kEsc).then([&] { EXPECT_TRUE(onScreen(m.memory(), "XMine")) << m.screen(); });
  m.keys.key(keys::kEsc).then([&] {
    EXPECT_EQ(std::string(m.program->library().songs().head()->text->title()), "Mine");
    EXPECT_EQ(std::string(m.program->library().songs().head()->displayTitle()), "Mine");
    EXPECT_TRUE(m.program->library().changed());
  });
  m.keys.key(keys::kEsc).text("y");
  EXPECT_EQ(m.run({}), 0);
  EXPECT_TRUE(m.keys.empty());
}

}  // namespace
}  // namespace tarvik::test
