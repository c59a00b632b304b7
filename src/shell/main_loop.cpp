#include "shell/main_loop.h"

#include <array>

#include "library/import_export_commands.h"
#include "music/song_player.h"
#include "shell/main_screen.h"
#include "tui/area_attributes.h"
#include "tui/dialogs.h"
#include "tui/keyboard_input.h"
#include "tui/menu_bar.h"
#include "tui/menu_catalogue.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

// Keys that end browsing the Display of Songs.
constexpr char kCtrlE = 5;
constexpr char kCtrlF = 6;
constexpr char kCtrlS = 19;
constexpr char kSongEndKeys[] = {kCtrlE, kCtrlF, kCtrlS, key::kBackspace, key::kTab, key::kEnter, key::kEsc, 0};
constexpr std::array<std::uint8_t, 9> kSongEndScanKeys = {0x3D, 0x3E, 0x3F, 0x40, 0x42, 0x43, 0x44, 0x52, 0x53};

// Keys that end browsing the "Selected Songs" window.
constexpr char kSelectedEndKeys[] = {key::kTab, key::kEnter, key::kEsc, 0};

constexpr int kSongsRow = 1;
constexpr int kSongsColumn = 1;
constexpr int kSongsRows = 21;
constexpr int kSelectedRow = 2;
constexpr int kSelectedColumn = 40;
constexpr int kSelectedRows = 11;
constexpr int kCounterRow = 21;
constexpr int kCounterColumn = 69;

enum MenuBarItem { kSelectionsBar, kFileBar, kExitBar, kHelpBar };
enum SelectionsItem { kConductorItem, kUndeleteItem, kPurgeItem, kColorsItem };
enum FileItem { kSaveItem, kLoadItem, kAppendItem, kCopyItem, kNewItem, kImportItem, kExportItem };
enum ExitItem { kExitTarvikItem, kResumeItem };

}  // namespace

MainLoop::MainLoop(SongLibrary& library, SongPlayer& player, ImportExportCommands& import_export, ListBrowser& browser, Menus& menus, Dialogs& dialogs,
                   MainScreen& main_screen, ScreenDriver& screen, TextOutput& text, Portals& portals,
                   KeyboardInput& input, const AreaAttributes& colors, const TuiHooks& hooks, ProgramExits& exits)
    : library_(library),
      player_(player),
      import_export_(import_export),
      browser_(browser),
      menus_(menus),
      dialogs_(dialogs),
      main_screen_(main_screen),
      screen_(screen),
      text_(text),
      portals_(portals),
      input_(input),
      colors_(colors),
      hooks_(hooks),
      exits_(exits) {
  library_.setScreen(this);
}

MainLoop::~MainLoop() { library_.setScreen(nullptr); }

void MainLoop::run() {
  bool full_redraw = true;
  for (;;) {
    bool freshly_drawn = false;
    if (full_redraw) {
      RedrawMainScreen();
      main_screen_.ShowCurrentFileLine(library_.currentFileName());
      freshly_drawn = true;
    }
    if (!freshly_drawn) {
      drawFunctionBar();
      main_screen_.ShowCurrentFileLine(library_.currentFileName());
    }
    input_.setInsertKeyAllowed(true);
    browser_.counterPosition() = {kCounterRow, kCounterColumn};
    ListLayout layout;
    layout.row = kSongsRow;
    layout.column = kSongsColumn;
    layout.rows = kSongsRows;
    layout.attribute = colors_.attribute(ColorArea::DisplayOfSongs);
    layout.titleAttribute = layout.attribute;
    layout.endKeys = kSongEndKeys;
    layout.endScanKeys = kSongEndScanKeys;
    layout.footer = footer_;
    int end_key = 0;
    SongRecord* entry = browser_.BrowseList(layout, library_.songs().headPointer(), library_.currentSongNumber(),
                                            library_.currentRow(), end_key, &songs_portal_);
    browser_.counterPosition() = {};
    input_.setInsertKeyAllowed(false);
    full_redraw = dispatch(end_key, entry);
  }
}

bool MainLoop::dispatch(int end_key, SongRecord* entry) {
  const auto menu = [&](int bar, int pull) {
    const int result = MenuBarLoop(bar, pull);
    if (result == kLeave) {
      exits_.ExitProgram();
      return false;
    }
    return result > 0;
  };
  const int current = library_.currentSongNumber();
  switch (end_key) {
    case kCtrlS: return menu(kSelectionsBar, 1);
    case kCtrlF: return menu(kFileBar, 1);
    case kCtrlE: return menu(kExitBar, 1);
    case key::kBackspace: return menu(kHelpBar, 1);
    case key::kF10: return menu(kSelectionsBar, 0);
    case key::kTab:
      if (library_.selectedSongs().empty()) {
        dialogs_.AlertBox("No songs selected.");
      } else {
        UnselectSongs();
      }
      return false;
    case key::kEnter:
      if (dialogs_.AskYesNo("Are you sure you want to exit ? ", 'N', ColorArea::AlertBoxes) == 1) exits_.ExitProgram();
      return false;
    case key::kEsc:
      if (!library_.changed() || library_.AskCancelChanges() == 1) exits_.FinishProgram();
      return false;
    case key::kDel: return library_.DeleteSelectedSongs(current) != 0;
    case key::kF3:
      if (entry != nullptr) {
        entry->selected = entry->selected ? 0 : 1;
        entry->colour_modifier = 8;
        library_.UpdateSelection(*entry, true);
      }
      return false;
    case key::kF4: player_.PlaySelectedSongs(current); return false;
    case key::kF5: player_.PlayAllSongs(current); return false;
    case key::kF8: library_.ClearSelections(); return false;
    case key::kIns:
    case key::kF6:
    case key::kF9:
      // The song editor and the debugger come with their own parts.
      notYetThere();
      return false;
    default: return false;
  }
}

