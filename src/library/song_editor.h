#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/song_library.h"
#include "library/song_record.h"
#include "tui/color_area.h"

namespace tarvik {

class AreaAttributes;
class LineEditor;
class PianoKeys;
class ScreenDriver;
class TextOutput;

// What the editor needs of the music engine above it: hearing a song as it
// is being written.
class SongPreview {
 public:
  virtual ~SongPreview() = default;
  // Plays `play` as F4 on the main screen plays a song, with `title` on the
  // title line, until its end or a key (which is dropped). Nothing is
  // stored and the screen is left as it was.
  virtual void PlaySongText(std::string_view title, std::string_view play) = 0;
  // Plays a few notes at once under the Conductor, with nothing shown; a
  // key pressed meanwhile cuts them short and stays waiting.
  virtual void SoundNotes(std::string_view play) { (void)play; }
};

// The page the editor shows, as it stands: the song it edits and the
// title (as it would be stored) and PLAY string on the screen, typed text
// included.
struct EditorPage {
  SongRecord* song = nullptr;
  std::string title;
  std::string play;

  // Whether the page holds anything the song does not.
  bool differs() const;
};

// The song editor: a full-screen page with the title on the top row and the
// PLAY string below a rule, each edited by the line editor. F6 edits the
// selected songs one after another (or the current song), Ins creates a
// song after the current one, empty or as a copy of the first selected song.
class SongEditor {
 public:
  static constexpr const char* kEditFunctionBar =
      "Tab=Change between Title/Song   F3=Exit   Enter=Goto next song   Esc=Cancel";
  static constexpr const char* kCreateFunctionBar =
      "Tab=Change between Title/Song   F3=Exit   Enter=Exit   Esc=Cancel";
  // What EditSong returns when F3 ended the editing.
  static constexpr int kExitKey = 51;

  SongEditor(SongLibrary& library, ScreenDriver& screen, TextOutput& text, LineEditor& line_editor,
             const AreaAttributes& colors, HelpTopics& topics);
  SongEditor(const SongEditor&) = delete;
  SongEditor& operator=(const SongEditor&) = delete;

  // Installs what F4 plays through; none (the default) makes F4 do nothing.
  void setPreview(SongPreview* preview) { preview_ = preview; }
  // Installs the piano keys that F7 turns on in the PLAY field; none (the
  // default) leaves F7 without a use.
  void setPianoKeys(PianoKeys* piano) { piano_ = piano; }

  // Edits one record, a song or a Selected Songs entry, on the page the
  // command has set up: Esc (27) stored nothing, Enter (13) or F3
  // (kExitKey) stored both fields.
  int EditSong(SongRecord& record);
  // The F6 command.
  void EditSongs(int current_song_number);
  // Stores the page being edited, as Enter would, for a Hot Key that saves
  // and leaves while the editor is open; false when no page is open.
  bool StoreOpenPage();
  // Puts back what StoreOpenPage replaced, when the save and the leaving
  // did not happen after all and editing goes on.
  void TakeBackStoredPage();
  // The Ins command: the new song, or none when there was no memory for it
  // or Esc left it wholly empty (it is then removed again).
  SongRecord* CreateSong(int current_song_number);
  // While a song is being edited, the page as it stands; none otherwise.
  // Nothing is stored.
  std::optional<EditorPage> PageAsItStands() const;

 private:
  enum class Field { Title, Play };

  void setUpPage(const char* function_bar);
  void drawPage(std::string_view title, std::string_view play);
  // One field in the line editor; returns its ending key.
  int editField(Field field, std::string& title, std::string& play);
  void recolourRows(int first, int last, ColorArea area = ColorArea::DisplayOfSongs);
  // The PLAY field with the piano keys on: F7 again gives back the line
  // editor, any other ending key ends the field.
  int playByPiano(std::string& play, int& cursor);
  void showPlayField(std::string_view play, int cursor);
  void store(SongRecord& record, std::string_view title, std::string_view play);

  SongLibrary& library_;
  ScreenDriver& screen_;
  TextOutput& text_;
  LineEditor& line_editor_;
  const AreaAttributes& colors_;
  HelpTopics& topics_;
  SongPreview* preview_ = nullptr;
  PianoKeys* piano_ = nullptr;
  const char* function_bar_ = kEditFunctionBar;

  // The page EditSong has open: its record, the working copies and the
  // field in the line editor just now (none between fields).
  struct OpenPage {
    SongRecord* record = nullptr;
    std::string* title = nullptr;
    std::string* play = nullptr;
    std::optional<Field> editing;
    // The line editor's depth of the field's own edit.
    std::size_t editing_depth = 0;
  };
  OpenPage open_page_;
  // What StoreOpenPage replaced.
  struct StoredPage {
    SongRecord* record = nullptr;
    std::string title;
    std::string play;
    std::string shown;
    bool changed = false;
  };
  std::optional<StoredPage> stored_page_;

  // The page's last row: the main screen's first Function Bar row.
  int last_row_ = 22;
  bool create_mode_ = false;
  // Esc ended the create page with nothing typed.
  bool create_left_empty_ = false;
  bool print_screen_restored_ = false;
};

}  // namespace tarvik
