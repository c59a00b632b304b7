/*
 * Drives ListBrowser through scripted keys and checks the entry it returns, the cursor, the order
 * of the list and the picture. BrowserRig keeps the position between calls: browse() hands it to
 * BrowseList and stores what comes back, so a second call goes on where the first stopped. Keys
 * are queued beforehand, and the steps given to then() run in between them, while the list is
 * still open. Moving an entry relinks the caller's list, which the tests check for order, numbers
 * and back links. The last two tests use the list functions without a browser.
 */
#include "tui/list_browser.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tui/dialogs.h"
#include "tui/tui_rig.h"

namespace tarvik::tui_test {
namespace {

using test::keys::kBackspace;
using test::keys::kDel;
using test::keys::kDown;
using test::keys::kEnd;
using test::keys::kEnter;
using test::keys::kEsc;
using test::keys::kF1;
using test::keys::kF3;
using test::keys::kHome;
using test::keys::kIns;
using test::keys::kPgDn;
using test::keys::kPgUp;
using test::keys::kTab;
using test::keys::kUp;

// In a key word the high byte is the scan code and the low byte the character, 0 for keys without
// one. Alt-H is 0x2300, and 0x23 is the 35 of kScanAltH below.
constexpr std::uint16_t kAltH = 0x2300;
constexpr std::uint16_t kF2 = 0x3C00;
constexpr std::uint16_t kSpace = 0x3920;

constexpr int kScanF1 = 59;
constexpr int kScanAltH = 35;

// The default Display of Songs and Pull Down Menus attributes.
constexpr std::uint8_t kListAttribute = 0x17;
constexpr std::uint8_t kMenuAttribute = 0x57;

// The tests count on these positions. "B" is at 2, 3 and 26, the last in lower case; "Y" is at 25
// and 29; "F" is only at 9; nothing starts with "Q" or "Z". With 21 rows in the window, the lowest
// top entry that still fills it is 9.
const std::vector<std::string> kThirtySongs = {
    "Amazing Grace",     "Auld Lang Syne",     "Beautiful Dreamer",     "Blue Danube",     "Camptown Races",
    "Clementine",        "Danny Boy",          "Dixie",                 "Entertainer",     "Frere Jacques",
    "Greensleeves",      "Home on the Range",  "Jingle Bells",          "Londonderry Air", "Minuet in G",
    "Oh! Susanna",       "Ode to Joy",         "Pop Goes the Weasel",   "Red River Valley", "Scarborough Fair",
    "Silent Night",      "Skip to My Lou",     "Swanee River",          "Turkey in the Straw", "Twinkle Twinkle",
    "Yankee Doodle",     "bicycle built for two", "Westminster Chimes", "When the Saints", "Yellow Rose of Texas",
};

// Scan codes that end the main list, reported as 256 plus the code: F3 is 61 and comes back as
// 317. F2, which is 60, is not among them and gets a beep.
constexpr std::array<std::uint8_t, 9> kMainScanKeys = {61, 62, 63, 64, 66, 67, 68, 82, 83};
// Wider than the longest song, which has 21 characters, so the window keeps its width whatever the
// list holds. The move message lands in column 51 for the thirty songs and for three short ones
// alike.
const std::string kMainFooter(34, ' ');

// The Display of Songs as the main screen sets it up.
ListLayout mainLayout() {
  ListLayout layout;
  layout.row = 1;
  layout.column = 1;
  layout.rows = 21;
  layout.titleAttribute = kListAttribute;
  layout.attribute = kListAttribute;
  // There are no letters among the ending keys, so in this list letters serve only for jumping.
  layout.endKeys = "\x05\x06\x13\b\t\r\x1b";
  layout.endScanKeys = kMainScanKeys;
  layout.footer = kMainFooter;
  return layout;
}

// The "Selected Songs" window.
ListLayout selectedLayout() {
  ListLayout layout;
  layout.row = 2;
  layout.column = 40;
  layout.rows = 11;
  layout.title = "Selected Songs";
  layout.titleAttribute = kListAttribute;
  layout.attribute = kListAttribute;
  layout.frame = kFrameDouble;
  layout.endKeys = "\t\r\x1b";
  return layout;
}

// The file picker's list.
ListLayout pickerLayout() {
  ListLayout layout;
  layout.row = 12;
  layout.column = 40;
  // A centred window opens with an explode, which the rig records as delays; the other two layouts
  // open without one.
  layout.centred = true;
  layout.rows = 16;
  layout.title = "*.SNG";
  layout.titleAttribute = kMenuAttribute;
  layout.attribute = kMenuAttribute;
  layout.frame = kFrameDouble;
  layout.endKeys = "\r\x1b";
  layout.footer = "Esc=Cancel  Enter=Select";
  return layout;
}

// Records the move message instead of drawing it.
class FakeDialogs final : public Dialogs {
 public:
  // A message stays in the list after it is closed, with open set to false, so a test can still
  // read its text and place after browsing.
  struct Message {
    std::string text;
    ColorArea area;
    int row, column;
    bool open;
  };
  // Browsing is not expected to raise an alert or ask a question, so either one fails the test at
  // once.
  void AlertBox(std::string_view message, int, int) override { ADD_FAILURE() << "alert: " << message; }
  Answer AskYesNo(std::string_view question, char, ColorArea, int, int, bool) override {
    ADD_FAILURE() << "question: " << question;
    return Answer::Cancelled;
  }
  // The handle is the index in messages. Entries are not erased, so an older handle stays valid
  // when further messages come up.
  int ShowMessage(std::string_view text, ColorArea area, int row, int column) override {
    messages.push_back({std::string(text), area, row, column, true});
    return static_cast<int>(messages.size()) - 1;
  }
  // at() throws for a handle that ShowMessage did not give out, instead of quietly writing outside
  // the vector.
  void CloseMessage(int handle) override { messages.at(static_cast<std::size_t>(handle)).open = false; }
  int AskFileName(std::string&, std::string_view, std::string_view) override { return key::kEsc; }

