#include "tui/option_selector.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/ascii.h"
#include "tui/area_attributes.h"
#include "tui/keyboard_input.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kLastRow = ScreenDriver::kRows - 1;
constexpr int kLastColumn = ScreenDriver::kColumns - 1;

using ascii::isLetter;
int upperCase(int key) { return ascii::isLower(key) ? key - 'a' + 'A' : key; }

bool holds(std::string_view list, int code) {
  return std::any_of(list.begin(), list.end(), [code](char c) { return static_cast<std::uint8_t>(c) == code; });
}
// Letters compared in upper case.
bool holdsCharacter(std::string_view list, int upper) {
  return std::any_of(list.begin(), list.end(),
                     [upper](char c) { return upperCase(static_cast<std::uint8_t>(c)) == upper; });
}

// The letter strip: 26 letters in a double frame at the left edge of the
// screen, reached by halving jumps whose targets are marked on the frame.
constexpr int kStripRight = 27;
constexpr int kLetters = 26;
constexpr int kStartLetter = 12;
constexpr int kStartLeftJump = 6;
constexpr int kStartRightJump = 7;
constexpr int kMaxJump = 13;
constexpr int kLegendRows = 2;
// The frame, bottom edge included, stays on the screen: the row the strip
// is drawn around is at most 22.
constexpr int kLowestRow = kLastRow - 2;
constexpr std::uint8_t kFrameEdge = 205;
constexpr std::uint8_t kBottomMark = 207;
constexpr std::uint8_t kTopMark = 209;

constexpr std::string_view kLegend =
    " <Enter>Select <Esc>Abort\n \xef\x18\xef\x19Skip \xef\x1b\xef\x1aMove  <PgUp/Dn>\n";
constexpr std::string_view kStrip =
    "\x18"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x07";

// What the extended keys do in the strip.
enum class StripMove { First, Last, Left, Right, Wider, Narrower, Up, Down };

struct StripKey {
  int key;
  StripMove move;
};

constexpr std::array<StripKey, 8> kStripKeys = {{
    {key::kHome, StripMove::First},
    {key::kEnd, StripMove::Last},
    {key::kLeft, StripMove::Left},
    {key::kRight, StripMove::Right},
    {key::kPgUp, StripMove::Wider},
    {key::kPgDn, StripMove::Narrower},
    {key::kUp, StripMove::Up},
    {key::kDown, StripMove::Down},
}};

const StripKey* findStripKey(int pressed) {
  const auto it =
      std::find_if(kStripKeys.begin(), kStripKeys.end(), [pressed](const StripKey& k) { return k.key == pressed; });
  return it == kStripKeys.end() ? nullptr : &*it;
}

// The strip on the screen while the picker runs, drawn around row `row`.
class LetterStrip {
 public:
  LetterStrip(ScreenDriver& screen, Portals& portals, TextOutput& text, std::uint8_t attribute, int row)
      : screen_(screen), portals_(portals), text_(text), attribute_(attribute), row_(row) {}

  void draw() {
    portals_.saveRect(top(), 0, bottom(), kStripRight, saved_);
    portals_.fillRect(top(), 0, bottom(), kStripRight, attribute_);
    portals_.drawFrame(top(), 0, bottom(), kStripRight, kFrameDouble);
    text_.setTextMargin(1);
    screen_.gotoCell(top() + 1, 1);
    if (legend_) text_.putFormatted(kLegend);
    text_.putFormatted(kStrip);
    text_.setTextMargin(0);
  }
  void undraw() { portals_.restoreRect(top(), 0, bottom(), kStripRight, saved_); }

  // The jump marks and the highlight on the current letter; showing them a
  // second time takes them away.
  void showMarks() {
    mark(leftMark(), kBottomMark, kTopMark);
    mark(rightMark(), kBottomMark, kTopMark);
    screen_.invertCells(letterRow(), column(), 1);
    screen_.gotoCell(letterRow(), column());
  }
  void hideMarks() {
    mark(leftMark(), kFrameEdge, kFrameEdge);
    mark(rightMark(), kFrameEdge, kFrameEdge);
    screen_.invertCells(letterRow(), column(), 1);
  }

