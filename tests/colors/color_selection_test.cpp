/*
 * Runs the colour selection against a rig with scripted keys and a fake main screen. A test queues
 * its whole script first, because SelectColors and ChooseColor return only when the dialogue is
 * over. Checks placed with then() run between two keys, while a list, question or preview is still
 * showing. After the return, the tests compare the result, the colours in use, the screen and the
 * files written.
 */
#include "colors/color_selection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "colors/colors_rig.h"
#include "support/temp_directory.h"

namespace tarvik::colors_test {
namespace {

using test::expectScreen;
using test::onScreen;
using test::keys::kDown;
using test::keys::kEnter;
using test::keys::kEsc;
using test::keys::kF3;
using test::keys::kF4;

// These are looked for on the screen as they stand, so a rewording in the program has to be
// repeated here.
constexpr std::string_view kCancelQuestion = "Cancel changes to colors ?";
constexpr std::string_view kStoreQuestion = "Store selected colors ?";
constexpr std::string_view kSaveFailed = "Error saving color to file.  Colors not saved.";

// An attribute has the background in its high half and the foreground in its low half: 0x17 is
// background 1, foreground 7.
constexpr std::uint8_t kSongsDefault = 0x17;
// The entry after White on Blue: Black on Green.
constexpr std::uint8_t kBlackOnGreen = 0x20;

// Counts the top level only. A store below home/ would still show, as the one entry "home", so 0
// rules out a stored colour file there too.
int filesIn(const test::TempDirectory& temp) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) ++count;
  return count;
}

// The song area of the fake main screen, clear of every box.
std::uint8_t songAreaAttribute(const ColorsRig& rig) { return rig.image().attribute(20, 5); }

// The list stays readable after Esc has closed it, so its entries are checked once ChooseColor has
// returned.
TEST(ColorSelection, ColourListOfEveryPairOfTwoColours) {
  ColorsRig rig;
  std::uint8_t background = 1;
  std::uint8_t foreground = 7;
  rig.keys.key(kEsc);
  EXPECT_FALSE(rig.selection.ChooseColor("Display of Songs", background, foreground));

  std::vector<std::pair<std::string, std::uint8_t>> entries;
  for (const TextEntry* e = rig.selection.colourList().head(); e != nullptr; e = e->next) {
    EXPECT_EQ(e->number, static_cast<int>(entries.size()));
    entries.emplace_back(e->text, e->colour_modifier);
  }
  // The cases below index up to 55, so a shorter list must end the test here.
  ASSERT_EQ(entries.size(), 56u);
  struct Expected {
    std::size_t index;
    std::string text;
    std::uint8_t attribute;
  };
  // Entries run by background, then foreground, leaving out equal pairs. The index is background *
  // 7 + foreground, less 1 when the foreground is the larger: White on Blue is 7 + 7 - 1 = 13,
  // Black on Brown 42 + 0 = 42.
  const std::vector<Expected> cases = {
      {0, "Blue on Black", 0x01},   {1, "Green on Black", 0x02}, {6, "White on Black", 0x07},
      {7, "Black on Blue", 0x10},   {8, "Green on Blue", 0x12},  {13, "White on Blue", 0x17},
      {42, "Black on Brown", 0x60}, {55, "Brown on White", 0x76},
  };
  for (const Expected& c : cases) {
    EXPECT_EQ(entries[c.index].first, c.text) << c.index;
    EXPECT_EQ(entries[c.index].second, c.attribute) << c.index;
  }
  // A set drops duplicates, so a size of 56 at the end means that no pair is listed twice.
  std::set<std::uint8_t> attributes;
  for (const auto& [text, attribute] : entries) {
    EXPECT_NE(attribute >> 4, attribute & 0x0F) << text;
    attributes.insert(attribute);
  }
  EXPECT_EQ(attributes.size(), 56u);
}