  int openCount() const {
    int count = 0;
    for (const Message& m : messages) count += m.open ? 1 : 0;
    return count;
  }
  std::vector<Message> messages;
};

// A call of the Hot Keys dispatcher, as the browser made it.
struct HotKeyCall {
  // Taken down during the call, because the browser puts the list, its frame and the counter back
  // as soon as the dispatcher returns.
  int scan;
  bool list_active;
  ListCounterPosition counter;
  std::string cursor_row_text;
  std::uint8_t corner_attribute;
};

// A list, a browser and a cursor that last for the whole test. The fake dialogs take the place of
// real boxes, and the hook stands in for the Hot Keys dispatcher.
struct BrowserRig : TuiRig {
  explicit BrowserRig(RigOptions options = {}) : TuiRig(options), browser(screen, portals, input, dialogs, hooks) {
    // The dispatcher's rule for F1 and Alt-H: left alone while a list waits.
    hooks.hotKey = [this](int character, int scan) {
      // The character is 0 for extended keys. Other keys are declined with false, which leaves
      // them to the browser.
      if (character != 0 || (scan != kScanF1 && scan != kScanAltH)) return false;
      // Refusing while the list is active means that a recorded call proves the browser had
      // stepped back before it handed the key over.
      if (browser.listActive()) return false;
      calls.push_back({scan, browser.listActive(), browser.counterPosition(), rowText(hot_key_row),
                       image().attribute(hot_key_corner[0], hot_key_corner[1])});
      // Help may show lists with counters of their own.
      browser.counterPosition() = {3, 3};
      return true;
    };
    // The main screen's background.
    screen.gotoCell(0, 0);
    // Fills rows 0 to 23, leaving row 24 alone. A window that fails to restore what it covered
    // then shows up against this pattern.
    screen.putRun(176, kListAttribute, 24 * 80);
  }

  void fill(const std::vector<std::string>& texts) {
    // A failed ASSERT leaves only this function, so the test itself would go on with a shorter
    // list.
    for (const std::string& line : texts) ASSERT_NE(entries.append(line), nullptr);
  }

  // Without kept_portal the window is closed when browsing ends; with it the window stays, and a
  // later call can use it again. The position is stored even when no entry comes back, since Esc
  // still reports where the cursor was.
  TextEntry* browse(const ListLayout& layout, PortalHandle* kept_portal = nullptr) {
    ListPosition position{current, cursor_row};
    // The browser gets the address of the head and not just the head, because moving an entry to
    // or from the first place changes which entry the list starts with.
    const BrowseResult<TextEntry> result = browser.BrowseList(layout, entries.headPointer(), position, kept_portal);
    current = position.number;
    cursor_row = position.row;
    end_key = result.key;
    return result.entry;
  }
  void draw(const ListLayout& layout, PortalHandle* kept_portal) {
    ListPosition position{current, cursor_row};
    // Drawing does not reorder the list, so the head itself is enough here.
    browser.DrawList(layout, entries.head(), position, kept_portal);
    current = position.number;
    cursor_row = position.row;
  }

  // The texts in list order.
  std::vector<std::string> order() const {
    std::vector<std::string> texts;
    for (const TextEntry* e = entries.head(); e != nullptr; e = e->next) texts.push_back(e->text);
    return texts;
  }

  // Declared before the browser, which is built with a reference to it, so it exists first and is
  // destroyed later.
  FakeDialogs dialogs;
  ListBrowser browser;
  // For tests that look at the window after browsing.
  PortalHandle window;
  EntryList entries{allocation};
  // The entry's number in the list and its row in the window, both from 0. Their difference is the
  // entry on the top row: 29 on row 20 means that the window starts at 9.
  int current = 0;
  int cursor_row = 0;
  // Differs from 0, which browse() stores when the window could not open and no key was read.
  int end_key = -1;
  std::vector<HotKeyCall> calls;
  // Which screen row and which cell the hook samples. A test sets them to fit its layout before
  // browsing.
  int hot_key_row = 0;
  std::array<int, 2> hot_key_corner = {0, 0};
};

// Numbers 0, 1, 2, ... along the next links, prev links that mirror them.
void expectWellFormed(const TextEntry* head) {
  // An empty list passes. The expectations do not stop the walk, so one bad link is reported
  // together with those after it.
  int number = 0;
  const TextEntry* previous = nullptr;
  for (const TextEntry* e = head; e != nullptr; e = e->next, ++number) {
    EXPECT_EQ(e->number, number) << e->text;
    EXPECT_EQ(e->prev, previous) << e->text;
    previous = e;
  }
}

// kThirtySongs with the entries at `from` moved to before position `to`.
std::vector<std::string> moved(int from, int to) {
  // The entry is taken out first, so `to` is the index it ends up with: moved(1, 3) starts
  // Amazing, Beautiful, Blue, Auld.
  std::vector<std::string> texts = kThirtySongs;
  const std::string text = texts[static_cast<std::size_t>(from)];
  texts.erase(texts.begin() + from);
  texts.insert(texts.begin() + to, text);
  return texts;
}

TEST(ListBrowser, DisplayOfSongsGolden) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  rig.browser.counterPosition() = {21, 69};
  PortalHandle kept;
  // The first step runs before a key has been read and so sees the list as it opened; the second
  // sees it after End.
  rig.keys.then([&] { expectScreen(rig.dump(), "browser_songs_first"); })
      .key(kEnd)
      .then([&] { expectScreen(rig.dump(), "browser_songs_end"); })
      .key(kEnter);
  const TextEntry* chosen = rig.browse(mainLayout(), &kept);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->text, "Yellow Rose of Texas");
  EXPECT_EQ(rig.end_key, key::kEnter);
  EXPECT_EQ(rig.current, 29);
  EXPECT_EQ(rig.cursor_row, 20);
  EXPECT_NE(kept, nullptr);
  // Idle, the kept window marks the last current entry with ">".
  expectScreen(rig.dump(), "browser_songs_idle");
  EXPECT_FALSE(rig.browser.listActive());
  EXPECT_EQ(rig.beeps, 0);
}

