/*
 * Runs the full-screen page on which a song's title and PLAY text are edited, for existing songs
 * and for a newly created one. EditSong works on local copies of both texts, lets editField handle
 * one field at a time, and stores the copies unless the page is cancelled. While it runs,
 * open_page_ points at those copies, so that the page can be read, stored early or put back from
 * outside the loop. setUpPage has to come before EditSong, because drawing relies on the last row
 * it works out.
 */
#include "library/song_editor.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "library/piano_keys.h"
#include "platform/scope_guard.h"
#include "tui/area_attributes.h"
#include "tui/keyboard_input.h"
#include "tui/line_editor.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"

namespace tarvik {
namespace {

constexpr int kColumns = ScreenDriver::kColumns;
constexpr int kTitleRow = 0;
constexpr int kTitleColumn = 2;
constexpr int kRuleRow = 1;
constexpr int kPlayRow = 2;
constexpr int kPlayColumn = 0;
constexpr std::uint8_t kRuleCharacter = 196;

// Has no terminating zero, so it is passed on with its size rather than as a C string.
constexpr char kFieldEndKeys[] = {key::kTab, key::kEnter, key::kEsc};
constexpr std::string_view kFieldEndScanKeys = key::ScanText<key::scan::kF3>::kText;
// With the piano keys, F7 leaves the line editor for them.
constexpr std::string_view kPianoEndScanKeys = key::ScanText<key::scan::kF3, key::scan::kF7>::kText;

// A title beginning with "$" is stored without it.
std::string_view storedTitle(std::string_view title) {
  // Only one leading "$" goes: "$$A" is stored as "$A".
  return title.starts_with('$') ? title.substr(1) : title;
}

}  // namespace

SongEditor::SongEditor(SongLibrary& library, ScreenDriver& screen, TextOutput& text, LineEditor& line_editor,
                       const AreaAttributes& colors, HelpTopics& topics)
    : library_(library), screen_(screen), text_(text), line_editor_(line_editor), colors_(colors), topics_(topics) {}

void SongEditor::setUpPage(const char* function_bar) {
  function_bar_ = function_bar;
  // The page takes the main screen's upper Function Bar row; its next full
  // redraw puts the geometry back.
  ScreenGeometry& geometry = text_.geometry();
  // Must be read before the next line moves the top row; otherwise the page would reach down over
  // the Function Bar that is left.
  last_row_ = geometry.functionBarTop;
  geometry.functionBarTop = geometry.functionBarBottom;
  const HiddenCursor hidden(screen_);
  const std::uint8_t songs = colors_.attribute(ColorArea::DisplayOfSongs);
  screen_.gotoCell(kTitleRow, 0);
  screen_.putRun(' ', songs, (last_row_ - kTitleRow + 1) * kColumns);
  // Done once in the editor's lifetime, however many pages are opened.
  if (!print_screen_restored_) {
    screen_.restorePrintScreenVector();
    print_screen_restored_ = true;
  }
  text_.clearFunctionBar();
  text_.putFormatted(function_bar);
}

// The title row is drawn in the input colour because editing starts there; editField recolours the
// rows as the fields change.
void SongEditor::drawPage(std::string_view title, std::string_view play) {
  const HiddenCursor hidden(screen_);
  const std::uint8_t songs = colors_.attribute(ColorArea::DisplayOfSongs);
  text_.clearRow(kTitleRow, colors_.attribute(ColorArea::InputBoxes));
  screen_.gotoCell(kTitleRow, kTitleColumn);
  screen_.putText(title);
  screen_.gotoCell(kRuleRow, 0);
  screen_.putRun(kRuleCharacter, songs, kColumns);
  screen_.gotoCell(kPlayRow, kPlayColumn);
  screen_.putRun(' ', songs, (last_row_ - kPlayRow + 1) * kColumns);
  screen_.putText(play);
}

// Changes cell colours only, leaving the characters and the caller's cursor position as they were.
void SongEditor::recolourRows(int first, int last, ColorArea area) {
  const std::uint8_t songs = colors_.attribute(area);
  const HiddenCursor hidden(screen_);
  const CursorGuard kept_cursor(screen_);
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      screen_.gotoCell(row, column);
      screen_.setCellAttribute(songs);
    }
  }
}

