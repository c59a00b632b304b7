#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "shell/main_loop.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr std::uint16_t kCtrlE = 0x1205;
constexpr std::uint16_t kCtrlF = 0x2106;
constexpr std::uint16_t kCtrlS = 0x1F13;

// Every item begins with a capital or a digit, the hot letter a user types.
TEST(MainLoopMenu, EveryItemHasAHotLetterAndEveryBarItemAPullDown) {
  const ItemList bar = MainLoop::MenuBarItems();
  EXPECT_EQ(std::vector<std::string_view>(bar.begin(), bar.end()),
            (std::vector<std::string_view>{"Selections", "File", "Exit", "Help"}));
  ASSERT_EQ(MainLoop::PullDownItems().size(), bar.size());
  std::vector<ItemList> lists = {bar};
  for (ItemList pull_down : MainLoop::PullDownItems()) lists.push_back(pull_down);
  for (ItemList list : lists) {
    EXPECT_FALSE(list.empty());
    for (std::string_view item : list) {
      ASSERT_FALSE(item.empty());
      const unsigned char hot = static_cast<unsigned char>(item[0]);
      EXPECT_TRUE(std::isupper(hot) || std::isdigit(hot)) << item;
    }
  }
}

// Chosen by its hot letter, each item runs the command its text names.
TEST(MainLoopMenu, EachItemRunsTheCommandItsTextNames) {
  struct Case {
    const char* item;
    std::uint16_t open_key;
    char letter;
    // On the screen when the command waits for its first key.
    const char* shown;
    // What ends the command and then the menu (its pull-down opens again
    // after a cancelled command).
    std::vector<std::uint16_t> closing;
  };
  const std::vector<Case> cases = {
      {"Undelete songs", kCtrlS, 'u', "No songs to undelete.", {keys::kEsc, keys::kEsc}},
      {"Purge deleted songs", kCtrlS, 'p', "Deleted songs list is empty.", {keys::kEsc, keys::kEsc}},
      {"Load", kCtrlF, 'l', "Enter name of file to load,", {keys::kEsc, keys::kEsc}},
      {"Append", kCtrlF, 'a', "Enter name of file to append,", {keys::kEsc, keys::kEsc}},
      {"Copy", kCtrlF, 'c', "Enter new file name to copy songs.", {keys::kEsc, keys::kEsc}},
      {"New", kCtrlF, 'n', "Enter new file name.", {keys::kEsc, keys::kEsc}},
      {"Import", kCtrlF, 'i', "Select Format", {keys::kEsc, keys::kEsc}},
      {"Export", kCtrlF, 'e', "Export Songs", {keys::kEsc, keys::kEsc}},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", "Alpha\r\nT255L64C\r\n");
    m.keys.key(c.open_key).key(ScriptedKeys::keyWordFor(c.letter)).then([&] {
      EXPECT_TRUE(onScreen(m.memory(), c.shown)) << c.item << ":\n" << m.screen();
    });
    for (std::uint16_t key : c.closing) m.keys.key(key);
    // Back on the song list, Esc without changes ends the program.
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.item;
    EXPECT_TRUE(m.keys.empty()) << c.item;
  }
}

TEST(MainLoopMenu, ExitLeavesAndResumeGoesBackToTheSongs) {
  {
    TestMachine m;
    m.writeFile("SONGS.SNG", "Alpha\r\nT255L64C\r\n");
    m.keys.key(kCtrlE).key(ScriptedKeys::keyWordFor('e'));
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
  {
    TestMachine m;
    m.writeFile("SONGS.SNG", "Alpha\r\nT255L64C\r\n");
    m.keys.key(kCtrlE).key(ScriptedKeys::keyWordFor('r')).then([&] {
      EXPECT_FALSE(onScreen(m.memory(), "Resume playing")) << m.screen();
    });
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
}

}  // namespace
}  // namespace tarvik::test
