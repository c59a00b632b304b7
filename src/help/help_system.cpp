/*
 * Runs the help screens as a small state machine over topic numbers. MainHelpMenu keeps the
 * number: 0 shows the main menu, a higher one goes to HelpPageViewer, and the key that ends the
 * page decides what comes next. HelpIndex and MainHelpMenu can call each other, so the active
 * flag, the Function Bar geometry and the current topic are changed through scope objects. Pages
 * are drawn inside portals, and drawing ends before a portal is shown.
 */
#include "help/help_system.h"

#include <algorithm>
#include <array>
#include <string>

#include "help/help_menus.h"
#include "platform/scope_guard.h"
#include "tui/area_attributes.h"
#include "tui/help_topics.h"
#include "tui/keyboard_input.h"
#include "tui/menu_catalogue.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

constexpr int kLastColumn = ScreenDriver::kColumns - 1;
// Help covers the screen down to its one-row Function Bar.
constexpr int kHelpBottom = 23;
constexpr int kPageLastRow = 22;
constexpr int kShowPlain = 0x10;

constexpr int kDown = key::extended(key::scan::kDown);
constexpr int kUp = key::extended(key::scan::kUp);

// PgDn and Space turn to the next screen as Down does, PgUp back as Up does.
int pagingKey(int pressed) {
  if (pressed == key::extended(key::scan::kPgDn) || pressed == ' ') return kDown;
  if (pressed == key::extended(key::scan::kPgUp)) return kUp;
  return pressed;
}

// The index's letters and the topics they open: the main topics, and the
// page on starting the program, which users look for first.
constexpr std::string_view kIndexLetters = "OIEKFMWS";
// Paired with kIndexLetters by position: 'O' opens topic 10 and 'S', at index 7, opens 73. A
// letter added without a topic would get 0, since the array takes its size from the letters.
constexpr std::array<int, kIndexLetters.size()> kIndexTopics = {10, 20, 30, 40, 50, 60, 70, 73};
constexpr char kIndexKeys[] = {'2', key::kEsc, 0};

// Function key legends; the digit stands bright, as the index's options do.
constexpr std::string_view kAdditionalHelpKey = " F\x18" "1\x07=Additional Help ";
constexpr std::string_view kHelpMenuKey = " F\x18" "2\x07=Help Menu  ";
constexpr std::string_view kIndexKeysLegend = " F\x18" "2\x07=Help Menu  Esc=Cancel ";

int mainTopicOf(int topic) { return topic / 10 * 10; }

// A flag set for a scope and put back as it was afterwards, so nested help
// leaves the outer help's state alone.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// Help's one-row Function Bar for a scope.
class HelpFunctionBar {
 public:
  // geometry_ refers to the live geometry, saved_ is a copy. The destructor writes the whole copy
  // back, undoing other geometry changes made in the scope too.
  explicit HelpFunctionBar(TextOutput& text) : geometry_(text.geometry()), saved_(text.geometry()) {
    geometry_.functionBarTop = kHelpBottom;
    geometry_.functionBarBottom = kHelpBottom;
  }
  ~HelpFunctionBar() { geometry_ = saved_; }
  HelpFunctionBar(const HelpFunctionBar&) = delete;
  HelpFunctionBar& operator=(const HelpFunctionBar&) = delete;

 private:
  ScreenGeometry& geometry_;
  ScreenGeometry saved_;
};

}  // namespace

HelpSystem::HelpSystem(TextScreen& tui, const AreaAttributes& colors, HelpTopics& topics, const HelpPages& pages)
    : tui_(tui), colors_(colors), topics_(topics), pages_(pages) {}

std::uint8_t HelpSystem::helpAttribute() const { return colors_.attribute(ColorArea::Help); }

// Both vectors grow together, so a menu choice among the titles also indexes the topic. With pages
// for 21, 22 and 24 only, choice 2 means topic 24.
HelpSystem::TopicList HelpSystem::topicsWithPages(int from, int to, int step) const {
  TopicList list;
  for (int topic = from; topic <= to; topic += step) {
    const auto page = pages_.HelpPage(topic);
    if (!page) continue;
    list.topics.push_back(topic);
    list.titles.push_back(pages_.pageTitle(*page));
  }
  return list;
}

// Text is cut at the right edge: on 80 columns, a page at column 5 has room for 75 characters. The
// returned offset lets the viewer continue on its next screen.
std::size_t HelpSystem::drawLines(std::size_t line, int column, int first_row, int last_row) {
  ScreenDriver& screen = tui_.screen;
  const std::size_t room = static_cast<std::size_t>(std::max(ScreenDriver::kColumns - column, 0));
  std::string expanded;
  for (int row = first_row; row <= last_row && !pages_.pageEnd(line); ++row) {
    line = pages_.ExpandHelpLine(line, expanded);
    screen.gotoCell(row, column);
    screen.putText(std::string_view(expanded).substr(0, room));
  }
  return line;
}

