#include "library/song_editor.h"

#include <memory>
#include <utility>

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

constexpr char kFieldEndKeys[] = {key::kTab, key::kEnter, key::kEsc};
constexpr std::string_view kFieldEndScanKeys = key::ScanText<key::scan::kF3>::kText;

// A title beginning with "$" is stored without it.
std::string_view storedTitle(std::string_view title) {
  return title.starts_with('$') ? title.substr(1) : title;
}

}  // namespace

SongEditor::SongEditor(SongLibrary& library, ScreenDriver& screen, TextOutput& text, LineEditor& line_editor,
                       const AreaAttributes& colors, HelpTopics& topics)
    : library_(library), screen_(screen), text_(text), line_editor_(line_editor), colors_(colors), topics_(topics) {}

void SongEditor::setUpPage(const char* function_bar) {
  // The page takes the main screen's upper Function Bar row; its next full
  // redraw puts the geometry back.
  ScreenGeometry& geometry = text_.geometry();
  last_row_ = geometry.functionBarTop;
  geometry.functionBarTop = geometry.functionBarBottom;
  const HiddenCursor hidden(screen_);
  const std::uint8_t songs = colors_.attribute(ColorArea::DisplayOfSongs);
  screen_.gotoCell(kTitleRow, 0);
  screen_.putRun(' ', songs, (last_row_ - kTitleRow + 1) * kColumns);
  if (!print_screen_restored_) {
    screen_.restorePrintScreenVector();
    print_screen_restored_ = true;
  }
  text_.clearFunctionBar();
  text_.putFormatted(function_bar);
}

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

void SongEditor::recolourRows(int first, int last) {
  const std::uint8_t songs = colors_.attribute(ColorArea::DisplayOfSongs);
  const HiddenCursor hidden(screen_);
  const CursorGuard kept_cursor(screen_);
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      screen_.gotoCell(row, column);
      screen_.setCellAttribute(songs);
    }
  }
}

int SongEditor::editField(Field field, std::string& title, std::string& play) {
  const bool on_title = field == Field::Title;
  std::string& edited = on_title ? title : play;
  LineEditExtras extras;
  extras.songText = true;
  extras.watch = &field_watch_;
  open_page_.field = field;
  extras.extraKey = [&](int pressed, std::string_view as_it_stands) {
    if (pressed != key::kF4 || preview_ == nullptr) return;
    preview_->PlaySongText(on_title ? as_it_stands : title, on_title ? play : as_it_stands);
  };
  const std::uint8_t input = colors_.attribute(ColorArea::InputBoxes);
  int ending = 0;
  if (on_title) {
    screen_.gotoCell(kTitleRow, kTitleColumn);
    ending = line_editor_.LineEdit(edited, static_cast<int>(kMaxTitleLength), input,
                                   std::string_view(kFieldEndKeys, sizeof kFieldEndKeys), kFieldEndScanKeys, extras);
    recolourRows(kTitleRow, kTitleRow);
  } else {
    screen_.gotoCell(kPlayRow, kPlayColumn);
    ending = line_editor_.LineEdit(edited, static_cast<int>(kMaxPlayLength), input,
                                   std::string_view(kFieldEndKeys, sizeof kFieldEndKeys), kFieldEndScanKeys, extras);
    recolourRows(kPlayRow, last_row_);
  }
  return ending;
}

int SongEditor::EditSong(SongRecord& record) {
  std::string title;
  std::string play;
  if (record.text != nullptr) {
    title = record.text->title();
    play = record.text->play();
  }
  Field field = Field::Title;
  bool tab_used = false;
  open_page_ = {&record, &title, &play, field};
  const ScopeGuard page_closed([this] { open_page_ = {}; });
  drawPage(title, play);
  int ending = 0;
  for (;;) {
    ending = editField(field, title, play);
    if (ending >= key::kExtended) ending = kExitKey;
    // A created song is always kept.
    if (create_mode_ && ending == key::kEsc) ending = key::kEnter;
    if (ending == key::kEsc) {
      // Without a Tab only the field on the screen was touched: nothing to
      // ask about.
      if (!tab_used || library_.AskCancelChanges() == 1) return key::kEsc;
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

bool EditorPage::differs() const {
  if (song == nullptr || song->text == nullptr) return false;
  return title != song->text->title() || play != song->text->play();
}

std::optional<EditorPage> SongEditor::PageAsItStands() const {
  if (open_page_.record == nullptr) return std::nullopt;
  EditorPage page{library_.songs().findText(open_page_.record->text), *open_page_.title, *open_page_.play};
  if (page.song == nullptr) page.song = open_page_.record;
  if (const std::optional<std::string> typed = field_watch_.text()) {
    (open_page_.field == Field::Title ? page.title : page.play) = *typed;
  }
  page.title = std::string(storedTitle(page.title));
  return page;
}

void SongEditor::store(SongRecord& record, std::string_view title, std::string_view play) {
  SongRecord* song = library_.songs().findText(record.text);
  if (song == nullptr) song = &record;
  if (song->text == nullptr) return;
  song->text->set(storedTitle(title), play);
  // The list shows the title as typed until the songs are next loaded.
  song->setDisplayTitle(title);
  record.setDisplayTitle(title);
  if (song->selected != 0) {
    if (SongRecord* entry = library_.selectedSongs().findText(song->text); entry != nullptr) {
      entry->setDisplayTitle(title);
    }
  }
  library_.setChanged(true);
}

void SongEditor::EditSongs(int current_song_number) {
  const HelpTopicGuard topic(topics_, help_topic::kEditor);
  setUpPage(kEditFunctionBar);
  SongList& selected = library_.selectedSongs();
  if (selected.empty()) {
    if (SongRecord* song = library_.songs().findNumber(current_song_number); song != nullptr) EditSong(*song);
    return;
  }
  for (SongRecord* entry = selected.head(); entry != nullptr; entry = entry->next) {
    if (EditSong(*entry) != key::kEnter) return;
  }
}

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
  {
    create_mode_ = true;
    const ScopeGuard leave_create_mode([this] { create_mode_ = false; });
    EditSong(*created);
  }
  library_.songs().renumber();
  if (source != nullptr) moveSelection(*source, *created);
  return created;
}

void SongEditor::moveSelection(SongRecord& source, SongRecord& copy) {
  SongRecord* entry = library_.selectedSongs().findText(source.text);
  source.selected = 0;
  source.colour_modifier = 0;
  if (entry == nullptr) return;
  // The entry keeps its place in the Selected Songs list and its number.
  entry->text = copy.text;
  entry->setDisplayTitle(copy.displayTitle());
  copy.selected = 1;
  copy.colour_modifier = SongLibrary::kSelectedColourModifier;
}

}  // namespace tarvik