TEST(ListBrowser, CursorKeys) {
  struct Case {
    const char* name;
    int current, row;
    std::vector<std::uint16_t> keys;
    int want_current, want_row;
    bool scroll_lock = false;
  };
  // The window shows 21 entries. PgDn first goes to the last row, 0 to 20, and from there a page
  // on, stopping at 29. PgUp from 29 on row 20 goes to the top row, 9, and the next one would pass
  // the start, so it stops at 0. With Scroll Lock the list moves by one under a cursor that keeps
  // its row: 10 on row 4 becomes 9 on row 4. A position that does not fit is corrected: 40 becomes
  // 29, and entry 3 cannot be on row 10, so it goes to row 3.
  const Case cases[] = {
      {"down three", 0, 0, {kDown, kDown, kDown}, 3, 3},
      {"up at the first entry", 0, 0, {kUp}, 0, 0},
      {"up below the first row", 5, 5, {kUp}, 4, 4},
      {"up on the first row scrolls", 25, 0, {kUp}, 24, 0},
      {"down on the last row scrolls", 20, 20, {kDown}, 21, 20},
      {"down at the last entry", 29, 20, {kDown}, 29, 20},
      {"end", 0, 0, {kEnd}, 29, 20},
      {"home", 29, 20, {kHome}, 0, 0},
      {"page down to the last row", 0, 0, {kPgDn}, 20, 20},
      {"page down stops at the last entry", 0, 0, {kPgDn, kPgDn}, 29, 20},
      {"page up to the first row", 0, 0, {kPgDn, kPgUp}, 0, 0},
      {"page up from the end", 29, 20, {kPgUp}, 9, 0},
      {"page up on the first row", 29, 20, {kPgUp, kPgUp}, 0, 0},
      {"page up on the first row, short of a page", 12, 0, {kPgUp}, 0, 0},
      {"page down from the last row", 25, 20, {kPgDn}, 29, 20},
      {"scroll lock page down", 0, 0, {kPgDn}, 1, 0, true},
      {"scroll lock page up", 10, 4, {kPgUp}, 9, 4, true},
      {"scroll lock page up at the top", 4, 4, {kPgUp}, 4, 4, true},
      {"beyond the end", 40, 5, {}, 29, 5},
      {"a row above the first entries", 3, 10, {}, 3, 3},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.fill(kThirtySongs);
    rig.current = c.current;
    rig.cursor_row = c.row;
    if (c.scroll_lock) rig.keys.setLockStates(kScrollLockBit);
    for (std::uint16_t key : c.keys) rig.keys.key(key);
    rig.keys.key(kEnter);
    const TextEntry* chosen = rig.browse(mainLayout(), &rig.window);
    ASSERT_NE(chosen, nullptr) << c.name;
    EXPECT_EQ(rig.current, c.want_current) << c.name;
    EXPECT_EQ(rig.cursor_row, c.want_row) << c.name;
    EXPECT_EQ(chosen->number, c.want_current) << c.name;
    // The bar is where the entry is: its text starts on the cursor row.
    EXPECT_EQ(rig.rowText(1 + c.want_row, 3, 2 + static_cast<int>(chosen->text.size())), chosen->text) << c.name;
    // Running into the ends of the list is silent.
    EXPECT_EQ(rig.beeps, 0) << c.name;
  }
}

TEST(ListBrowser, PageDownAndUpGolden) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  rig.current = 3;
  rig.cursor_row = 3;
  // From 3 the keys lead to 20, then 29, then to the top row of that window, which is 9.
  rig.keys.key(kPgDn).key(kPgDn).then([&] { expectScreen(rig.dump(), "browser_page_down"); }).key(kPgUp).key(kEnter);
  rig.browse(mainLayout());
  EXPECT_EQ(rig.current, 9);
  EXPECT_EQ(rig.cursor_row, 0);
}