// Edits one field until a key ends it, and returns that key. F7 does not reach the caller when a
// piano is set: it switches between the line editor and the piano within this call.
int SongEditor::editField(Field field, std::string& title, std::string& play) {
  const bool on_title = field == Field::Title;
  std::string& edited = on_title ? title : play;
  LineEditExtras extras;
  extras.songText = true;
  extras.extraKey = [&](int pressed, std::string_view as_it_stands) {
    if (pressed != key::kF4 || preview_ == nullptr) return;
    // The field being edited comes from the line editor as typed so far, the other from its
    // string, so F4 plays the page as it looks now.
    preview_->PlaySongText(on_title ? as_it_stands : title, on_title ? play : as_it_stands);
  };
  const std::uint8_t input = colors_.attribute(ColorArea::InputBoxes);
  open_page_.editing = field;
  // Noted before LineEdit starts, so that PageAsItStands and StoreOpenPage can ask for the text of
  // this edit and not of another at a different depth.
  open_page_.editing_depth = line_editor_.editDepth();
  // Clears the mark however this method is left; afterwards the strings alone hold the page.
  const ScopeGuard between_fields([this] { open_page_.editing.reset(); });
  int ending = 0;
  if (on_title) {
    // The whole row is the field's, its ends included, each time the title
    // is edited again.
    recolourRows(kTitleRow, kTitleRow, ColorArea::InputBoxes);
    screen_.gotoCell(kTitleRow, kTitleColumn);
    ending = line_editor_.LineEdit(edited, static_cast<int>(kMaxTitleLength), input,
                                   std::string_view(kFieldEndKeys, sizeof kFieldEndKeys), kFieldEndScanKeys, extras);
    recolourRows(kTitleRow, kTitleRow);
  } else {
    // Shared by the line editor and the piano, so each takes up the cursor where the other left
    // it. It starts at 0 each time the field is entered.
    int cursor = 0;
    extras.cursor = &cursor;
    for (;;) {
      screen_.gotoCell(kPlayRow, kPlayColumn);
      ending = line_editor_.LineEdit(edited, static_cast<int>(kMaxPlayLength), input,
                                     std::string_view(kFieldEndKeys, sizeof kFieldEndKeys),
                                     piano_ != nullptr ? kPianoEndScanKeys : kFieldEndScanKeys, extras);
      if (ending != key::kF7 || piano_ == nullptr) break;
      ending = playByPiano(edited, cursor);
      // F7 from the piano goes round to the line editor again; Tab, Enter, Esc and F3 end the
      // field as they would from there.
      if (ending != key::kF7) break;
    }
    recolourRows(kPlayRow, last_row_);
  }
  return ending;
}