  // The picker's result for the key, or nullopt when it goes on (a refused
  // key beeps).
  std::optional<int> take(int pressed, std::string_view extra_keys, const TuiHooks& hooks) {
    if (const StripKey* entry = findStripKey(pressed)) return apply(entry->move);
    if (pressed == key::kEnter) return 'A' + letter_;
    if (pressed == key::kEsc) return kPickerEsc;
    if (pressed == '?') {
      undraw();
      legend_ = !legend_;
      draw();
      return std::nullopt;
    }
    if (isLetter(pressed)) return upperCase(pressed);
    if (pressed < key::kExtended && holds(extra_keys, pressed)) return pressed;
    hooks.Beep();
    return std::nullopt;
  }

 private:
  std::optional<int> apply(StripMove how) {
    switch (how) {
      case StripMove::First: return jumpTo(0);
      case StripMove::Last: return jumpTo(kLetters - 1);
      case StripMove::Left: return jumpTo(std::max(letter_ - left_jump_, 0));
      case StripMove::Right: return jumpTo(std::min(letter_ + right_jump_, kLetters - 1));
      case StripMove::Wider: addToJumps(1); break;
      case StripMove::Narrower: addToJumps(-1); break;
      case StripMove::Up: return kPickerUp;
      case StripMove::Down: return kPickerDown;
    }
    return std::nullopt;
  }
  std::optional<int> jumpTo(int letter) {
    letter_ = letter;
    left_jump_ = std::max(left_jump_ / 2, 1);
    right_jump_ = std::max(right_jump_ / 2, 1);
    return std::nullopt;
  }
  void addToJumps(int step) {
    left_jump_ = std::clamp(left_jump_ + step, 1, kMaxJump);
    right_jump_ = std::clamp(right_jump_ + step, 1, kMaxJump);
  }

  // The letters' row sits just above the bottom edge; the frame stays on
  // the screen.
  int letterRow() const { return std::clamp(row_, legend_ ? kLegendRows : 0, kLowestRow) + 1; }
  int top() const { return letterRow() - 1 - (legend_ ? kLegendRows : 0); }
  int bottom() const { return letterRow() + 1; }
  int column() const { return letter_ + 1; }
  // The jump targets on the frame; 0 when the jump leaves the strip.
  int leftMark() const { return column() - left_jump_ > 0 ? column() - left_jump_ : 0; }
  int rightMark() const { return column() + right_jump_ < kStripRight ? column() + right_jump_ : 0; }
  void mark(int column, std::uint8_t on_bottom, std::uint8_t on_top) {
    if (column == 0) return;
    screen_.gotoCell(bottom(), column);
    screen_.putChar(on_bottom);
    // With the legend the row above the letters is text, not frame.
    if (legend_) return;
    screen_.gotoCell(top(), column);
    screen_.putChar(on_top);
  }

  ScreenDriver& screen_;
  Portals& portals_;
  TextOutput& text_;
  std::uint8_t attribute_;
  int row_;
  int letter_ = kStartLetter;
  int left_jump_ = kStartLeftJump;
  int right_jump_ = kStartRightJump;
  bool legend_ = false;
  std::array<std::uint8_t, (kLegendRows + 3) * (kStripRight + 1) * 2> saved_{};
};

struct Cell {
  int row = 0;
  int column = 0;
  bool operator==(const Cell&) const = default;
};

std::uint16_t cellAt(ScreenDriver& screen, Cell cell) {
  screen.gotoCell(cell.row, cell.column);
  return screen.readCell();
}
int characterAt(ScreenDriver& screen, Cell cell) { return cellAt(screen, cell) & 0xFF; }
bool brightAt(ScreenDriver& screen, Cell cell) { return ((cellAt(screen, cell) >> 8) & kBrightBit) != 0; }

enum class Search { None, Home, End, Forward, Backward };

// One run of the selector over the option area, the rows from the Function
// Bar's top to the prompt's row.
struct Selection {
  ScreenDriver& screen;
  Cell prompt;
  int first_row = 0;
  int last_row = 0;
  bool direct = false;
  Cell at = prompt;
  int key = 0;
  Search search = Search::None;
  bool from_up = false;