TEST(ListBrowser, LetterJump) {
  struct Case {
    const char* name;
    int current, row;
    char letter;
    int want_current, want_row;
  };
  // The search starts after the current entry, goes round the end and ignores case. In these cases
  // the row afterwards is the entry's number, but at most 20, even if the entry was already in
  // view: "Y" from 29 finds 25, which stood on row 16 and now shows on row 20.
  const Case cases[] = {
      {"lower case finds upper case", 0, 0, 'b', 2, 2},
      {"upper case finds lower case, on the last row", 3, 3, 'B', 26, 20},
      {"round from the end to the first page", 26, 20, 'B', 2, 2},
      {"a later entry shows on the last row", 0, 0, 'y', 25, 20},
      {"round to an earlier one", 29, 20, 'Y', 25, 20},
      {"the only match is the current entry", 9, 0, 'f', 9, 9},
      {"the first of two", 0, 0, 'O', 15, 15},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.fill(kThirtySongs);
    rig.current = c.current;
    rig.cursor_row = c.row;
    rig.keys.key(test::ScriptedKeys::keyWordFor(c.letter)).key(kEnter);
    rig.browse(mainLayout());
    EXPECT_EQ(rig.current, c.want_current) << c.name;
    EXPECT_EQ(rig.cursor_row, c.want_row) << c.name;
    EXPECT_EQ(rig.beeps, 0) << c.name;
  }
}

TEST(ListBrowser, LetterJumpGolden) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  rig.browser.counterPosition() = {21, 69};
  rig.keys.text("t").then([&] { expectScreen(rig.dump(), "browser_letter_jump"); }).key(kEnter);
  rig.browse(mainLayout());
  EXPECT_EQ(rig.current, 23);
}

TEST(ListBrowser, KeysWithoutAMeaning) {
  // A letter is first tried as a jump and counts as an ending key only if no entry starts with it.
  // The jump ignores case but the ending keys do not, so "z" beeps where "Z" ends the list.
  ListLayout layout = mainLayout();
  layout.endKeys = "\rZ";
  BrowserRig rig;
  rig.fill(kThirtySongs);
  // No song starts with "z" or "Q"; F2 and Esc do not end this list.
  rig.keys.text("zQ").key(kF2).key(kEsc).key(kTab);
  // One beep each for z, Q, F2, Esc and Tab. It is checked before "Z" is read, so a beep from that
  // key could not hide a missing one.
  rig.keys.then([&] { EXPECT_EQ(rig.beeps, 5); });
  // "Z" matches nothing either, and ends browsing.
  rig.keys.text("Z");
  EXPECT_NE(rig.browse(layout), nullptr);
  EXPECT_EQ(rig.end_key, 'Z');
  EXPECT_EQ(rig.current, 0);
}

TEST(ListBrowser, EndingKeys) {
  struct Case {
    std::uint16_t key;
    int end_key;
    bool none;
  };
  const Case cases[] = {{kEnter, key::kEnter, false},
                        {kEsc, key::kEsc, true},
                        {kTab, key::kTab, false},
                        {kF3, key::kF3, false},
                        {kDel, key::kDel, false},
                        {kIns, key::kIns, false},
                        {kBackspace, key::kBackspace, false},
                        {0x1205, key::kCtrlE, false}};
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.fill(kThirtySongs);
    // Two steps down first, so that the reported position differs from the one passed in.
    rig.keys.key(kDown).key(kDown).key(c.key);
    const TextEntry* chosen = rig.browse(mainLayout());
    EXPECT_EQ(rig.end_key, c.end_key);
    // Esc gives none, yet reports where the cursor was.
    EXPECT_EQ(chosen == nullptr, c.none) << c.end_key;
    EXPECT_EQ(rig.current, 2) << c.end_key;
    EXPECT_EQ(rig.cursor_row, 2) << c.end_key;
  }
}

TEST(ListBrowser, MoveDownAndBackWithEsc) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  rig.current = 1;
  rig.cursor_row = 1;
  // Space picks up entry 1, and the two Downs carry it to 3.
  rig.keys.key(kSpace).key(kDown).key(kDown).then([&] {
    // The carried entry travels with the cursor.
    EXPECT_EQ(rig.order(), moved(1, 3));
    expectWellFormed(rig.entries.head());
    expectScreen(rig.dump(), "browser_move_carried");
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_TRUE(rig.dialogs.messages[0].open);
  });
  // While an entry is carried, Esc ends only the move and puts the entry back. Browsing goes on
  // and needs the Enter.
  rig.keys.key(kEsc).then([&] { EXPECT_EQ(rig.dialogs.openCount(), 0); }).key(kEnter);
  const TextEntry* chosen = rig.browse(mainLayout());
  EXPECT_EQ(rig.order(), kThirtySongs);
  expectWellFormed(rig.entries.head());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->text, "Auld Lang Syne");
  EXPECT_EQ(rig.current, 1);
  EXPECT_EQ(rig.cursor_row, 1);
  const FakeDialogs::Message& message = rig.dialogs.messages[0];
  EXPECT_EQ(message.text, "Move line w/\x18 \x19.\nThen press enter.");
  EXPECT_EQ(message.area, ColorArea::Help);
  // Beside the window's right edge (column 36), level with its top.
  EXPECT_EQ(message.row, 2);
  EXPECT_EQ(message.column, 51);
  EXPECT_EQ(rig.beeps, 0);
}

