#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class KeyboardInput;
class LineEditSession;
class ScreenDriver;
struct TuiHooks;

// A look at a field while it is being edited, for code that runs inside
// the edit (the Ctrl-Break path keeping unsaved work).
class FieldWatch {
 public:
  // The text as it stands, without trailing blanks, as the edit would
  // return it; none while no edit is under way.
  std::optional<std::string> text() const;

 private:
  friend class LineEditor;
  std::function<std::string_view()> read_;
};

// What a caller may add to plain line editing.
struct LineEditExtras {
  // Shows the text while the edit lasts.
  FieldWatch* watch = nullptr;
  // The text goes into a song file: characters that a text line there cannot
  // hold (the control codes below 32: NUL, line ends, the end-of-file mark)
  // are refused with a beep.
  bool songText = false;
  // The text names a file: a control code in a name is never meant (a Tab,
  // a Ctrl key pressed out of habit) and would go into the name on the disk,
  // so it is refused with a beep as well.
  bool fileName = false;
  // Given every extended key that neither edits nor ends editing, with the
  // text as it stands; editing then goes on with the text and the cursor as
  // they were.
  std::function<void(int key, std::string_view text)> extraKey;
  // When given: where in the text the cursor starts, and where it was when
  // editing ended.
  int* cursor = nullptr;
};

// Edits one text in place on the screen, from the logical cursor on, until
// an ending key. A field longer than the rest of its row goes on at column
// 0 of the following rows. Insert or overwrite is the keyboard's Insert
// state, read with every key; the cursor shape shows it.
class LineEditor {
 public:
  LineEditor(ScreenDriver& screen, KeyboardInput& input, const TuiHooks& hooks);

  // `size` is the most characters the text may hold (a longer text is cut
  // to it); 0 returns 0 at once without drawing, a negative size means no
  // limit and no drawn field. end_keys are characters that end editing
  // besides Enter and Esc; end_scan_keys the scan codes of extended keys
  // that end it (empty: none). Returns the ending key: its character, or 256
  // + scan code. On return `text` holds the edited text without trailing
  // blanks, after Esc too: a caller that must undo keeps its own copy.
  int LineEdit(std::string& text, int size, std::uint8_t attribute, std::string_view end_keys,
               std::string_view end_scan_keys = {});
  int LineEdit(std::string& text, int size, std::uint8_t attribute, std::string_view end_keys,
               std::string_view end_scan_keys, const LineEditExtras& extras);

  // The text of the innermost edit going on, as LineEdit would hand it back
  // now (trailing blanks dropped); none between edits. For what runs in the
  // middle of an edit (a Hot Key that saves and leaves) and must keep what
  // the user has typed.
  std::optional<std::string> textBeingEdited() const;
  // The same for the edit that was opened when editDepth() said `depth`,
  // however many edits have opened over it since (a name box over the song
  // editor keeps its text to itself).
  std::optional<std::string> textBeingEdited(std::size_t depth) const;
  std::size_t editDepth() const { return sessions_.size(); }

 private:
  ScreenDriver& screen_;
  KeyboardInput& input_;
  const TuiHooks& hooks_;
  // The edits going on, the innermost last.
  std::vector<const LineEditSession*> sessions_;
};

}  // namespace tarvik
