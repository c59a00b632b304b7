/*
 * Checks the linked-list helpers and the scrolling walk from list_walk.h against small lists built
 * from strings. A fixture turns words into owned, linked and numbered nodes; a test changes the
 * list through the raw head pointer, then compares a flat rendering of the next links and checks
 * the prev links separately. Most tests are tables whose rows each get a fresh fixture, because
 * the operations rewrite links and numbers in place. The walk test goes further and plays a small
 * string of key letters against a window of rows.
 */
#include "tui/list_walk.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

namespace tarvik::tui_test {
namespace {

// An entry named by its text; the list under test is made of these.
struct Node : ListEntry<Node> {
  std::string text;
  std::string_view listText() const { return text; }
};

// A list of one node per word of `names` ("" for an empty one), linked and
// numbered 0, 1, 2, ...; the nodes live as long as the fixture.
struct Nodes {
  explicit Nodes(std::string_view names) {
    // Remembering the tail lets each word be appended without walking the list; null on the first
    // pass makes the first node the head.
    Node* last = nullptr;
    while (!names.empty()) {
      const std::size_t space = names.find(' ');
      Node& node = store.emplace_back();
      node.text = std::string(names.substr(0, space));
      // The last word has no space after it, so the rest becomes empty and the loop ends.
      names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
      list_walk::linkAfter(head, &node, last);
      // Set here from the predecessor, so numbering does not rest on what linking does to it.
      node.number = last != nullptr ? last->number + 1 : 0;
      last = &node;
    }
  }
  // The node named `name`, in the list or not.
  Node* operator[](std::string_view name) {
    // Searches the storage and not the links, so a node is still found after it was unlinked. No
    // match gives null, which the link table uses: an empty `where` asks for the first place.
    for (Node& node : store) {
      if (node.text == name) return &node;
    }
    return nullptr;
  }
  // A node in no list yet.
  Node* loose(std::string_view name) {
    Node& node = store.emplace_back();
    node.text = std::string(name);
    return &node;
  }