TEST(ColorSelection, ListOpensOnThePairInUse) {
  struct Case {
    std::uint8_t background;
    std::uint8_t foreground;
    std::string marked;
    int list_row;
  };
  // Rows count from the top of the list. White on Blue is entry 13 but stands on row 6, so the
  // list has scrolled until entry 7 is on top; for Brown on White, entry 55, the top one is 49.
  const std::vector<Case> cases = {
      {1, 7, "White on Blue", 6},  // deep in the first page: held on the last row
      {0, 1, "Blue on Black", 0},
      {0, 3, "Cyan on Black", 2},
      {7, 6, "Brown on White", 6},
      {2, 2, "Blue on Black", 0},  // no such entry: the first one
  };
  // One rig serves all the cases, so a mark or scroll position left over from the previous call
  // would show up as a failure.
  ColorsRig rig;
  for (const Case& c : cases) {
    std::uint8_t background = c.background;
    std::uint8_t foreground = c.foreground;
    rig.keys.then([&] {
      const ColorsRig::Marked marked = rig.markedEntry();
      EXPECT_EQ(marked.text, c.marked);
      EXPECT_EQ(marked.row - kFirstListRow, c.list_row) << c.marked;
    });
    rig.keys.key(kEsc);
    EXPECT_FALSE(rig.selection.ChooseColor("Display of Songs", background, foreground));
    // Esc must leave the caller's pair alone, even for 2 on 2, where the mark stood on a different
    // entry.
    EXPECT_EQ(background, c.background);
    EXPECT_EQ(foreground, c.foreground);
  }
}

TEST(ColorSelection, ColourListGolden) {
  ColorsRig rig;
  std::uint8_t background = 1;
  std::uint8_t foreground = 7;
  // The screen is compared before Down moves the mark from entry 13 to 14, which is Black on
  // Green: background 2, foreground 0.
  rig.keys.then([&] { expectScreen(rig.dump(), "colors_list"); }).key(kDown).key(kEnter);
  EXPECT_TRUE(rig.selection.ChooseColor("Display of Songs", background, foreground));
  EXPECT_EQ(background, 2);
  EXPECT_EQ(foreground, 0);
}

TEST(ColorSelection, MonochromeListOfThree) {
  ColorsRig rig({.colour = false});
  // Menu Bar in Normal first, so that Underline is a change.
  rig.colors.setPair(ColorArea::MenuBar, {0, 7});
  rig.colors.ApplyColorScheme();
  rig.keys.text("M").then([&] { expectScreen(rig.dump(), "colors_list_mono"); }).text("U").key(kEnter);
  // N declines to store, so the change is in use afterwards without being written to a file.
  rig.keys.key(kF3).text("N");
  EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Nothing);

  std::vector<std::pair<std::string, std::uint8_t>> entries;
  for (const TextEntry* e = rig.selection.colourList().head(); e != nullptr; e = e->next) {
    entries.emplace_back(e->text, e->colour_modifier);
  }
  const std::vector<std::pair<std::string, std::uint8_t>> expected = {
      {"Normal", 0x07}, {"Inverse", 0x70}, {"Underline", 0x01}};
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(rig.colors.pair(ColorArea::MenuBar), (ColorPair{0, 1}));
  EXPECT_EQ(rig.colors.attribute(ColorArea::MenuBar), 0x01);
}

TEST(ColorSelection, SamePairChangesNothingAndEscLeavesAtOnce) {
  test::TempDirectory temp;
  ColorsRig rig;
  // Compared with the screen after the return, this shows that the lists put back what they
  // covered.
  const ScreenImage before = rig.image();
  const ColorSet colours = rig.colors.colours();
  // Display of Songs, then Enter on the pair it has; Esc asks nothing (a
  // question would find the script empty).
  rig.keys.text("D").key(kEnter).then([&] { EXPECT_EQ(rig.topics.current(), help_topic::kColors); }).key(kEsc);
  EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Cancelled);
  EXPECT_EQ(rig.colors.colours(), colours);
  EXPECT_EQ(rig.image(), before);
  EXPECT_TRUE(rig.topics.stack().empty());
  // One drawing of the main screen here, against two when F3 applies unchanged colours: leaving by
  // Esc adds none.
  EXPECT_EQ(rig.main_screen.seen.size(), 1u);
  EXPECT_EQ(filesIn(temp), 0);
}