TEST(ListBrowser, MoveAndEnterRenumbers) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  rig.current = 1;
  rig.cursor_row = 1;
  // Enter ends moving; the second Enter ends browsing.
  rig.keys.key(kSpace).key(kDown).key(kDown).key(kDown).key(kEnter).then([&] {
    EXPECT_EQ(rig.dialogs.openCount(), 0);
  });
  rig.keys.key(kEnter);
  const TextEntry* chosen = rig.browse(mainLayout());
  EXPECT_EQ(rig.order(), moved(1, 4));
  // The numbers have to follow the new order: the three songs that were passed each go down by
  // one, and the carried one becomes 4.
  expectWellFormed(rig.entries.head());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->text, "Auld Lang Syne");
  EXPECT_EQ(chosen->number, 4);
  EXPECT_EQ(rig.current, 4);
  EXPECT_EQ(rig.cursor_row, 4);
}

TEST(ListBrowser, MoveModeReorders) {
  struct Case {
    const char* name;
    int current, row;
    std::vector<std::uint16_t> keys;
    std::vector<std::string> want;
    int want_current, want_row;
  };
  // The cursor keys go where they would without a carried entry. PgUp from 12 on row 10 reaches
  // the top row, 2; from 25 on the top row it goes back a whole page of 21, to 4. After a letter
  // the carried entry takes the number the match had: "t" finds Turkey in the Straw at 23, which
  // then slips to 22. The start at 0 on row 20 is first corrected to row 0.
  const Case cases[] = {
      {"the first entry down by one", 0, 0, {kDown}, moved(0, 1), 1, 1},
      {"the last entry up by one", 29, 20, {kUp}, moved(29, 28), 28, 19},
      {"the last entry to the top", 29, 20, {kHome}, moved(29, 0), 0, 0},
      {"an entry to the end", 2, 2, {kEnd}, moved(2, 29), 29, 20},
      {"page down from the last row", 20, 20, {kPgDn}, moved(20, 29), 29, 20},
      {"page down a whole page", 0, 20, {kPgDn, kPgDn}, moved(0, 29), 29, 20},
      {"page up to the first row", 12, 10, {kPgUp}, moved(12, 2), 2, 0},
      {"page up from the first row", 25, 0, {kPgUp}, moved(25, 4), 4, 0},
      {"by letter, onto the last row", 0, 0, {0x1474}, moved(0, 23), 23, 20},
      {"by letter, back up", 27, 20, {0x3062}, moved(27, 2), 2, 2},
      {"down and up again", 5, 5, {kDown, kDown, kUp, kUp}, kThirtySongs, 5, 5},
      {"no motion", 5, 5, {}, kThirtySongs, 5, 5},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.fill(kThirtySongs);
    rig.current = c.current;
    rig.cursor_row = c.row;
    const std::string carried = kThirtySongs[static_cast<std::size_t>(c.current)];
    rig.keys.key(kSpace);
    for (std::uint16_t key : c.keys) rig.keys.key(key);
    // Enter keeps the new order; Tab then ends browsing.
    rig.keys.key(kEnter).key(kTab);
    const TextEntry* chosen = rig.browse(mainLayout(), &rig.window);
    EXPECT_EQ(rig.order(), c.want) << c.name;
    expectWellFormed(rig.entries.head());
    ASSERT_NE(chosen, nullptr) << c.name;
    // The carried entry stays under the cursor, on the cursor row.
    EXPECT_EQ(chosen->text, carried) << c.name;
    EXPECT_EQ(rig.current, c.want_current) << c.name;
    EXPECT_EQ(rig.cursor_row, c.want_row) << c.name;
    EXPECT_EQ(rig.rowText(1 + c.want_row, 3, 2 + static_cast<int>(carried.size())), carried) << c.name;
  }
}

TEST(ListBrowser, EscAfterLongMovesRestoresTheOrder) {
  struct Case {
    const char* name;
    int current, row;
    std::vector<std::uint16_t> keys;
    int want_row;
  };
  // End leaves the window at 9 to 29 with the cursor on row 20. Entry 2 lies outside it, and row
  // 20 is too low for it, so it shows on row 2. After Home, entry 29 shows on row 0 for the same
  // reason. After PgDn from 20 the window also starts at 9, but 20 lies inside it, so the window
  // stays and the row is 20 - 9 = 11.
  const Case cases[] = {
      // Far off the window: the entry shows on the row it is carried on.
      {"to the end and back", 2, 2, {kEnd}, 2},
      {"to the top and back", 29, 20, {kHome}, 0},
      // Its old place is in the window: the window stays.
      {"down a page and back", 20, 20, {kPgDn}, 11},
      {"down a little and back", 4, 4, {kDown, kDown, kDown}, 4},
      {"straight back", 7, 3, {}, 3},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.fill(kThirtySongs);
    rig.current = c.current;
    rig.cursor_row = c.row;
    rig.keys.key(kSpace);
    for (std::uint16_t key : c.keys) rig.keys.key(key);
    rig.keys.key(kEsc).key(kEnter);
    const TextEntry* chosen = rig.browse(mainLayout(), &rig.window);
    EXPECT_EQ(rig.order(), kThirtySongs) << c.name;
    expectWellFormed(rig.entries.head());
    ASSERT_NE(chosen, nullptr) << c.name;
    EXPECT_EQ(chosen->number, c.current) << c.name;
    EXPECT_EQ(rig.current, c.current) << c.name;
    EXPECT_EQ(rig.cursor_row, c.want_row) << c.name;
    EXPECT_EQ(rig.rowText(1 + c.want_row, 3, 2 + static_cast<int>(chosen->text.size())), chosen->text) << c.name;
  }
}

