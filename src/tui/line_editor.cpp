#include "tui/line_editor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "platform/pc/key_input.h"
#include "platform/scope_guard.h"
#include "tui/keyboard_input.h"
#include "tui/screen_driver.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kColumns = ScreenDriver::kColumns;

enum class EditOp {
  ToStart,
  ToEnd,
  Left,
  Right,
  RowUp,
  RowDown,
  ToFirstRow,
  ToLastRow,
  WordLeft,
  WordRight,
  DeleteWordRight,
  DeleteWordLeft,
  DeleteAtCursor,
  Nothing,
  DeleteBeforeCursor,
  DeleteAll,
  DeleteToStart,
};

struct EditKey {
  int code;
  EditOp op;
};

// Extended keys by scan code.
constexpr std::array<EditKey, 14> kScanKeys = {{
    {key::scan::kHome, EditOp::ToStart},
    {key::scan::kEnd, EditOp::ToEnd},
    {key::scan::kLeft, EditOp::Left},
    {key::scan::kRight, EditOp::Right},
    {key::scan::kUp, EditOp::RowUp},
    {key::scan::kDown, EditOp::RowDown},
    {key::scan::kPgUp, EditOp::ToFirstRow},
    {key::scan::kPgDn, EditOp::ToLastRow},
    {key::scan::kCtrlLeft, EditOp::WordLeft},
    {key::scan::kCtrlRight, EditOp::WordRight},
    {key::scan::kCtrlEnd, EditOp::DeleteWordRight},
    {key::scan::kCtrlHome, EditOp::DeleteWordLeft},
    {key::scan::kDel, EditOp::DeleteAtCursor},
    // Changes no text: the Insert state, which the field reads with every
    // key, is toggled below.
    {key::scan::kIns, EditOp::Nothing},
}};

// Control characters with a meaning; every other character is typed.
constexpr std::array<EditKey, 3> kCharacterKeys = {{
    {key::kBackspace, EditOp::DeleteBeforeCursor},
    {key::kCtrlU, EditOp::DeleteAll},
    {key::kCtrlBackspace, EditOp::DeleteToStart},
}};

template <std::size_t N>
const EditKey* findKey(const std::array<EditKey, N>& table, int code) {
  const auto it = std::find_if(table.begin(), table.end(), [code](const EditKey& k) { return k.code == code; });
  return it == table.end() ? nullptr : &*it;
}

bool holds(std::string_view codes, int code) {
  return code != 0 &&
         std::any_of(codes.begin(), codes.end(), [code](char c) { return static_cast<std::uint8_t>(c) == code; });
}

// A song file holds its texts as lines: a control code would end a line
// early or, as Ctrl-Z, the whole file at the next load.
bool songFileCanHold(std::uint8_t ch) { return ch >= key::kSpace; }

}  // namespace

// One call's editing: the text, where it stands and the cursor in it.
class LineEditSession {
 public:
  LineEditSession(ScreenDriver& screen, std::string text, int size, std::uint8_t attribute, int row, int column)
      : screen_(screen),
        text_(std::move(text)),
        size_(size),
        limit_(size >= 0 ? size : std::numeric_limits<int>::max() / 2),
        attribute_(attribute),
        row_(row),
        column_(column) {
    if (length() > limit_) text_.resize(static_cast<std::size_t>(limit_));
  }

  // The field: blanks over its size, the text over them.
  void drawField() { redraw(0, size_ >= 0 ? size_ : length()); }

  void gotoPosition(int p) {
    const long long cell = static_cast<long long>(column_) + p;
    screen_.gotoCell(row_ + static_cast<int>(cell / kColumns), static_cast<int>(cell % kColumns));
  }
  void placeCursor() { gotoPosition(cursor_); }
  int cursor() const { return cursor_; }
  void setCursor(int position) { cursor_ = std::clamp(position, 0, length()); }