void HelpSystem::ShowHelpPageLines(int topic, bool bright_first_row) {
  const auto page = pages_.HelpPage(topic);
  if (!page) return;
  ScreenDriver& screen = tui_.screen;
  const int row = screen.cursorRow();
  if (bright_first_row) tui_.text.clearRow(row, static_cast<std::uint8_t>(screen.readAttribute() | kBrightBit));
  drawLines(pages_.firstLine(*page), pages_.pageColumn(*page), row, ScreenDriver::kRows - 1);
}

void HelpSystem::showFunctionKeys(bool offer_f1, std::string_view tail) {
  TextOutput& text = tui_.text;
  text.clearFunctionBar();
  if (offer_f1) text.putFormatted(kAdditionalHelpKey);
  text.putFormatted(kHelpMenuKey);
  text.putFormatted(tail);
}

// A topic without a page or a portal that fails to open also gives Esc, so callers end help. Down
// goes on one screen; Up, taken on the last screen only, returns to the first. On rows 0 to 22, a
// page of 50 lines takes screens of 23, 23 and 4 lines.
int HelpSystem::HelpPageViewer(int topic, int first_row, int last_row, bool offer_f1) {
  const auto page = pages_.HelpPage(topic);
  if (!page) return key::kEsc;
  const FlagScope active(help_active_);
  ScreenDriver& screen = tui_.screen;
  Portals& portals = tui_.portals;
  const CursorGuard kept_cursor(screen);
  PortalHandle portal = portals.openPortal(0, 0, kHelpBottom, kLastColumn, true, helpAttribute());
  if (!portal) return key::kEsc;

  const auto wait_for = [&](bool down, bool up) {
    for (;;) {
      const int pressed = pagingKey(tui_.input.getKey(2));
      if (pressed == key::kEsc || pressed == '2' || (pressed == '1' && offer_f1) || (down && pressed == kDown) ||
          (up && pressed == kUp)) {
        return pressed;
      }
    }
  };
  const auto show = [&] {
    portals.endPortalDrawing();
    portals.showPortal(*portal, kShowPlain);
    screen.gotoCell(ScreenDriver::kRows, 0);
  };

  const int column = pages_.pageColumn(*page);
  const std::size_t first_line = pages_.firstLine(*page);
  std::size_t line = first_line;
  bool paged = false;
  int result = key::kEsc;
  // Drawing is open at the top of each round: show() ends it, and it begins again after the key,
  // so the end after the loop has its partner.
  portals.beginPortalDrawing();
  for (;;) {
    portals.fillRect(first_row, 0, last_row, kLastColumn, helpAttribute());
    tui_.text.clearRow(first_row, static_cast<std::uint8_t>(helpAttribute() | kBrightBit));
    line = drawLines(line, column, first_row, last_row);
    if (!pages_.pageEnd(line)) {
      paged = true;
      showFunctionKeys(offer_f1, {});
      screen.putText("Esc=Cancel Help   Next page \x19");
      show();
      result = wait_for(true, false);
      portals.beginPortalDrawing();
      if (result == kDown) continue;
      break;
    }
    showFunctionKeys(offer_f1, "Esc=Cancel Help  ");
    if (paged) screen.putText("First page \x18");
    show();
    result = wait_for(false, paged);
    portals.beginPortalDrawing();
    if (result != kUp) break;
    line = first_line;
  }
  portals.endPortalDrawing();
  portals.closePortal(portal);
  return result;
}

// Enter stores the choice in position, F2 resets it to 0 and other endings leave it alone.
// MainHelpMenu's loop takes the result as its next topic.
int HelpSystem::AdditionalHelpMenu(int main_topic, int& position) {
  const TopicList additional = topicsWithPages(main_topic + 1, main_topic + 9, 1);
  if (additional.topics.empty()) {
    tui_.dialogs.AlertBox("No more help available.");
    return main_topic;
  }
  PickListUse use = pick_lists::kAdditionalHelpMenu;
  use.items = additional.titles;
  // The position may come from another topic's longer menu: 6 becomes 2 in a list of three.
  int choice = std::clamp(position, 0, static_cast<int>(additional.topics.size()) - 1);
  const int ended = tui_.pick_lists.PickList(use, choice);
  if (ended == key::extended(key::scan::kF2)) {
    position = 0;
    return 0;
  }
  if (ended != key::kEnter) return -1;
  position = choice;
  return additional.topics[static_cast<std::size_t>(choice)];
}