TEST(ListBrowser, EndingKeyWhileMovingKeepsTheNewPlace) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  // F3 ends the move and the browsing together. Unlike Esc it leaves the entry where it was
  // carried, and the message still has to be taken down.
  rig.keys.key(kSpace).key(kDown).key(kF3);
  const TextEntry* chosen = rig.browse(mainLayout());
  EXPECT_EQ(rig.end_key, 256 + 61);
  EXPECT_EQ(rig.order(), moved(0, 1));
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->text, "Amazing Grace");
  EXPECT_EQ(rig.dialogs.openCount(), 0);
  // The head the caller holds follows the reorder.
  EXPECT_EQ(rig.entries.head()->text, "Auld Lang Syne");
}

TEST(ListBrowser, MoveMessagePlacement) {
  struct Case {
    const char* name;
    ListLayout layout;
    std::vector<std::string> texts;
    int row, column;
    int shown;  // how often the message came up
  };
  // Five rows from row 10 leave space below the list, and from row 18 only above it. The picker's
  // own 16 rows fill the lower part of the screen.
  ListLayout wide = pickerLayout();
  wide.row = 10;
  wide.rows = 5;
  ListLayout high = wide;
  high.row = 18;
  ListLayout tall = pickerLayout();
  const std::vector<std::string> short_texts = {"Amazing Grace", "Danny Boy", "Greensleeves"};
  // Sixty characters in a centred window leave too little space at either side of an 80-column
  // screen.
  const std::vector<std::string> wide_texts = {std::string(60, 'W'), "Second", "Third"};
  const Case cases[] = {
      {"right of the list", mainLayout(), short_texts, 2, 51, 1},
      {"left of the list", selectedLayout(), short_texts, 3, 25, 1},
      {"under a wide list", wide, wide_texts, 17, 40, 1},
      {"above a wide list", high, wide_texts, 10, 40, 1},
      // Nowhere free: over the list's right end, and taken down while the
      // entries are drawn, so it came up again on each of three passes.
      {"over a tall wide list", tall, wide_texts, 2, 66, 4},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.fill(c.texts);
    // Space and two Downs carry the first entry to the end, Enter drops it, and Esc leaves the
    // list.
    rig.keys.key(kSpace).key(kDown).key(kDown).key(kEnter).key(kEsc);
    rig.browse(c.layout);
    ASSERT_FALSE(rig.dialogs.messages.empty()) << c.name;
    EXPECT_EQ(rig.dialogs.messages[0].row, c.row) << c.name;
    EXPECT_EQ(rig.dialogs.messages[0].column, c.column) << c.name;
    EXPECT_EQ(static_cast<int>(rig.dialogs.messages.size()), c.shown) << c.name;
    EXPECT_EQ(rig.dialogs.openCount(), 0) << c.name;
  }
}

TEST(ListBrowser, KeptPortalRedrawOnly) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  PortalHandle kept;
  rig.keys.key(kDown).key(kEnter);
  rig.browse(selectedLayout(), &kept);
  ASSERT_NE(kept, nullptr);
  // Compared after the redraw: a window that was opened anew with an explode would add delays.
  const std::vector<int> delays = rig.delays;

  // The caller marks an entry and asks for a redraw with entry 5 current;
  // no key is read (the script is empty) and the window is not rebuilt.
  TextEntry* sixth = rig.entries.head();
  for (int i = 0; i < 5; ++i) sixth = sixth->next;
  sixth->colour_modifier = kBrightBit;
  ListLayout changed = selectedLayout();
  // A new title would show in the picture if the window were built again.
  changed.title = "Something else";
  rig.current = 5;
  rig.cursor_row = 5;
  rig.draw(changed, &kept);
  EXPECT_EQ(rig.current, 5);
  EXPECT_EQ(rig.cursor_row, 5);
  EXPECT_EQ(rig.delays, delays);
  // The last call's ">" has gone from its row; the new one marks entry 5.
  EXPECT_EQ(rig.rowText(6, 42, 43), " A");
  // In this window entry n is on row 5 + n, so row 10 is entry 5, Clementine.
  EXPECT_EQ(rig.rowText(10, 42, 43), ">C");
  expectScreen(rig.dump(), "browser_kept_redraw");
  rig.portals.closePortal(kept);
}

TEST(ListBrowser, DrawListFitsThePositionToTheListAndReadsNoKey) {
  BrowserRig rig;
  rig.fill({"Amazing Grace", "Danny Boy", "Greensleeves"});
  PortalHandle kept;
  // With three entries the position 10 on row 7 has to come back as 2 on row 2, which is screen
  // row 7.
  rig.current = 10;
  rig.cursor_row = 7;
  // The script is empty: a key read would fail the test.
  rig.draw(selectedLayout(), &kept);
  EXPECT_EQ(rig.current, 2);
  EXPECT_EQ(rig.cursor_row, 2);
  EXPECT_EQ(rig.image().character(7, 42), '>');
  EXPECT_EQ(rig.rowText(7, 43, 54), "Greensleeves");
  rig.portals.closePortal(kept);
}

TEST(ListBrowser, SelectedSongsWindowGolden) {
  BrowserRig rig;
  rig.fill({"Amazing Grace", "Danny Boy", "Greensleeves"});
  PortalHandle kept;
  rig.keys.key(kDown).then([&] { expectScreen(rig.dump(), "browser_selected_active"); }).key(kTab);
  rig.browse(selectedLayout(), &kept);
  EXPECT_EQ(rig.end_key, 9);
  // Kept and idle: the frame loses its brightness, ">" stays on the entry.
  EXPECT_EQ(rig.image().attribute(2, 40), kListAttribute);
  EXPECT_EQ(rig.image().character(6, 42), '>');
  // Not centred: no explode.
  EXPECT_TRUE(rig.delays.empty());
  rig.portals.closePortal(kept);
}