  void apply(EditOp op) {
    const int len = length();
    switch (op) {
      case EditOp::ToStart:
        cursor_ = 0;
        break;
      case EditOp::ToEnd:
        cursor_ = len;
        break;
      case EditOp::Left:
        cursor_ = std::max(cursor_ - 1, 0);
        break;
      case EditOp::Right:
        cursor_ = std::min(cursor_ + 1, len);
        break;
      case EditOp::RowUp:
        if (cursor_ >= kColumns) cursor_ -= kColumns;
        break;
      case EditOp::RowDown:
        cursor_ = std::min(cursor_ + kColumns, len);
        break;
      case EditOp::ToFirstRow:
        cursor_ %= kColumns;
        break;
      case EditOp::ToLastRow:
        while (cursor_ < len - (kColumns - 1)) cursor_ += kColumns;
        break;
      case EditOp::WordLeft:
        cursor_ = wordLeft();
        break;
      case EditOp::WordRight:
        cursor_ = wordRight();
        break;
      case EditOp::DeleteWordRight:
        erase(cursor_, wordRight());
        break;
      case EditOp::DeleteWordLeft: {
        const int from = wordLeft();
        erase(from, cursor_);
        cursor_ = from;
        break;
      }
      case EditOp::DeleteAtCursor:
        if (cursor_ < len) erase(cursor_, cursor_ + 1);
        break;
      case EditOp::Nothing:
        break;
      case EditOp::DeleteBeforeCursor:
        if (cursor_ > 0) {
          --cursor_;
          erase(cursor_, cursor_ + 1);
        }
        break;
      case EditOp::DeleteAll:
        erase(0, len);
        cursor_ = 0;
        break;
      case EditOp::DeleteToStart:
        erase(0, cursor_);
        cursor_ = 0;
        break;
    }
  }

  void type(std::uint8_t ch, bool insert) {
    const int len = length();
    if ((len == 0 && ch == ' ') || cursor_ >= limit_) return;
    const auto at = static_cast<std::size_t>(cursor_);
    if (insert) {
      text_.insert(at, 1, static_cast<char>(ch));
      // A full text loses its last character.
      if (len == limit_) text_.pop_back();
      ++cursor_;
      redraw(cursor_ - 1, len);
      return;
    }
    // Overwriting costs one cell and no redraw.
    if (cursor_ < len) {
      text_[at] = static_cast<char>(ch);
    } else {
      text_.push_back(static_cast<char>(ch));
    }
    gotoPosition(cursor_);
    screen_.putCell(ch, attribute_);
    ++cursor_;
  }

  // Pasted text never pushes the end of the text out as typing in insert
  // mode does: a character without room is refused (false).
  bool typePasted(std::uint8_t ch, bool insert) {
    if (cursor_ >= limit_ || (insert && length() >= limit_)) return false;
    type(ch, insert);
    return true;
  }

  std::string_view text() const { return text_; }

  // The text as it is handed back: without trailing blanks.
  std::string trimmed() const {
    const std::size_t last = text_.find_last_not_of(' ');
    return text_.substr(0, last == std::string::npos ? 0 : last + 1);
  }

 private:
  int length() const { return static_cast<int>(text_.size()); }

  int wordLeft() const {
    int p = cursor_;
    while (p > 0 && text_[static_cast<std::size_t>(p - 1)] == ' ') --p;
    while (p > 0 && text_[static_cast<std::size_t>(p - 1)] != ' ') --p;
    return p;
  }

  int wordRight() const {
    const int len = length();
    int p = cursor_;
    while (p < len && text_[static_cast<std::size_t>(p)] == ' ') ++p;
    while (p < len && text_[static_cast<std::size_t>(p)] != ' ') ++p;
    while (p < len && text_[static_cast<std::size_t>(p)] == ' ') ++p;
    return p;
  }

  void erase(int from, int to) {
    if (to <= from) return;
    const int old_length = length();
    text_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    redraw(from, old_length);
  }

  // What a redraw of the whole field shows, written only from the first
  // index that changed: the cells before it already show the same. Cells the
  // text no longer reaches (up to `drawn_end`) become blanks.
  void redraw(int from, int drawn_end) {
    const int to = std::max(drawn_end, length());
    if (to <= from) return;
    cells_.clear();
    for (int i = from; i < to; ++i) {
      cells_.push_back(i < length() ? static_cast<std::uint8_t>(text_[static_cast<std::size_t>(i)]) : ' ');
      cells_.push_back(attribute_);
    }
    const HiddenCursor hidden(screen_);
    gotoPosition(from);
    screen_.writeCells(cells_, to - from);
  }

  ScreenDriver& screen_;
  std::string text_;
  int size_;
  int limit_;
  std::uint8_t attribute_;
  int row_;
  int column_;
  int cursor_ = 0;
  std::vector<std::uint8_t> cells_;
};

LineEditor::LineEditor(ScreenDriver& screen, KeyboardInput& input, const TuiHooks& hooks)
    : screen_(screen), input_(input), hooks_(hooks) {}