TEST(ColorSelection, EscAfterAChangeAsks) {
  struct Case {
    const char* what;
    // After the question is shown.
    std::vector<std::uint16_t> answer;
    CommandResult result;
    std::uint8_t songs_attribute;
  };
  const std::uint16_t yes = test::ScriptedKeys::keyWordFor('Y');
  const std::uint16_t no = test::ScriptedKeys::keyWordFor('N');
  // The answers start at the cancel question. In the last case the first Esc closes that question,
  // the second leaves the area list and so raises it again, and YES then ends the selection. In
  // the NO case the final NO answers the store question, which is why the new colour is in use
  // while no file exists.
  const std::vector<Case> cases = {
      {"YES leaves, nothing kept", {yes}, CommandResult::Cancelled, kSongsDefault},
      {"Enter takes the default YES", {kEnter}, CommandResult::Cancelled, kSongsDefault},
      // Back to the list with the change; F3 then applies it (not stored).
      {"NO goes back", {no, kF3, no}, CommandResult::Nothing, kBlackOnGreen},
      {"Esc goes back", {kEsc, kEsc, yes}, CommandResult::Cancelled, kSongsDefault},
  };
  for (const Case& c : cases) {
    test::TempDirectory temp;
    ColorsRig rig;
    // Down goes from the pair in use to the next entry, Black on Green, so Esc finds a change to
    // ask about.
    rig.keys.text("D").key(kDown).key(kEnter).key(kEsc);
    rig.keys.then([&] { EXPECT_TRUE(onScreen(rig.image(), kCancelQuestion)) << c.what; });
    for (std::uint16_t k : c.answer) rig.keys.key(k);
    EXPECT_EQ(rig.selection.SelectColors(), c.result) << c.what;
    EXPECT_EQ(rig.colors.attribute(ColorArea::DisplayOfSongs), c.songs_attribute) << c.what;
    // The attribute table and the drawn cells are checked separately, since either could keep the
    // old colour while the other changes.
    EXPECT_EQ(songAreaAttribute(rig), c.songs_attribute) << c.what;
    EXPECT_EQ(filesIn(temp), 0) << c.what;
    EXPECT_TRUE(rig.topics.stack().empty()) << c.what;
  }
}

TEST(ColorSelection, F3WithoutChangesAppliesAndAsksNothing) {
  test::TempDirectory temp;
  ColorsRig rig;
  const ColorSet colours = rig.colors.colours();
  // Esc leaves this area's colour list without choosing, so F3 has no change to store and no
  // question takes a key.
  rig.keys.text("P").key(kEsc).key(kF3);
  EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Nothing);
  EXPECT_EQ(rig.colors.colours(), colours);
  // F3 draws the main screen once more even though the colours are the same.
  ASSERT_EQ(rig.main_screen.seen.size(), 2u);
  EXPECT_EQ(rig.main_screen.seen.back(), colours);
  EXPECT_EQ(filesIn(temp), 0);
  EXPECT_TRUE(rig.topics.stack().empty());
}

TEST(ColorSelection, F3WithAChangeStoresOnYes) {
  test::TempDirectory temp;
  ColorsRig rig;
  rig.keys.text("D").key(kDown).key(kEnter).key(kF3);
  rig.keys.then([&] {
    // The new colours are in use before the question.
    EXPECT_EQ(songAreaAttribute(rig), kBlackOnGreen);
    expectScreen(rig.dump(), "colors_store_question");
  });
  // Enter takes the store question's default, YES.
  rig.keys.key(kEnter);
  EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Nothing);
  // No colour file was read: it goes to the user's settings, not here.
  EXPECT_EQ(temp.read("home/.config/tarvik/TARVIK.CLR"), "5057204706310503");
  EXPECT_FALSE(temp.exists("TARVIK.CLR"));
  EXPECT_EQ(rig.colors.attribute(ColorArea::DisplayOfSongs), kBlackOnGreen);
  EXPECT_FALSE(onScreen(rig.image(), kStoreQuestion));
  // Nothing of the old colours is left where the area list stood.
  for (int row = 1; row <= 21; ++row) {
    for (int column = 0; column < 80; ++column) {
      // ASSERT stops at the first wrong cell; EXPECT could report up to 21 * 80 = 1680 of them.
      ASSERT_EQ(rig.image().attribute(row, column), kBlackOnGreen) << row << "," << column;
    }
  }
}