// Stands in for the line editor's display while the piano has the field. The whole length of the
// field is blanked first, so that text taken back by Backspace does not linger.
void SongEditor::showPlayField(std::string_view play, int cursor) {
  const std::uint8_t input = colors_.attribute(ColorArea::InputBoxes);
  {
    const HiddenCursor hidden(screen_);
    screen_.gotoCell(kPlayRow, kPlayColumn);
    screen_.putRun(' ', input, static_cast<int>(kMaxPlayLength));
    for (std::size_t i = 0; i < play.size(); ++i) {
      // The text runs on from row to row without word wrap: if kColumns is 80, character 85 is in
      // the second row at column 5.
      screen_.gotoCell(kPlayRow + static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
      screen_.putCell(static_cast<std::uint8_t>(play[i]), input);
    }
  }
  // In a full field the cursor may stand one past the last character; it is then shown on the last
  // cell.
  const int at = std::min(cursor, static_cast<int>(kMaxPlayLength) - 1);
  screen_.gotoCell(kPlayRow + at / kColumns, at % kColumns);
}

// Needs piano_ to be set, which editField checks. Without a preview the notes are still written,
// but silently.
int SongEditor::playByPiano(std::string& play, int& cursor) {
  PianoKeys::Hooks hooks;
  hooks.sound = [this](std::string_view notes) {
    if (preview_ != nullptr) preview_->SoundNotes(notes);
  };
  hooks.show = [this](std::string_view text, int at) { showPlayField(text, at); };
  hooks.functionBar = [this](std::string_view bar) {
    text_.clearFunctionBar();
    text_.putFormatted(bar);
  };
  const int ending = piano_->Play(play, cursor, hooks);
  text_.clearFunctionBar();
  // The piano has put its own key list in the bar, so the page's bar is written again.
  text_.putFormatted(function_bar_);
  return ending;
}

// Returns Enter, Esc or kExitKey. Esc returns without storing the copies; the other two store them
// first.
int SongEditor::EditSong(SongRecord& record) {
  std::string title;
  std::string play;
  if (record.text != nullptr) {
    title = record.text->title();
    play = record.text->play();
  }
  Field field = Field::Title;
  bool tab_used = false;
  const OpenPage outer = open_page_;
  // These point at locals of this call. The guard below is declared after them and so runs before
  // they are destroyed, putting back the outer page if one was open.
  open_page_ = {&record, &title, &play, std::nullopt};
  stored_page_.reset();
  const ScopeGuard page_closed([this, outer] {
    open_page_ = outer;
    stored_page_.reset();
  });
  drawPage(title, play);
  int ending = 0;
  for (;;) {
    ending = editField(field, title, play);
    // F3 arrives as an extended key code; the callers only need to know that the user wants out.
    if (ending >= key::kExtended) ending = kExitKey;
    // A created song is kept, except one left wholly empty: Esc then takes
    // back the Ins that made it.
    if (create_mode_ && ending == key::kEsc) {
      create_left_empty_ = title.empty() && play.empty();
      ending = key::kEnter;
    }
    if (ending == key::kEsc) {
      // Without a Tab only the field on the screen was touched: nothing to
      // ask about.
      if (!tab_used || library_.AskCancelChanges() == Answer::Yes) return key::kEsc;
      // The answer was not Yes, so the same field is edited again with the copies kept.
      continue;
    }
    if (ending == key::kEnter || ending == kExitKey) break;
    if (ending == key::kTab) {
      tab_used = true;
      field = field == Field::Title ? Field::Play : Field::Title;
    }
  }
  store(record, title, play);
  return ending;
}

// A page without a song, or a song without text, has nothing to compare with and counts as
// unchanged. The title is compared without its "$", as PageAsItStands supplies it.
bool EditorPage::differs() const {
  if (song == nullptr || song->text == nullptr) return false;
  return title != song->text->title() || play != song->text->play();
}

// Gives a copy of the open page, including what is typed but not yet taken over, and changes
// nothing. It is empty when no page is open.
std::optional<EditorPage> SongEditor::PageAsItStands() const {
  if (open_page_.record == nullptr) return std::nullopt;
  // The record may be a Selected Songs entry, so the song is looked up by the text it shares; the
  // record itself serves when none is found.
  EditorPage page{library_.songs().findText(open_page_.record->text), *open_page_.title, *open_page_.play};
  if (page.song == nullptr) page.song = open_page_.record;
  if (open_page_.editing) {
    if (std::optional<std::string> typed = line_editor_.textBeingEdited(open_page_.editing_depth)) {
      (*open_page_.editing == Field::Title ? page.title : page.play) = std::move(*typed);
    }
  }
  page.title = std::string(storedTitle(page.title));
  return page;
}

// Stores the page while it stays open and returns false if there is none. Typed text is first
// moved into the page's own strings, so the later store in EditSong starts from it.
bool SongEditor::StoreOpenPage() {
  if (open_page_.record == nullptr) return false;
  if (open_page_.editing) {
    if (std::optional<std::string> typed = line_editor_.textBeingEdited(open_page_.editing_depth)) {
      *(*open_page_.editing == Field::Title ? open_page_.title : open_page_.play) = std::move(*typed);
    }
  }
  SongRecord& record = *open_page_.record;
  SongRecord* song = library_.songs().findText(record.text);
  const SongRecord& shown = song != nullptr ? *song : record;
  // The old texts, display title and changed flag are kept before store overwrites them. A second
  // call replaces them, so TakeBackStoredPage goes back only to just before the latest store.
  if (shown.text != nullptr) {
    stored_page_ = StoredPage{&record, std::string(shown.text->title()), std::string(shown.text->play()),
                              std::string(shown.displayTitle()), library_.changed()};
  }
  store(record, *open_page_.title, *open_page_.play);
  return true;
}

// Undoes the last StoreOpenPage in the library, once: the kept copy is dropped first, so a
// repeated call does nothing. The strings of the open page are not touched.
void SongEditor::TakeBackStoredPage() {
  if (!stored_page_) return;
  StoredPage kept = std::move(*stored_page_);
  stored_page_.reset();
  // The old display title goes back through the same steps a store takes.
  store(*kept.record, kept.shown, {});
  SongRecord* song = library_.songs().findText(kept.record->text);
  if (song == nullptr) song = kept.record;
  // Has to follow store, which has just set the text from the display title with an empty PLAY
  // string. The changed flag is put back last for the same reason, as store sets it to true.
  if (song->text != nullptr) song->text->set(kept.title, kept.play);
  library_.setChanged(kept.changed);
}

// Writes to the library's own song where the record's text leads to one. For "$March" the song
// text gets the title March, while the list shows "$March".
void SongEditor::store(SongRecord& record, std::string_view title, std::string_view play) {
  SongRecord* song = library_.songs().findText(record.text);
  if (song == nullptr) song = &record;
  // Without a text object nothing is stored, and the library is not marked as changed.
  if (song->text == nullptr) return;
  song->text->set(storedTitle(title), play);
  // The list shows the title as typed until the songs are next loaded.
  // `record` is the song itself or its Selected Songs entry.
  library_.SetDisplayTitle(*song, title);
  library_.setChanged(true);
}

// Edits the selected songs in their order, or the current song when none is selected.
void SongEditor::EditSongs(int current_song_number) {
  const HelpTopicGuard topic(topics_, help_topic::kEditor);
  setUpPage(kEditFunctionBar);
  const SongList& selected = library_.selectedSongs();
  if (selected.empty()) {
    if (SongRecord* song = library_.songs().findNumber(current_song_number); song != nullptr) EditSong(*song);
    return;
  }
  for (SongRecord* entry = selected.head(); entry != nullptr; entry = entry->next) {
    // Enter goes on to the next song; Esc and F3 end the round. Songs already finished with Enter
    // stay stored.
    if (EditSong(*entry) != key::kEnter) return;
  }
}

// Makes a song behind the current one, starting from the title and text of the first selected
// song, or empty if none is selected. Returns null when no song could be made or the new one was
// given up.
SongRecord* SongEditor::CreateSong(int current_song_number) {
  const HelpTopicGuard topic(topics_, help_topic::kCreateSong);
  setUpPage(kCreateFunctionBar);
  SongRecord* source = nullptr;
  for (SongRecord* song = library_.songs().head(); song != nullptr && source == nullptr; song = song->next) {
    if (song->selected != 0) source = song;
  }
  std::unique_ptr<SongRecord> made = source != nullptr
                                         ? library_.NewSong(source->text->title(), source->text->play())
                                         : library_.NewSong("", "");
  if (made == nullptr) return nullptr;
  SongRecord* after = library_.songs().findNumber(current_song_number);
  SongRecord* created = library_.songs().insertAfter(after, std::move(made));
  // Read before EditSong, which marks the library as changed even when the page is left empty.
  const bool was_changed = library_.changed();
  {
    create_mode_ = true;
    create_left_empty_ = false;
    // Ends create mode with this block, so that Esc cancels again on pages opened later.
    const ScopeGuard leave_create_mode([this] { create_mode_ = false; });
    EditSong(*created);
  }
  // Only Esc on a page with both fields empty sets this. The song is taken out, the numbers closed
  // up and the flag put back, as though nothing had been created.
  if (create_left_empty_) {
    library_.songs().unlink(created);
    library_.songs().renumber();
    library_.setChanged(was_changed);
    return nullptr;
  }
  library_.songs().renumber();
  // The selection passes from the song that was copied to its copy.
  if (source != nullptr) library_.MoveSelection(*source, *created);
  return created;
}

}  // namespace tarvik