void HelpSystem::MainHelpMenu() {
  const TopicList mains = topicsWithPages(0, 90, 10);
  if (mains.topics.empty()) {
    tui_.dialogs.AlertBox("No help available.");
    return;
  }
  const FlagScope active(help_active_);
  const HelpFunctionBar function_bar(tui_.text);
  const CursorGuard kept_cursor(tui_.screen);
  std::array<std::uint8_t, ScreenDriver::kColumns * 2> top_row{};
  tui_.portals.saveRect(0, 0, 0, kLastColumn, top_row);

  int topic = topics_.current();
  // A screen without a page of its own opens the menu.
  if (!pages_.HelpPage(topic)) topic = 0;
  const auto found = std::find(mains.topics.begin(), mains.topics.end(), mainTopicOf(topic));
  int main_position = found == mains.topics.end() ? 0 : static_cast<int>(found - mains.topics.begin());
  // Topic 73 gives 2, the third entry of a menu that lists 71, 72 and 73; a main topic such as 70
  // gives 0.
  int additional_position = topic % 10 > 0 ? topic % 10 - 1 : 0;

  PickListUse use = pick_lists::kMainHelpMenu;
  use.items = mains.titles;
  PortalHandle menu;
  // Drawn at once, so that it stands behind the pages.
  int drawn = main_position;
  tui_.pick_lists.PickList(use, drawn, &menu, PickStart::ChooseAtOnce);

  while (topic >= 0) {
    if (topic == 0) {
      int choice = main_position;
      if (tui_.pick_lists.PickList(use, choice, &menu) != key::kEnter) break;
      main_position = choice;
      topic = mains.topics[static_cast<std::size_t>(choice)];
      // The index takes over here, and leaving it ends this menu instead of returning to it.
      if (topic == 0) {
        HelpIndex();
        break;
      }
      continue;
    }
    const bool main_topic = topic % 10 == 0;
    // Only the next topic is looked up: page 30 offers F1 when 31 has a page.
    const bool offer_f1 = main_topic && pages_.HelpPage(topic + 1).has_value();
    const int pressed = HelpPageViewer(topic, 0, kPageLastRow, offer_f1);
    // F2 goes up one level: from a main page to the main menu, from an additional page to its
    // additional menu, where F2 leads on to the main menu.
    if (pressed == '2' && main_topic) {
      topic = 0;
    } else if (pressed == '1' || pressed == '2') {
      topic = AdditionalHelpMenu(mainTopicOf(topic), additional_position);
    } else {
      break;
    }
  }

  tui_.portals.closePortal(menu);
  tui_.portals.restoreRect(0, 0, 0, kLastColumn, top_row);
}

void HelpSystem::MainHelpMenuFromTop() {
  const HelpTopicGuard topic(topics_, help_topic::kIndex);
  MainHelpMenu();
}

void HelpSystem::HelpIndex() {
  const FlagScope active(help_active_);
  const HelpFunctionBar function_bar(tui_.text);
  ScreenDriver& screen = tui_.screen;
  Portals& portals = tui_.portals;
  const std::uint8_t attribute = helpAttribute();
  const auto bright = static_cast<std::uint8_t>(attribute | kBrightBit);
  // Each round opens the index afresh, as its portal is closed before a menu is shown. After a
  // letter's help the index comes up again; F2 or Esc leaves.
  for (;;) {
    PortalHandle portal = portals.openPortal(0, 0, kHelpBottom, kLastColumn, true, attribute);
    if (!portal) return;
    {
      const PortalDrawing drawing(portals);
      portals.fillRect(0, 0, kHelpBottom, kLastColumn, attribute);
      // The topic letters stand in column 0.
      portals.recolourRect(0, 0, kHelpBottom, 0, bright);
      // ShowHelpPageLines takes its row and base attribute from the cursor's cell, so the cursor
      // goes to the top left once the fill has set the attributes.
      screen.gotoCell(0, 0);
      ShowHelpPageLines(help_topic::kIndex, true);
      tui_.text.clearFunctionBar();
      tui_.text.putFormatted(kIndexKeysLegend);
    }
    portals.showPortal(*portal, kShowPlain);
    const int chosen = tui_.selector.selectOnScreen(kIndexKeys, {}, kIndexLetters);
    portals.closePortal(portal);
    if (chosen == '2') {
      MainHelpMenuFromTop();
      return;
    }
    const std::size_t letter = kIndexLetters.find(static_cast<char>(chosen));
    // The range test is needed besides the search: 0x14F cut to a char is 'O' and would be found.
    // Esc is not among the letters, so it ends the index here.
    if (chosen <= 0 || chosen > 0xFF || letter == std::string_view::npos) return;
    const HelpTopicGuard topic(topics_, kIndexTopics[letter]);
    MainHelpMenu();
  }
}

}  // namespace tarvik