TEST(ListBrowser, CentredPickerGoldenAndClose) {
  BrowserRig rig;
  rig.fill({"DEMO.SNG", "HYMNS.SNG", "xmas.sng"});
  // Taken before the window opens, to show that closing it puts back each cell it covered.
  const ScreenImage before = rig.image();
  rig.keys.text("x").then([&] { expectScreen(rig.dump(), "browser_picker"); }).key(kEnter);
  const TextEntry* chosen = rig.browse(pickerLayout());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->text, "xmas.sng");
  // Centred: the window exploded; not kept: it is gone.
  EXPECT_FALSE(rig.delays.empty());
  EXPECT_EQ(rig.image(), before);
}

TEST(ListBrowser, OwnColoursGolden) {
  ListLayout layout = pickerLayout();
  // Each entry is drawn in its own colour, given to append as the second argument, instead of the
  // layout's single attribute.
  layout.ownColours = true;
  layout.rows = 7;
  layout.title = "Display of Songs";
  layout.titleAttribute = 0x1E;
  BrowserRig rig;
  const std::vector<std::pair<std::string, std::uint8_t>> colours = {
      {"Black on cyan", 0x30}, {"Yellow on blue", 0x1E}, {"White on red", 0x4F}, {"Green on black", 0x02}};
  for (const auto& [name, attribute] : colours) ASSERT_NE(rig.entries.append(name, attribute), nullptr);
  rig.current = 1;
  rig.cursor_row = 1;
  rig.keys.key(kDown).then([&] { expectScreen(rig.dump(), "browser_own_colours"); }).key(kEnter);
  const TextEntry* chosen = rig.browse(layout);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->colour_modifier, 0x4F);
}

TEST(ListBrowser, EmptyList) {
  BrowserRig rig;
  rig.browser.counterPosition() = {21, 69};
  // A position left over from a longer list; on an empty one it comes back as 0 on row 0.
  rig.current = 4;
  rig.cursor_row = 3;
  PortalHandle kept;
  // Navigation and Space do nothing, silently; a letter goes straight to
  // the ending keys (and beeps, not being one); Esc ends.
  rig.keys.key(kDown).key(kEnd).key(kPgDn).key(kPgUp).key(kUp).key(kHome).key(kSpace).text("a");
  rig.keys.then([&] {
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    expectScreen(rig.dump(), "browser_empty");
  });
  rig.keys.key(kEsc);
  EXPECT_EQ(rig.browse(mainLayout(), &kept), nullptr);
  EXPECT_EQ(rig.end_key, key::kEsc);
  EXPECT_EQ(rig.current, 0);
  EXPECT_EQ(rig.cursor_row, 0);
  EXPECT_EQ(rig.rowText(21, 69, 78), "  0 of   0");

  // Enter on an empty list ends too, with none.
  rig.keys.key(kEnter);
  // Without entries the result is null for Enter as well, so only end_key tells Enter from Esc.
  EXPECT_EQ(rig.browse(mainLayout(), &kept), nullptr);
  EXPECT_EQ(rig.end_key, key::kEnter);
}

TEST(ListBrowser, CounterCountsEveryEntry) {
  struct Case {
    int entries, current;
    std::string counter;
    int column;
  };
  // The counter ends where the three-digit one does; longer ones grow left.
  const Case cases[] = {{30, 4, "  5 of  30", 69},     {300, 280, "281 of 300", 69},
                        {1200, 1199, "1200 of 1200", 67}, {12000, 5, "    6 of 12000", 65}};
  for (const Case& c : cases) {
    BrowserRig rig;
    for (int i = 0; i < c.entries; ++i) ASSERT_NE(rig.entries.append("Song " + std::to_string(i)), nullptr);
    rig.browser.counterPosition() = {21, 69};
    rig.current = c.current;
    rig.cursor_row = 0;
    rig.keys.key(kEnter);
    rig.browse(mainLayout());
    EXPECT_EQ(rig.current, c.current);
    EXPECT_EQ(rig.rowText(21, c.column, 78), c.counter);
  }
  // No position, no counter.
  BrowserRig rig;
  rig.fill(kThirtySongs);
  // Column 37 is the first one right of the window, so the rest of the row must still be the
  // background.
  const std::string row = rig.rowText(21);
  rig.keys.key(kEnter);
  rig.browse(mainLayout());
  EXPECT_EQ(rig.rowText(21, 37), row.substr(37));
}