  // A deque keeps its elements in place as it grows at the end, so the links, head and pointers
  // handed out stay valid when loose() adds a node. A vector could move the nodes and leave them
  // dangling.
  std::deque<Node> store;
  Node* head = nullptr;
};

// The texts along the next links, each with its number: "A0 B1 C2".
std::string order(const Node* head) {
  std::string out;
  for (const Node* node = head; node != nullptr; node = node->next) {
    if (!out.empty()) out += ' ';
    out += node->text + std::to_string(node->number);
  }
  return out;
}

// The prev links mirror the next links.
bool linkedBothWays(const Node* head) {
  // Starting from null also demands that the head has no prev, which catches an unlinked head
  // whose successor still points back. An empty list passes.
  const Node* previous = nullptr;
  for (const Node* node = head; node != nullptr; previous = node, node = node->next) {
    if (node->prev != previous) return false;
  }
  return true;
}

TEST(ListWalkSteps, CountLastAndNumbered) {
  struct Case {
    const char* list;
    int count;
    const char* last_from_head;
    int number;
    const char* numbered;
  };
  const Case cases[] = {
      {"", 0, nullptr, 0, nullptr},
      {"A", 1, "A", 0, "A"},
      {"A B C", 3, "C", 1, "B"},
      {"A B C", 3, "C", 3, nullptr},
      {"A B C", 3, "C", -1, nullptr},
  };
  for (const Case& c : cases) {
    Nodes nodes(c.list);
    EXPECT_EQ(list_walk::countEntries(nodes.head), c.count) << c.list;
    const Node* last = list_walk::lastEntry(nodes.head);
    // A missing entry and a null expectation both become "", so one comparison covers found and
    // not found without reading through null.
    EXPECT_EQ(last != nullptr ? last->text : "", c.last_from_head != nullptr ? c.last_from_head : "") << c.list;
    const Node* found = list_walk::entryNumbered(nodes.head, c.number);
    EXPECT_EQ(found != nullptr ? found->text : "", c.numbered != nullptr ? c.numbered : "") << c.list << c.number;
  }
  Nodes nodes("A B C D");
  EXPECT_EQ(list_walk::lastEntry(nodes["B"]), nodes["D"]);
  // A bare nullptr carries no node type to deduce, so it is spelled out.
  EXPECT_EQ(list_walk::lastEntry<Node>(nullptr), nullptr);
  EXPECT_EQ(list_walk::widestText(nodes.head), 1u);
  nodes["C"]->text = "Charlie";
  EXPECT_EQ(list_walk::widestText(nodes.head), 7u);
}

TEST(ListWalkSteps, UnlinkAndLink) {
  struct Case {
    const char* name;
    const char* list;
    // U: unlink `entry`; A: link a new X after `where` ("" for first); B:
    // before `where`.
    char step;
    const char* entry;
    const char* where;
    // Numbers are expected to stay as they were: removing A from "A0 B1 C2" leaves "B1 C2", and an
    // added X shows 0 wherever it lands.
    const char* want;
  };
  const Case cases[] = {
      {"unlink the head", "A B C", 'U', "A", "", "B1 C2"},
      {"unlink from the middle", "A B C", 'U', "B", "", "A0 C2"},
      {"unlink the last", "A B C", 'U', "C", "", "A0 B1"},
      {"unlink the only one", "A", 'U', "A", "", ""},
      {"link first into an empty list", "", 'A', "X", "", "X0"},
      {"link first before the head", "A B", 'A', "X", "", "X0 A0 B1"},
      {"link after the middle", "A B C", 'A', "X", "B", "A0 B1 X0 C2"},
      {"link after the last", "A B", 'A', "X", "B", "A0 B1 X0"},
      {"link before the head", "A B", 'B', "X", "A", "X0 A0 B1"},
      {"link before the last", "A B", 'B', "X", "B", "A0 X0 B1"},
  };
  for (const Case& c : cases) {
    Nodes nodes(c.list);
    if (c.step == 'U') {
      Node* entry = nodes[c.entry];
      list_walk::unlinkEntry(nodes.head, entry);
      EXPECT_EQ(entry->next, nullptr) << c.name;
      EXPECT_EQ(entry->prev, nullptr) << c.name;
    } else {
      Node* added = nodes.loose(c.entry);
      if (c.step == 'A') {
        list_walk::linkAfter(nodes.head, added, nodes[c.where]);
      } else {
        list_walk::linkBefore(nodes.head, added, nodes[c.where]);
      }
    }
    EXPECT_EQ(order(nodes.head), c.want) << c.name;
    EXPECT_TRUE(linkedBothWays(nodes.head)) << c.name;
  }
}

TEST(ListWalkSteps, SpliceAtEnd) {
  struct Case {
    const char* list;
    const char* other;
    const char* want;
  };
  const Case cases[] = {
      {"", "", ""},
      {"A B", "", "A0 B1"},
      {"", "X Y", "X0 Y1"},
      {"A B", "X Y", "A0 B1 X0 Y1"},
  };
  for (const Case& c : cases) {
    Nodes nodes(c.list);
    // Owns its nodes even after they are spliced into the first list, so it has to outlive the
    // checks that follow.
    Nodes other(c.other);
    list_walk::spliceAtEnd(nodes.head, other.head);
    EXPECT_EQ(order(nodes.head), c.want) << c.list << "+" << c.other;
    EXPECT_EQ(other.head, nullptr);
    EXPECT_TRUE(linkedBothWays(nodes.head));
  }
}

TEST(ListWalkSteps, CutBefore) {
  Nodes nodes("A B C D");
  // Fetched before the cut, since C can no longer be reached from the head afterwards.
  Node* third = nodes["C"];
  list_walk::cutBefore(third);
  EXPECT_EQ(order(nodes.head), "A0 B1");
  EXPECT_EQ(order(third), "C2 D3");
  EXPECT_EQ(third->prev, nullptr);
  // The head has nothing before it to cut.
  list_walk::cutBefore(nodes.head);
  EXPECT_EQ(order(nodes.head), "A0 B1");
  list_walk::cutBefore<Node>(nullptr);
}

TEST(ListWalkSteps, Renumber) {
  struct Case {
    const char* from;
    int number;
    // The last number to hand out, inclusive: from B with 7 and a limit of 8, B gets 7, C gets 8
    // and D keeps 3. Entries before the start are untouched.
    int last_number;
    const char* want;
  };
  const Case cases[] = {
      {"A", 0, INT_MAX, "A0 B1 C2 D3"},
      {"A", 5, INT_MAX, "A5 B6 C7 D8"},
      {"B", 7, 8, "A0 B7 C8 D3"},
      {"C", 2, 2, "A0 B1 C2 D3"},
      {"D", 9, INT_MAX, "A0 B1 C2 D9"},
  };
  for (const Case& c : cases) {
    Nodes nodes("A B C D");
    list_walk::renumberEntries(nodes[c.from], c.number, c.last_number);
    EXPECT_EQ(order(nodes.head), c.want) << c.from << c.number;
  }
}

// The walk's moves, as the browser's keys make them: "d" down, "u" up, "D"
// page down, "U" page up, "s"/"S" the same with Scroll Lock, "h" home, "e"
// end, "j<letter>" the letter jump, "m<moves>." carries the current entry
// along the moves, "m<moves>x" carries it and puts it back.
TEST(ListWalk, MovesOverAWindowOfRows) {
  struct Case {
    const char* name;
    int rows;
    int start, cursor_row;
    const char* moves;
    const char* want_current;
    // The row of the current entry within the window, counted from 0. F (5) on row 2 puts D (3) at
    // the top.
    int want_offset;
    const char* want_top;
    const char* want_order;
  };
  constexpr const char* kTen = "A0 B1 C2 D3 E4 F5 G6 H7 I8 J9";
  // Some rows pin down less obvious rules. With Scroll Lock a page key moves one entry, F to G, on
  // the same row. The jump from F to "b" wraps past J to the start. In "mddx" C travels to 4 and
  // scrolls the window to B; put back at 2, it sits on row 1 because the window stays.
  const Case cases[] = {
      {"start at a number", 4, 5, 2, "", "F", 2, "D", kTen},
      {"start past the end takes the last", 4, 42, 3, "", "J", 3, "G", kTen},
      {"cursor row limited by the entries above", 4, 1, 3, "", "B", 1, "A", kTen},
      {"down to the last row, then scroll", 3, 0, 0, "ddd", "D", 2, "B", kTen},
      {"down stops at the end", 3, 9, 2, "dd", "J", 2, "H", kTen},
      {"up at the top row scrolls", 3, 5, 0, "u", "E", 0, "E", kTen},
      {"up stops at the head", 3, 0, 0, "uu", "A", 0, "A", kTen},
      {"page down to the last row first", 4, 0, 0, "D", "D", 3, "A", kTen},
      {"page down a whole page from the last row", 4, 3, 3, "D", "H", 3, "E", kTen},
      {"page up to the top row first", 4, 6, 2, "U", "E", 0, "E", kTen},
      {"page up a whole page from the top row", 4, 6, 0, "U", "C", 0, "C", kTen},
      {"scroll lock keeps the cursor row", 4, 5, 2, "S", "G", 2, "E", kTen},
      {"scroll lock up keeps the cursor row", 4, 5, 2, "s", "E", 2, "C", kTen},
      {"home", 4, 7, 2, "h", "A", 0, "A", kTen},
      {"end", 4, 2, 0, "e", "J", 3, "G", kTen},
      {"jump on to the next match, either case", 4, 0, 0, "jf", "F", 3, "C", kTen},
      {"jump on the first page keeps its row", 4, 5, 0, "jb", "B", 1, "A", kTen},
      {"jump finds nothing and stays", 4, 5, 2, "jz", "F", 2, "D", kTen},
      {"carry down two", 4, 1, 1, "mdd.", "B", 3, "A", "A0 C1 D2 B3 E4 F5 G6 H7 I8 J9"},
      {"carry up to the head", 4, 3, 3, "muuu.", "D", 0, "D", "D0 A1 B2 C3 E4 F5 G6 H7 I8 J9"},
      {"carry to the end", 4, 0, 0, "me.", "A", 3, "H", "B0 C1 D2 E3 F4 G5 H6 I7 J8 A9"},
      {"carry and put back", 4, 2, 2, "mddx", "C", 1, "B", kTen},
      {"carry far and put back", 4, 0, 0, "mex", "A", 0, "A", kTen},
  };
  for (const Case& c : cases) {
    Nodes nodes("A B C D E F G H I J");
    // Carrying an entry to or from the front changes nodes.head itself, which is why the checks
    // below can start from it.
    ListWalk<Node> walk(nodes.head, c.rows);
    walk.start(c.start, c.cursor_row);
    // The number the carried entry had when picked up; -1 means nothing is being carried.
    int home = -1;
    for (const char* move = c.moves; *move != '\0'; ++move) {
      // Taken before the move, because carry() needs the entry that was current, not the one the
      // move lands on.
      Node* const before = walk.current();
      switch (*move) {
        case 'd': walk.down(); break;
        case 'u': walk.up(); break;
        case 'D': walk.pageDown(false); break;
        case 'U': walk.pageUp(false); break;
        case 'S': walk.pageDown(true); break;
        case 's': walk.pageUp(true); break;
        case 'h': walk.home(); break;
        case 'e': walk.end(); break;
        // Consumes the letter too, so the loop does not read it as a move.
        case 'j': walk.jump(*++move); break;
        // `continue` skips the carry below, as these three steps only start or finish carrying.
        // Plain moves `break` and reach it.
        case 'm': home = walk.current()->number; continue;
        case '.': home = -1; continue;
        case 'x': walk.restore(home); home = -1; continue;
      }
      // Runs after each single move: with "mdd." B first changes places with C, then with D,
      // giving "A0 C1 D2 B3", and B is current again each time.
      if (home >= 0) walk.carry(before);
    }
    // Stops the test here, since the lines below read through the pointer.
    ASSERT_NE(walk.current(), nullptr) << c.name;
    EXPECT_EQ(walk.current()->text, c.want_current) << c.name;
    EXPECT_EQ(walk.offset(), c.want_offset) << c.name;
    EXPECT_EQ(walk.top()->text, c.want_top) << c.name;
    EXPECT_EQ(order(nodes.head), c.want_order) << c.name;
    EXPECT_TRUE(linkedBothWays(nodes.head)) << c.name;
  }
}

TEST(ListWalk, AnEmptyListHasNoCurrentEntry) {
  Node* head = nullptr;
  ListWalk<Node> walk(head, 5);
  walk.start(3, 2);
  // These four take no arguments and can share one pointer type; the page moves and the jump need
  // an argument and are called on their own.
  for (void (ListWalk<Node>::*move)() : {&ListWalk<Node>::home, &ListWalk<Node>::end, &ListWalk<Node>::up,
                                         &ListWalk<Node>::down}) {
    (walk.*move)();
  }
  walk.pageDown(false);
  walk.pageUp(true);
  EXPECT_FALSE(walk.jump('A'));
  EXPECT_TRUE(walk.empty());
  EXPECT_EQ(walk.current(), nullptr);
  EXPECT_EQ(walk.top(), nullptr);
  EXPECT_EQ(walk.offset(), 0);
}

}  // namespace
}  // namespace tarvik::tui_test