  enum class Move { Choose, ChooseWithLetters, Cancel, Up, Left, Right, First, Last, Other };
  static Move moveFor(int pressed) {
    struct Entry {
      int key;
      Move move;
    };
    static constexpr std::array<Entry, 8> kMoves = {{
        {key::kEnter, Move::Choose},
        {key::kDown, Move::ChooseWithLetters},
        {key::kEsc, Move::Cancel},
        {key::kUp, Move::Up},
        {key::kLeft, Move::Left},
        {key::kRight, Move::Right},
        {key::kHome, Move::First},
        {key::kEnd, Move::Last},
    }};
    const auto it = std::find_if(kMoves.begin(), kMoves.end(), [pressed](const Entry& e) { return e.key == pressed; });
    return it == kMoves.end() ? Move::Other : it->move;
  }

  // Moves `at` to the next bright cell the search reaches: false when it
  // ends by accepting the key instead.
  bool runSearch() {
    // A prompt outside the area starts the searches at the area's edge.
    if (at.row < first_row) at = {first_row, 0};
    if (at.row > last_row) at = {last_row, kLastColumn + 1};
    bool wrapped = false;
    for (;;) {
      switch (search) {
        case Search::None: return true;
        case Search::Home:
          if (wrapped) return false;
          wrapped = true;
          at = {first_row, 0};
          search = Search::Forward;
          continue;
        case Search::End:
          if (wrapped) return false;
          wrapped = true;
          at = {last_row, kLastColumn};
          search = Search::Backward;
          continue;
        case Search::Forward:
          if (++at.column > kLastColumn) {
            if (at.row >= last_row) {
              if (wrapped) return false;
              search = turnOrWrap(wrapped, Search::Backward, Search::Home);
              continue;
            }
            at = {at.row + 1, 0};
          }
          break;
        case Search::Backward:
          // Backward searches never look at column 0.
          if (--at.column <= 0) {
            if (at.row <= first_row) {
              if (wrapped) return false;
              search = turnOrWrap(wrapped, Search::Forward, Search::End);
              continue;
            }
            at = {at.row - 1, kLastColumn};
          }
          break;
      }
      if (brightAt(screen, at)) return true;
    }
  }

  // At the area's end: a search that began by moving up turns round, any
  // other starts again from the far end.
  Search turnOrWrap(bool& wrapped, Search turn, Search wrap) {
    if (!from_up) return wrap;
    // Only once: with a bright cell anywhere the turned search finds it.
    from_up = false;
    wrapped = true;
    return turn;
  }

  // What the key read does; true when the key is accepted.
  bool takeKey() {
    switch (moveFor(key)) {
      case Move::ChooseWithLetters:
        if (!direct) return false;
        [[fallthrough]];
      case Move::Choose:
        if (at != prompt) key = characterAt(screen, at);
        return true;
      case Move::Cancel: return true;
      case Move::Up:
        if (at == prompt) {
          search = Search::Home;
        } else if (at.row > first_row) {
          --at.row;
          if (!brightAt(screen, at)) {
            search = Search::Backward;
            from_up = true;
          }
        }
        return false;
      case Move::Left: search = Search::Backward; return false;
      case Move::Right: search = Search::Forward; return false;
      case Move::First: search = Search::Home; return false;
      case Move::Last: search = Search::End; return false;
      case Move::Other:
        // An extended key nobody asked for is refused by the look-up, with
        // the same beep.
        return true;
    }
    return false;
  }
};

// The column of the "-" when the option at `at` is a letter range ("A-Z"),
// else -1.
int rangeDash(ScreenDriver& screen, Cell at) {
  const int ch = characterAt(screen, at);
  const int column = ch == 'A' ? at.column + 1 : ch == 'Z' ? at.column - 1 : -1;
  if (column < 0 || column > kLastColumn) return -1;
  return characterAt(screen, {at.row, column}) == '-' ? column : -1;
}

// The bar starts on the blank before the option and stays on its row;
// inverting twice takes it away.
void toggleHighlight(ScreenDriver& screen, Cell at, int width) {
  const int from = std::max(at.column - 1, 0);
  const int to = std::min(at.column - 1 + width, kLastColumn + 1);
  screen.invertCells(at.row, from, to - from);
}