int MainLoop::notYetThere() {
  hooks_.Beep();
  return kNothing;
}

int MainLoop::MenuBarLoop(int bar_item, int pull_item) {
  library_.screen().PushHelpTopic(60);
  int result = kNothing;
  int bar = bar_item;
  int pull = pull_item;
  for (;;) {
    const int key = menus_.MenuBar(menu_items::kMenuBar, bar, pull, menu_items::kPullDowns);
    if (key == key::kEsc || key < 0) break;
    // The chosen item comes back counted from 0.
    const int item = pull;
    switch (bar) {
      case kSelectionsBar: result = SelectionsCommand(item); break;
      case kFileBar: result = FileCommand(item); break;
      case kExitBar: result = item == kExitTarvikItem ? kLeave : kNothing; break;
      case kHelpBar: result = HelpCommand(item); break;
      default: result = kNothing; break;
    }
    if (result != kCancelled) break;
    // A command cancelled in its own dialog opens its pull-down again, on
    // the same item.
    pull = item + 1;
  }
  library_.screen().PopHelpTopic();
  return result;
}

int MainLoop::SelectionsCommand(int item) {
  switch (item) {
    case kUndeleteItem: return library_.UndeleteSongs();
    case kPurgeItem: return library_.PurgeDeletedSongs();
    default: return notYetThere();
  }
}

int MainLoop::FileCommand(int item) {
  switch (item) {
    case kImportItem: return import_export_.ImportCommand();
    case kExportItem: return import_export_.ExportCommand();
    default: return notYetThere();
  }
}

int MainLoop::HelpCommand(int) { return notYetThere(); }

void MainLoop::drawFunctionBar() {
  menus_.DrawMenuBar(menu_items::kMenuBar);
  text_.clearFunctionBar();
  text_.putFormatted(kFunctionBarText);
}

void MainLoop::RedrawMainScreen() {
  portals_.closePortal(songs_portal_);
  portals_.closePortal(selected_portal_);
  screen_.hideCursor();
  main_screen_.SetMainScreenGeometry();
  main_screen_.DrawMainBackground();
  drawFunctionBar();
  screen_.showCursor();
  if (!library_.selectedSongs().empty()) {
    int unused = 0;
    if (library_.selectedCurrent() >= 0) library_.selectedCurrent() = -1 - library_.selectedCurrent();
    browseSelectedSongs(true, unused);
  }
  if (!library_.songs().empty()) redrawSongList();
}

void MainLoop::redrawSongList() {
  ListLayout layout;
  layout.row = kSongsRow;
  layout.column = kSongsColumn;
  layout.rows = kSongsRows;
  layout.attribute = colors_.attribute(ColorArea::DisplayOfSongs);
  layout.titleAttribute = layout.attribute;
  layout.footer = footer_;
  int current = -1 - library_.currentSongNumber();
  int unused = 0;
  browser_.BrowseList(layout, library_.songs().headPointer(), current, library_.currentRow(), unused, &songs_portal_);
}

SongRecord* MainLoop::browseSelectedSongs(bool display_only, int& end_key) {
  ListLayout layout;
  layout.row = kSelectedRow;
  layout.column = kSelectedColumn;
  layout.rows = kSelectedRows;
  layout.title = "Selected Songs";
  layout.attribute = colors_.attribute(ColorArea::DisplayOfSongs);
  layout.titleAttribute = layout.attribute;
  layout.frame = kFrameDouble;
  layout.endKeys = kSelectedEndKeys;
  int& current = library_.selectedCurrent();
  if (!display_only && current < 0) current = -1 - current;
  return browser_.BrowseList(layout, library_.selectedSongs().headPointer(), current, library_.selectedRow(),
                             end_key, &selected_portal_);
}

void MainLoop::ShowSelectedSongsWindow() {
  int unused = 0;
  browseSelectedSongs(true, unused);
}

void MainLoop::CloseSelectedSongsPortal() { portals_.closePortal(selected_portal_); }

void MainLoop::UnselectSongs() {
  while (!library_.selectedSongs().empty()) {
    const int message = dialogs_.ShowMessage("Select songs to UN-Select.", ColorArea::Help, 8, 24);
    int end_key = 0;
    SongRecord* chosen = browseSelectedSongs(false, end_key);
    dialogs_.CloseMessage(message);
    if (end_key != key::kEnter || chosen == nullptr) return;
    SongRecord* song = library_.songs().findText(chosen->text);
    if (song != nullptr) {
      song->selected = 0;
      library_.UpdateSelection(*song, false);
    }
    redrawSongList();
  }
}

}  // namespace tarvik