int LineEditor::LineEdit(std::string& text, int size, std::uint8_t attribute, std::string_view end_keys,
                         std::string_view end_scan_keys) {
  return LineEdit(text, size, attribute, end_keys, end_scan_keys, LineEditExtras{});
}

int LineEditor::LineEdit(std::string& text, int size, std::uint8_t attribute, std::string_view end_keys,
                         std::string_view end_scan_keys, const LineEditExtras& extras) {
  if (size == 0) return 0;
  const int row = screen_.cursorRow();
  const int column = screen_.cursorColumn();
  const bool was_suppressed = screen_.cursorSuppressed();
  screen_.setCursorSuppressed(false);

  // Brackets only where the field fits on its row with room for both.
  const bool brackets = size > 0 && column > 0 && column + size < kColumns;
  const auto putBrackets = [&](std::uint8_t open, std::uint8_t close) {
    screen_.gotoCell(row, column - 1);
    screen_.putChar(open);
    screen_.gotoCell(row, column + size);
    screen_.putChar(close);
  };
  if (brackets) putBrackets('[', ']');

  LineEditSession session(screen_, text, size, attribute, row, column);
  if (extras.cursor != nullptr) session.setCursor(*extras.cursor);
  session.drawField();
  sessions_.push_back(&session);
  const ScopeGuard end_of_session([this] { sessions_.pop_back(); });

  const bool printable_only = extras.songText || extras.fileName;
  const auto typeChecked = [&](std::uint8_t ch, bool insert) {
    if (printable_only && !songFileCanHold(ch)) {
      hooks_.Beep();
    } else {
      session.type(ch, insert);
    }
  };

  // A paste is typed here; what does not fit is dropped with one beep.
  const PasteScope pastes(input_);
  bool paste_overflowed = false;

  int result = 0;
  while (result == 0) {
    session.placeCursor();
    input_.waitKey();
    const KeyRead pressed = input_.readKey();
    const bool insert = (pressed.shiftFlags & kInsertBit) != 0;
    if (pressed.pasted) {
      // Only text: a paste never edits or ends editing.
      const auto ch = static_cast<std::uint8_t>(pressed.character);
      const bool refused = printable_only && !songFileCanHold(ch);
      if ((refused || !session.typePasted(ch, insert)) && !paste_overflowed) {
        hooks_.Beep();
        paste_overflowed = true;
      }
      continue;
    }
    paste_overflowed = false;
    if (pressed.character == 0) {
      if (const EditKey* edit = findKey(kScanKeys, pressed.scan)) {
        if (pressed.scan == key::scan::kIns) input_.toggleInsert();
        session.apply(edit->op);
      } else if (holds(end_scan_keys, pressed.scan)) {
        result = key::extended(pressed.scan);
      } else if (extras.extraKey) {
        const PasteScope no_pastes(input_, false);
        extras.extraKey(key::extended(pressed.scan), session.text());
      }
      continue;
    }
    const auto ch = static_cast<std::uint8_t>(pressed.character);
    // A character typed with Alt on the numeric keypad has no scan code and
    // is always text, even where its code would be a control key.
    if (pressed.scan == 0) {
      typeChecked(ch, insert);
    } else if (const EditKey* edit = findKey(kCharacterKeys, ch)) {
      session.apply(edit->op);
    } else if (ch == key::kEnter || ch == key::kEsc || holds(end_keys, ch)) {
      result = ch;
    } else {
      typeChecked(ch, insert);
    }
  }

  const int cursor_at_end = session.cursor();
  text = session.trimmed();
  if (extras.cursor != nullptr) *extras.cursor = std::min(cursor_at_end, static_cast<int>(text.size()));
  if (brackets) putBrackets(' ', ' ');
  screen_.gotoCell(row, column);
  screen_.setCursorSuppressed(was_suppressed);
  // Without this the editing cursor would stay on the screen until the
  // next wait for a key.
  screen_.applyCursorShape();
  return result;
}

std::optional<std::string> LineEditor::textBeingEdited() const {
  if (sessions_.empty()) return std::nullopt;
  return sessions_.back()->trimmed();
}

std::optional<std::string> LineEditor::textBeingEdited(std::size_t depth) const {
  if (depth >= sessions_.size()) return std::nullopt;
  return sessions_[depth]->trimmed();
}

}  // namespace tarvik