TEST(ListBrowser, HelpAndHotKeysMenuAreHandedOver) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  rig.browser.counterPosition() = {21, 69};
  // The third entry's row, and the window's top left corner.
  rig.hot_key_row = 7;
  rig.hot_key_corner = {2, 40};
  PortalHandle kept;
  rig.keys.key(kDown).key(kDown).key(kF1).key(kAltH).key(kEnter);
  rig.browse(selectedLayout(), &kept);
  // Two calls for two keys: each was handed over exactly once with the list stepped back.
  ASSERT_EQ(rig.calls.size(), 2u);
  EXPECT_EQ(rig.calls[0].scan, kScanF1);
  EXPECT_EQ(rig.calls[1].scan, kScanAltH);
  for (const HotKeyCall& call : rig.calls) {
    EXPECT_FALSE(call.list_active);
    EXPECT_EQ(call.counter.row, 21);
    EXPECT_EQ(call.counter.column, 69);
    // While away, the list shows ">" on its entry, and its frame is plain.
    EXPECT_EQ(call.cursor_row_text.substr(42, 2), ">B");
    EXPECT_EQ(call.corner_attribute, kListAttribute);
  }
  // Back in the same list, same cursor, same counter.
  EXPECT_EQ(rig.current, 2);
  EXPECT_EQ(rig.cursor_row, 2);
  // The hook overwrote the position with {3, 3}, so these values show that the browser put its own
  // back.
  EXPECT_EQ(rig.browser.counterPosition().row, 21);
  EXPECT_EQ(rig.browser.counterPosition().column, 69);
  EXPECT_EQ(rig.beeps, 0);
  rig.portals.closePortal(kept);
}

TEST(ListBrowser, PortalThatCannotOpenChangesNothing) {
  BrowserRig rig;
  rig.fill(kThirtySongs);
  const ScreenImage before = rig.image();
  rig.current = 7;
  rig.cursor_row = 2;
  // Set after the list is filled, so the allocation that fails is the first one made while
  // browsing.
  rig.allocation.failAllocation(1);
  // No key is scripted, so the browser has to give up before it reads one, leaving the caller's
  // position as it was.
  EXPECT_EQ(rig.browse(mainLayout()), nullptr);
  EXPECT_EQ(rig.current, 7);
  EXPECT_EQ(rig.cursor_row, 2);
  // No key was read.
  EXPECT_EQ(rig.end_key, 0);
  EXPECT_EQ(rig.image(), before);
}

TEST(ListBrowser, SamePictureThroughEveryOutputPath) {
  std::vector<ScreenImage> pictures;
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    for (bool offscreen : {true, false}) {
      BrowserRig rig({.output = output, .offscreen = offscreen});
      rig.fill(kThirtySongs);
      rig.browser.counterPosition() = {21, 69};
      PortalHandle songs, selected;
      // Down and Enter belong to the songs window, PgDn and Tab to the selected one. The second
      // list starts at entry 1, where the first ended, and both windows stay on the screen for the
      // picture.
      rig.keys.key(kDown).key(kEnter).key(kPgDn).key(kTab);
      rig.browse(mainLayout(), &songs);
      rig.browse(selectedLayout(), &selected);
      pictures.push_back(rig.image());
    }
  }
  for (std::size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], pictures[0]) << i;
}

TEST(ListBrowser, LongTextsAreCutAtTheWindowEdge) {
  BrowserRig rig;
  // With 120 characters the text is wider than the 80 columns. If it were not cut, it would run on
  // in column 0 of the next row, which is where the test looks.
  rig.fill({std::string(120, 'L'), "Short"});
  rig.keys.key(kEnter);
  rig.browse(pickerLayout());
  // The window filled the screen's width and nothing spilled into the next
  // rows.
  for (int row = 0; row < 25; ++row) EXPECT_NE(rig.image().character(row, 0), 'L') << row;
}

// Counts how many of its kind are alive.
struct Tracked final : ListEntryData {
  // The counter belongs to the test and has to outlive the entries, since the destructor still
  // writes to it.
  explicit Tracked(int& alive) : alive_(alive) { ++alive_; }
  ~Tracked() override { --alive_; }
  int& alive_;
};

TEST(ListEntries, AppendAndFree) {
  AllocationHook allocation;
  int alive = 0;
  // Starts as null; the first append makes it point to the new head.
  TextEntry* list = nullptr;
  for (const char* text : {"one", "two", "three", "four"}) {
    TextEntry* added = AppendListEntry(allocation, list, 8, std::make_unique<Tracked>(alive), text);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->flag, 0);
    EXPECT_EQ(added->colour_modifier, 8);
  }
  expectWellFormed(list);
  EXPECT_EQ(list->next->next->text, "three");
  EXPECT_EQ(alive, 4);

  // Out of memory: none, and the list is as it was.
  allocation.failAllocation(1);
  EXPECT_EQ(AppendListEntry(allocation, list, 0, nullptr, "five"), nullptr);
  EXPECT_EQ(list->next->next->next->next, nullptr);

  // Freeing from the third entry on leaves the first two as a whole list.
  TextEntry* third = list->next->next;
  // Freeing also cuts the link from the entry before, so "two" becomes the end, and it clears the
  // pointer passed in. Each entry owns its data, which is why the count falls from 4 to 2 and then
  // to 0.
  FreeList(third);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(list->next->next, nullptr);
  FreeList(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(alive, 0);
}

TEST(ListEntries, EntryListAppendsAfterReorders) {
  AllocationHook allocation;
  EntryList entries(allocation);
  for (const char* text : {"A", "B", "C"}) entries.append(text);
  // The browser moved the last entry to the front.
  ListWalk<TextEntry> walk(entries.headPointer(), 5);
  walk.start(2, 2);
  TextEntry* carried = walk.current();
  walk.home();
  walk.carry(carried);
  // The new entry has to follow B. An append that still took C for the end would put D in the
  // wrong place.
  TextEntry* added = entries.append("D");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->number, 3);
  std::string order;
  for (const TextEntry* e = entries.head(); e != nullptr; e = e->next) order += e->text;
  EXPECT_EQ(order, "CABD");
  expectWellFormed(entries.head());
}

}  // namespace
}  // namespace tarvik::tui_test
