#pragma once

#include <optional>

#include <cstdint>
#include <span>
#include <string>

#include "colors/color_selection.h"
#include "colors/main_screen_redraw.h"
#include "library/piano_keys.h"
#include "library/song_editor.h"
#include "library/song_library.h"
#include "tui/command_result.h"
#include "tui/help_topics.h"
#include "tui/list_browser.h"
#include "tui/menu_catalogue.h"
#include "tui/portal.h"

namespace tarvik {

class AreaAttributes;
class ColorScheme;
class ConductorMenu;
class Dialogs;
class FileCommands;
class HelpSystem;
class ImportExportCommands;
class KeyboardInput;
class MainScreen;
class Menus;
class Portals;
class ScreenDriver;
class SongPlayer;
struct SongStore;
class TextOutput;
struct TextScreen;

// The program's ways out, as the main screen calls them.
class ProgramExits {
 public:
  virtual ~ProgramExits() = default;
  // Returns only when saving the changes was cancelled or failed.
  virtual void ExitProgram() = 0;
  [[noreturn]] virtual void FinishProgram() = 0;
};

// The main screen's loop: the Display of Songs in the list browser, the
// dispatch on the key that ended browsing, the Menu Bar with its command
// tables, and the "Selected Songs" window the song library shows.
class MainLoop final : public LibraryScreen, public SongPreview, public MainScreenRedraw {
 public:
  MainLoop(TextScreen& tui, ColorScheme& colors, MainScreen& main_screen, SongStore& songs, SongPlayer& player,
           ConductorMenu& conductor_menu, HelpTopics& topics, HelpSystem& help, ProgramExits& exits);
  ~MainLoop() override;

  // Runs until one of the program's exits ends it.
  [[noreturn]] void run();

  // The Menu Bar from bar item `bar_item`; `pull_item` 0 opens no
  // pull-down, n opens that bar item's pull-down at item n - 1. The chosen
  // command's result; Nothing after Esc.
  CommandResult MenuBarLoop(int bar_item, int pull_item);
  // The commands of the pull-downs, by item from 0.
  CommandResult SelectionsCommand(int item);
  CommandResult FileCommand(int item);
  CommandResult HelpCommand(int item);
  // The Menu Bar's items and their pull-downs' items, in their order on the
  // screen.
  static ItemList MenuBarItems();
  static std::span<const ItemList> PullDownItems();
  void RedrawMainScreen() override;
  void UnselectSongs();
  // The song editor's page while a song is being edited.
  std::optional<EditorPage> editorPage() const { return editor_.PageAsItStands(); }

  // The song library's screen.
  void ShowSelectedSongsWindow() override;
  void CloseSelectedSongsPortal() override;
  // The song editor's F4.
  void PlaySongText(std::string_view title, std::string_view play) override;
  void SoundNotes(std::string_view play) override;
  // The page the song editor has open, stored before a save and exit (Alt
  // 0); false when the editor is not open. Taken back when the exit does
  // not happen.
  bool StoreOpenEditorPage() { return editor_.StoreOpenPage(); }
  void TakeBackEditorPage() { editor_.TakeBackStoredPage(); }

  static constexpr const char* kFunctionBarText =
      " F1=Help  Enter=Exit  F3=Select  F4/F5 Play/All  F6=Edit  F8=Clear  F9=Debug\n"
      " Ins=Create/Copy selected   Del=Delete   Space=Move   Esc=Cancel   F10=Menu Bar";

 private:
  // The pull-downs' texts bound to the commands they run.
  struct Menu;

  // Dispatches the key that ended browsing; true when the whole screen
  // must be drawn anew.
  bool dispatch(int end_key, SongRecord* entry);
  void drawFunctionBar();
  // The Display of Songs as drawn; browsing adds its ending keys.
  ListLayout songsLayout() const;
  ListLayout selectedSongsLayout() const;
  void drawSelectedSongs();
  void redrawSongList();

  SongLibrary& library_;
  SongPlayer& player_;
  ConductorMenu& conductor_menu_;
  ImportExportCommands& import_export_;
  FileCommands& file_commands_;
  ListBrowser& browser_;
  Menus& menus_;
  Dialogs& dialogs_;
  MainScreen& main_screen_;
  ScreenDriver& screen_;
  TextOutput& text_;
  Portals& portals_;
  KeyboardInput& input_;
  const AreaAttributes& colors_;
  HelpTopics& topics_;
  HelpSystem& help_;
  ProgramExits& exits_;
  PianoKeys piano_;
  SongEditor editor_;
  ColorSelection color_selection_;

  PortalHandle songs_portal_;
  PortalHandle selected_portal_;
  // Keeps the browser window at least 34 columns wide.
  std::string footer_ = std::string(34, ' ');
};

}  // namespace tarvik