// The key as it is returned when the lists accept it, else nullopt.
std::optional<int> chosenKey(int key, std::string_view accepted, std::string_view accepted_extended,
                             std::optional<std::string_view> direct_letters) {
  // 0 matches the terminator every key list ends with.
  if (key == 0) return 0;
  if (key > key::kExtended) {
    if (holds(accepted_extended, key - key::kExtended)) return key;
    return std::nullopt;
  }
  const int upper = upperCase(key);
  if (isLetter(upper) && direct_letters && holdsCharacter(*direct_letters, upper)) return upper;
  if (key < key::kExtended && holdsCharacter(accepted, upper)) return upper;
  return std::nullopt;
}

}  // namespace

OptionSelector::OptionSelector(ScreenDriver& screen, TextOutput& text, Portals& portals, KeyboardInput& input,
                               const AreaAttributes& colors, const TuiHooks& hooks)
    : screen_(screen), text_(text), portals_(portals), input_(input), colors_(colors), hooks_(hooks) {}

int OptionSelector::optionWidth(int row, int column) {
  int width = 2;
  int spaces = 0;
  for (int c = column + 1; c <= kLastColumn; ++c) {
    const std::uint16_t cell = cellAt(screen_, {row, c});
    const int ch = cell & 0xFF;
    if (((cell >> 8) & kBrightBit) != 0 || ch == '>' || ch == '?') break;
    if (ch == '[') return width;
    if (ch == ' ') {
      if (++spaces == 2) break;
    } else {
      spaces = 0;
    }
    ++width;
    if (ch == ']') return width;
  }
  return width - (spaces - 2);
}

int OptionSelector::selectOnScreen(std::string_view accepted, std::string_view accepted_extended,
                                   std::optional<std::string_view> direct_letters) {
  const Cell prompt{screen_.cursorRow(), screen_.cursorColumn()};
  const int first_row = std::clamp(text_.geometry().functionBarTop, 0, kLastRow);
  Selection run{screen_, prompt, first_row, std::clamp(prompt.row, first_row, kLastRow), direct_letters.has_value()};
  if (run.direct && prompt.row == 0) run.search = Search::Home;
  for (;;) {
    bool accept = false;
    if (run.search == Search::None) {
      if (!run.direct) run.at = prompt;
      screen_.gotoCell(run.at.row, run.at.column);
      const int dash =
          run.at != prompt && run.direct && isLetter(characterAt(screen_, run.at)) ? rangeDash(screen_, run.at) : -1;
      if (dash >= 0) {
        screen_.gotoCell(run.at.row, run.at.column);
        const int picked = pickLetter(accepted);
        if (picked == kPickerDown) {
          run.at.column = dash - 1;
          run.search = Search::Backward;
        } else if (picked == kPickerUp) {
          run.at.column = dash + 1;
          run.search = Search::Forward;
        } else if (picked == kPickerEsc) {
          run.key = 0;
          accept = true;
        } else {
          screen_.gotoCell(prompt.row, prompt.column);
          return picked;
        }
      } else {
        const int width = run.at != prompt ? optionWidth(run.at.row, run.at.column) : 0;
        if (width > 0) toggleHighlight(screen_, run.at, width);
        screen_.gotoCell(run.at.row, run.at.column);
        run.key = input_.getKey(2);
        if (width > 0) toggleHighlight(screen_, run.at, width);
        screen_.gotoCell(run.at.row, run.at.column);
        accept = run.takeKey();
      }
    }
    if (run.search != Search::None) {
      accept = !run.runSearch();
      run.search = Search::None;
      run.from_up = false;
    }
    if (!accept) continue;
    if (const std::optional<int> chosen = chosenKey(run.key, accepted, accepted_extended, direct_letters)) {
      screen_.gotoCell(prompt.row, prompt.column);
      return *chosen;
    }
    hooks_.Beep();
  }
}

int OptionSelector::pickLetter(std::string_view extra_keys) {
  const int row = screen_.cursorRow();
  const int column = screen_.cursorColumn();
  LetterStrip strip(screen_, portals_, text_, colors_.attribute(ColorArea::FunctionBar), row);
  strip.draw();
  std::optional<int> result;
  while (!result) {
    strip.showMarks();
    const int pressed = input_.getKey(2);
    strip.hideMarks();
    result = strip.take(pressed, extra_keys, hooks_);
  }
  strip.undraw();
  screen_.gotoCell(row, column);
  return *result;
}

}  // namespace tarvik