TEST(ColorSelection, FailedStoreIsToldAndTheColoursStay) {
  test::TempDirectory temp;
  // A directory where the file should go cannot be replaced, whoever runs
  // the test.
  std::filesystem::create_directories("home/.config/tarvik/TARVIK.CLR");
  // With a file inside, the directory cannot be removed as an empty one either, and the last check
  // shows that its content survived.
  temp.write("home/.config/tarvik/TARVIK.CLR/keep", "x");
  ColorsRig rig;
  rig.keys.text("D").key(kDown).key(kEnter).key(kF3).key(kEnter);
  rig.keys.then([&] { EXPECT_TRUE(onScreen(rig.image(), kSaveFailed)); }).key(kEsc);
  // The result is the same as after a successful store; the Alert Box is what tells the user of
  // the failure.
  EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Nothing);
  EXPECT_TRUE(rig.keys.empty()) << "no Alert Box took the last key";
  EXPECT_EQ(rig.colors.attribute(ColorArea::DisplayOfSongs), kBlackOnGreen);
  EXPECT_EQ(songAreaAttribute(rig), kBlackOnGreen);
  EXPECT_EQ(temp.read("home/.config/tarvik/TARVIK.CLR/keep"), "x");
}

TEST(ColorSelection, PreviewShowsTheWorkingColoursThenTheCurrentOnes) {
  struct Case {
    const char* what;
    std::uint16_t view_key;
  };
  const std::uint16_t view_letter = test::ScriptedKeys::keyWordFor('V');
  for (const Case& c : {Case{"F4", kF4}, Case{"the list's last item", view_letter}}) {
    ColorsRig rig;
    // The change is chosen but not applied, so the preview has to take its colours from the
    // working set.
    rig.keys.text("D").key(kDown).key(kEnter).key(c.view_key);
    rig.keys.then([&] {
      EXPECT_EQ(songAreaAttribute(rig), kBlackOnGreen) << c.what;
      for (std::string_view text : {"Example Menu", "Pull Down", "Example Input Box", "Enter color of input box:",
                                    "Help displayed in this color.", "Example Alert Box."}) {
        EXPECT_TRUE(onScreen(rig.image(), text)) << c.what << ": " << text;
      }
      if (c.view_key == kF4) expectScreen(rig.dump(), "colors_preview");
    });
    rig.keys.key(kEsc);
    rig.keys.then([&] {
      // Back on the area list, on "View Selected Setup", in today's colours.
      EXPECT_EQ(songAreaAttribute(rig), kSongsDefault) << c.what;
      EXPECT_EQ(rig.colors.attribute(ColorArea::DisplayOfSongs), kSongsDefault) << c.what;
      EXPECT_FALSE(onScreen(rig.image(), "Example Menu")) << c.what;
    });
    // This works only if closing the preview left the mark on the view item, also when F4 opened
    // it.
    rig.keys.key(kEnter);
    rig.keys.then([&] {
      EXPECT_TRUE(onScreen(rig.image(), "Example Alert Box.")) << c.what << ": Enter there views again";
    });
    // The first Esc closes the second preview, the next leaves the area list with the change still
    // pending, and Y confirms the cancel question.
    rig.keys.key(kEsc).key(kEsc).text("Y");
    EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Cancelled) << c.what;
    // The two previews in the working colours, each followed by today's.
    ASSERT_EQ(rig.main_screen.seen.size(), 5u) << c.what;
    // Entry 0 was drawn before the first preview, which then adds entries 1 and 2. Index 2 within
    // an entry is Display of Songs: {2, 0} is 0x20 and {1, 7} is 0x17.
    EXPECT_EQ(rig.main_screen.seen[1][2], (ColorPair{2, 0})) << c.what;
    EXPECT_EQ(rig.main_screen.seen[2][2], (ColorPair{1, 7})) << c.what;
  }
}

TEST(ColorSelection, NoRoomForTheListsChangesNothing) {
  ColorsRig rig;
  const ColorSet colours = rig.colors.colours();
  // The failure has to last through both calls below. No keys are scripted, because neither call
  // gets as far as a list that would read one.
  rig.allocation.failAllocation(1, true);
  // Lack of memory gives Nothing, not the Cancelled that leaving by Esc returns.
  EXPECT_EQ(rig.selection.SelectColors(), CommandResult::Nothing);
  std::uint8_t background = 1;
  std::uint8_t foreground = 7;
  EXPECT_FALSE(rig.selection.ChooseColor("Display of Songs", background, foreground));
  EXPECT_EQ(background, 1);
  EXPECT_EQ(foreground, 7);
  EXPECT_EQ(rig.colors.colours(), colours);
  EXPECT_TRUE(rig.topics.stack().empty());
}

}  // namespace
}  // namespace tarvik::colors_test
