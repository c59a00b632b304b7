/*
 * Draws the main screen, browses the song list until an ending key, and turns that key into a
 * command, round after round. run hands the key and the entry to dispatch, whose result says
 * whether the next round paints the whole screen again. Menu keys go through MenuBarLoop and
 * runItem to the tables in Menu, which pair each text with its command. List positions live in the
 * song library and are written back after browsing, before a command reads them. The two portal
 * handles are shared by browsing, drawing and closing.
 */
#include "shell/main_loop.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "colors/color_scheme.h"
#include "help/help_system.h"
#include "library/file_commands.h"
#include "library/import_export_commands.h"
#include "library/song_store.h"
#include "music/conductor_menu.h"
#include "music/song_player.h"
#include "shell/main_screen.h"
#include "tui/area_attributes.h"
#include "tui/dialogs.h"
#include "tui/keyboard_input.h"
#include "tui/menu_bar.h"
#include "tui/menu_catalogue.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

// Keys that end browsing the Display of Songs.
constexpr char kSongEndKeys[] = {key::kCtrlE, key::kCtrlF, key::kCtrlS, key::kBackspace,
                                 key::kTab,   key::kEnter, key::kEsc,   0};
// The size has to follow the list: with fewer than 9 codes the array would fill up with zeros that
// pass for scan codes. A key added here or in kSongEndKeys needs its own case in dispatch, which
// otherwise ignores it and browsing starts again.
constexpr std::array<std::uint8_t, 9> kSongEndScanKeys = {key::scan::kF3,  key::scan::kF4,  key::scan::kF5,
                                                          key::scan::kF6,  key::scan::kF8,  key::scan::kF9,
                                                          key::scan::kF10, key::scan::kIns, key::scan::kDel};

// Keys that end browsing the "Selected Songs" window.
constexpr char kSelectedEndKeys[] = {key::kTab, key::kEnter, key::kEsc, 0};

// These match the work area, rows 1 to 21, that SetMainScreenGeometry sets; change the two
// together.
constexpr int kSongsRow = 1;
constexpr int kSongsColumn = 1;
constexpr int kSongsRows = 21;
constexpr int kSelectedRow = 2;
constexpr int kSelectedColumn = 40;
constexpr int kSelectedRows = 11;
// In force only while the song list is browsed or redrawn; run and RedrawMainScreen set it and
// afterwards put the earlier or an empty position back.
constexpr int kCounterRow = 21;
constexpr int kCounterColumn = 69;

using MenuRun = CommandResult (*)(MainLoop&);

// A pull-down item: its text and the command it runs.
struct MenuItem {
  std::string_view text;
  MenuRun run;
};

// Works for any row type with a `text` member, here MenuItem and BarItem. Being constexpr, it lets
// the menu tables below be built at compile time.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> textsOf(const std::array<Row, N>& rows) {
  std::array<std::string_view, N> texts{};
  for (std::size_t i = 0; i < N; ++i) texts[i] = rows[i].text;
  return texts;
}

// A pull-down's items, and their texts as the Menu Bar shows them.
template <std::size_t N>
struct PullDown {
  std::array<MenuItem, N> items;
  // Filled from `items`, so it must stay declared after it: members are initialised in order of
  // declaration. The tables give only the items and leave this to its default.
  std::array<std::string_view, N> texts = textsOf(items);
};

// A Menu Bar item: its text and its pull-down.
struct BarItem {
  std::string_view text;
  // A view into a PullDown, not a copy, so the pull-down must live as long as the bar; the static
  // tables of Menu do.
  std::span<const MenuItem> items;
  ItemList texts;
};

template <std::size_t N>
constexpr std::array<ItemList, N> pullDownTextsOf(const std::array<BarItem, N>& bar) {
  std::array<ItemList, N> texts{};
  for (std::size_t i = 0; i < N; ++i) texts[i] = bar[i].texts;
  return texts;
}

// The position of the bar item `text`; -1 when there is none.
template <std::size_t N>
constexpr int barNumber(const std::array<BarItem, N>& bar, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (bar[i].text == text) return static_cast<int>(i);
  }
  return -1;
}

// An item outside the table runs nothing and gives Nothing: with the seven File items, -1 and 7
// both end here, while 0 to 6 run a command.
CommandResult runItem(std::span<const MenuItem> items, int item, MainLoop& loop) {
  if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return CommandResult::Nothing;
  return items[static_cast<std::size_t>(item)].run(loop);
}

}  // namespace

// Each item's text stands beside the command it runs, so the two cannot
// part when items are added or moved.
struct MainLoop::Menu {
  // The song file commands share one help page.
  static CommandResult fileCommand(MainLoop& loop, CommandResult (FileCommands::*command)()) {
    // The guard lives until the command has returned, so the topic also holds during the command's
    // own dialogs.
    const HelpTopicGuard topic(loop.topics_, help_topic::kFileCommands);
    return (loop.file_commands_.*command)();
  }

  static constexpr PullDown<4> kSelections = {{{
      {"Conductor", [](MainLoop& loop) { return loop.conductor_menu_.RunConductorMenu(); }},
      {"Undelete songs", [](MainLoop& loop) { return loop.library_.UndeleteSongs(); }},
      {"Purge deleted songs", [](MainLoop& loop) { return loop.library_.PurgeDeletedSongs(); }},
      {"Select colors", [](MainLoop& loop) { return loop.color_selection_.SelectColors(); }},
  }}};
  static constexpr PullDown<7> kFile = {{{
      {"Save", [](MainLoop& loop) { return fileCommand(loop, &FileCommands::SaveCommand); }},
      {"Load", [](MainLoop& loop) { return fileCommand(loop, &FileCommands::LoadCommand); }},
      {"Append", [](MainLoop& loop) { return fileCommand(loop, &FileCommands::AppendCommand); }},
      {"Copy", [](MainLoop& loop) { return fileCommand(loop, &FileCommands::CopyCommand); }},
      {"New", [](MainLoop& loop) { return fileCommand(loop, &FileCommands::NewCommand); }},
      {"Import", [](MainLoop& loop) { return loop.import_export_.ImportCommand(); }},
      {"Export", [](MainLoop& loop) { return loop.import_export_.ExportCommand(); }},
  }}};
  // Leave does not end the program by itself. It travels back through MenuBarLoop to dispatch,
  // which then calls ExitProgram.
  static constexpr PullDown<2> kExit = {{{
      {"Exit Tarvik", [](MainLoop&) { return CommandResult::Leave; }},
      {"Resume playing Tarvik", [](MainLoop&) { return CommandResult::Nothing; }},
  }}};
  static constexpr PullDown<2> kHelp = {{{
      {"Main Help Menu",
       [](MainLoop& loop) {
         loop.help_.MainHelpMenuFromTop();
         return CommandResult::Nothing;
       }},
      {"Help Index",
       [](MainLoop& loop) {
         loop.help_.HelpIndex();
         return CommandResult::Nothing;
       }},
  }}};

  // The order here is the order on the screen. Entries may be moved freely, since the keys find
  // their bar item by its text through barNumber.
  static constexpr std::array<BarItem, 4> kBar = {{
      {"Selections", kSelections.items, kSelections.texts},
      {"File", kFile.items, kFile.texts},
      {"Exit", kExit.items, kExit.texts},
      {"Help", kHelp.items, kHelp.texts},
  }};
  static constexpr std::array<std::string_view, kBar.size()> kBarTexts = textsOf(kBar);
  static constexpr std::array<ItemList, kBar.size()> kPullDownTexts = pullDownTextsOf(kBar);

  // The bar items the keys of the Display of Songs open.
  static constexpr int kSelectionsBar = barNumber(kBar, "Selections");
  static constexpr int kFileBar = barNumber(kBar, "File");
  static constexpr int kExitBar = barNumber(kBar, "Exit");
  static constexpr int kHelpBar = barNumber(kBar, "Help");
  // A bar text renamed in kBar but not in the lookups above gives -1, and this stops the build
  // instead of letting a key open a bar item that does not exist.
  static_assert(kSelectionsBar >= 0 && kFileBar >= 0 && kExitBar >= 0 && kHelpBar >= 0);

  // The items under bar item `bar`; none for a bar item there is not.
  static std::span<const MenuItem> pullDown(int bar) {
    if (bar < 0 || static_cast<std::size_t>(bar) >= kBar.size()) return {};
    return kBar[static_cast<std::size_t>(bar)].items;
  }
};

// The library, the editor and the color selection all get a pointer or reference to this object,
// so it must stay at one address. color_selection_ receives *this before the portal handles and
// footer_ are constructed, so RedrawMainScreen must not be called from its constructor. The
// members passed to editor_ have to stay declared ahead of it.
MainLoop::MainLoop(TextScreen& tui, ColorScheme& colors, MainScreen& main_screen, SongStore& songs, SongPlayer& player,
                   ConductorMenu& conductor_menu, HelpTopics& topics, HelpSystem& help, ProgramExits& exits)
    : library_(songs.library),
      player_(player),
      conductor_menu_(conductor_menu),
      import_export_(songs.commands),
      file_commands_(songs.file_commands),
      browser_(tui.browser),
      menus_(tui.menus),
      dialogs_(tui.dialogs),
      main_screen_(main_screen),
      screen_(tui.screen),
      text_(tui.text),
      portals_(tui.portals),
      input_(tui.input),
      colors_(colors),
      topics_(topics),
      help_(help),
      exits_(exits),
      piano_(tui.input, tui.hooks),
      editor_(library_, screen_, text_, tui.line_editor, colors_, topics_),
      color_selection_(tui, colors, topics, *this) {
  library_.setScreen(this);
  editor_.setPreview(this);
  editor_.setPianoKeys(&piano_);
}

// The library belongs to someone else and can outlive this object, so its pointer back is cleared.
// The editor is a member and goes away together with what it points to.
MainLoop::~MainLoop() { library_.setScreen(nullptr); }

void MainLoop::run() {
  // The first round has nothing on the screen yet, so it starts with a full drawing.
  bool full_redraw = true;
  for (;;) {
    bool freshly_drawn = false;
    if (full_redraw) {
      RedrawMainScreen();
      main_screen_.ShowCurrentFileLine(library_.currentFileName());
      freshly_drawn = true;
    }
    // Without a full drawing the bars and the file line are still written again, so that a file
    // name changed by the last command shows.
    if (!freshly_drawn) {
      drawFunctionBar();
      main_screen_.ShowCurrentFileLine(library_.currentFileName());
    }
    // Insert is allowed just for the browsing below and taken back before dispatch, so commands
    // start with it off.
    input_.setInsertKeyAllowed(true);
    browser_.counterPosition() = {kCounterRow, kCounterColumn};
    ListLayout layout = songsLayout();
    // The ending keys are added here and not in songsLayout, because redrawSongList uses that
    // layout only for drawing.
    layout.endKeys = kSongEndKeys;
    layout.endScanKeys = kSongEndScanKeys;
    ListPosition position = library_.songsPosition();
    const BrowseResult<SongRecord> browsed =
        browser_.BrowseList(layout, library_.songs().headPointer(), position, &songs_portal_);
    // Must come before dispatch, which asks the library for the current song number and the row.
    library_.setSongsPosition(position);
    browser_.counterPosition() = {};
    input_.setInsertKeyAllowed(false);
    full_redraw = dispatch(browsed.key, browsed.entry);
  }
}

// `entry` is used by F3 alone, which checks it for null. The commands that need a place in the
// list take the current song number, read once before any command can change it.
bool MainLoop::dispatch(int end_key, SongRecord* entry) {
  const auto menu = [&](int bar, int pull) {
    const CommandResult result = MenuBarLoop(bar, pull);
    if (result == CommandResult::Leave) {
      // ExitProgram comes back when saving was cancelled or failed; the loop then carries on
      // without a full drawing.
      exits_.ExitProgram();
      return false;
    }
    return result == CommandResult::Redraw;
  };
  const int current = library_.currentSongNumber();
  switch (end_key) {
    // Pull item 1 opens the pull-down at its first item. F10 below passes 0 and so shows the bar
    // with no pull-down open.
    case key::kCtrlS: return menu(Menu::kSelectionsBar, 1);
    case key::kCtrlF: return menu(Menu::kFileBar, 1);
    case key::kCtrlE: return menu(Menu::kExitBar, 1);
    case key::kBackspace: return menu(Menu::kHelpBar, 1);
    case key::kF10: return menu(Menu::kSelectionsBar, 0);
    case key::kTab:
      if (library_.selectedSongs().empty()) {
        dialogs_.AlertBox("No songs selected.");
      } else {
        UnselectSongs();
      }
      return false;
    case key::kEnter:
      if (dialogs_.AskYesNo("Are you sure you want to exit ? ", 'N', ColorArea::AlertBoxes) == Answer::Yes) {
        exits_.ExitProgram();
      }
      return false;
    case key::kEsc:
      // With no changes the program ends at once; with changes the user must first agree to drop
      // them. FinishProgram never returns, so the line below is reached only when the user
      // declined.
      if (!library_.changed() || library_.AskCancelChanges() == Answer::Yes) exits_.FinishProgram();
      return false;
    case key::kDel: return library_.DeleteSelectedSongs(current) == CommandResult::Redraw;
    case key::kF3:
      // F3 is a toggle: a nonzero mark means the song is selected, and the same key takes it out
      // again.
      if (entry != nullptr && entry->selected != 0) {
        library_.Unselect(*entry, SelectedWindow::Redraw);
      } else if (entry != nullptr) {
        library_.Select(*entry, SelectedWindow::Redraw);
      }
      return false;
    case key::kF4: {
      const HelpTopicGuard topic(topics_, help_topic::kPlaying);
      player_.PlaySelectedSongs(current);
      return false;
    }
    case key::kF5: {
      const HelpTopicGuard topic(topics_, help_topic::kPlaying);
      player_.PlayAllSongs(current);
      return false;
    }
    case key::kF8: library_.ClearSelections(); return false;
    case key::kF6:
      // The editor's Status Line tells insert from overwrite from the start.
      input_.requestStatusRedraw();
      // F6 edits only when there is a song; on an empty list it goes on to create one, just as Ins
      // does.
      if (!library_.songs().empty()) {
        editor_.EditSongs(current);
        return true;
      }
      [[fallthrough]];
    case key::kIns:
      input_.requestStatusRedraw();
      if (const SongRecord* created = editor_.CreateSong(current); created != nullptr) {
        // The new song becomes current, one row further down.
        const int row = library_.songsPosition().row;
        // With the current song on row 5, a new song numbered 7 puts the position on row 6. A new
        // song numbered 0 has none above it, so the row stays. When nothing was created, the old
        // position is kept.
        library_.setSongsPosition({.number = created->number, .row = created->number > 0 ? row + 1 : row});
      }
      // The whole screen is drawn anew even when no song was created, as the editor may have been
      // on it.
      return true;
    case key::kF9: {
      const HelpTopicGuard topic(topics_, help_topic::kDebugger);
      player_.DebugSelectedSongs(current);
      return false;
    }
    default: return false;
  }
}

CommandResult MainLoop::MenuBarLoop(int bar_item, int pull_item) {
  const HelpTopicGuard topic(topics_, help_topic::kMenuBar);
  CommandResult result = CommandResult::Nothing;
  int bar = bar_item;
  int pull = pull_item;
  for (;;) {
    // `bar` and `pull` carry the choice both ways: they go in as the starting place and come back
    // as the item chosen. On the way in `pull` counts from 1, with 0 for no pull-down.
    const int key = menus_.MenuBar(Menu::kBarTexts, bar, pull, Menu::kPullDownTexts);
    if (key == key::kEsc || key < 0) break;
    // The chosen item comes back counted from 0.
    const int item = pull;
    result = runItem(Menu::pullDown(bar), item, *this);
    if (result != CommandResult::Cancelled) break;
    // A command cancelled in its own dialog opens its pull-down again, on
    // the same item.
    pull = item + 1;
  }
  return result;
}

// Runs the item directly, without the Menu Bar and without its help topic. As in runItem, a number
// outside the pull-down gives Nothing.
CommandResult MainLoop::SelectionsCommand(int item) { return runItem(Menu::kSelections.items, item, *this); }

CommandResult MainLoop::FileCommand(int item) { return runItem(Menu::kFile.items, item, *this); }

CommandResult MainLoop::HelpCommand(int item) { return runItem(Menu::kHelp.items, item, *this); }

ItemList MainLoop::MenuBarItems() { return Menu::kBarTexts; }

std::span<const ItemList> MainLoop::PullDownItems() { return Menu::kPullDownTexts; }

void MainLoop::drawFunctionBar() {
  menus_.DrawMenuBar(Menu::kBarTexts);
  // Cleared first, so that nothing drawn there earlier shows beside the two lines of the text.
  text_.clearFunctionBar();
  text_.putFormatted(kFunctionBarText);
}

void MainLoop::RedrawMainScreen() {
  // Both portals are closed before the background is painted, so whatever closing them leaves on
  // the screen is painted over. The lists drawn below then open them afresh.
  portals_.closePortal(songs_portal_);
  portals_.closePortal(selected_portal_);
  {
    const HiddenCursor hidden(screen_);
    // The order matters: DrawMainBackground reads the status row set here, and its fill covers the
    // rows of the bars, which therefore come last.
    main_screen_.SetMainScreenGeometry();
    main_screen_.DrawMainBackground();
    drawFunctionBar();
  }
  if (!library_.selectedSongs().empty()) drawSelectedSongs();
  // Rows 20 and 21 as browsing shows them: the file line and the counter.
  main_screen_.ShowCurrentFileLine(library_.currentFileName());
  if (!library_.songs().empty()) {
    // During a command the counter position is empty, since run resets it before dispatch. It is
    // lent to this one drawing and then put back as it was.
    const ListCounterPosition browsing = std::exchange(browser_.counterPosition(), {kCounterRow, kCounterColumn});
    redrawSongList();
    browser_.counterPosition() = browsing;
  }
}

ListLayout MainLoop::songsLayout() const {
  ListLayout layout;
  layout.row = kSongsRow;
  layout.column = kSongsColumn;
  layout.rows = kSongsRows;
  layout.attribute = colors_.attribute(ColorArea::DisplayOfSongs);
  layout.titleAttribute = layout.attribute;
  layout.footer = footer_;
  return layout;
}

void MainLoop::redrawSongList() {
  // The current song stays as it was; only the row follows the list.
  ListPosition position = library_.songsPosition();
  browser_.DrawList(songsLayout(), library_.songs().head(), position, &songs_portal_);
  library_.setSongsPosition({.number = library_.currentSongNumber(), .row = position.row});
}

ListLayout MainLoop::selectedSongsLayout() const {
  ListLayout layout;
  layout.row = kSelectedRow;
  layout.column = kSelectedColumn;
  layout.rows = kSelectedRows;
  layout.title = "Selected Songs";
  layout.attribute = colors_.attribute(ColorArea::DisplayOfSongs);
  layout.titleAttribute = layout.attribute;
  layout.frame = kFrameDouble;
  // Drawing and browsing share this layout, so the ending keys are set here, unlike those of the
  // song list.
  layout.endKeys = kSelectedEndKeys;
  return layout;
}

void MainLoop::drawSelectedSongs() {
  ListPosition position = library_.selectedPosition();
  // The handle is kept in the member, so the window stays open after drawing until
  // CloseSelectedSongsPortal or a full drawing closes it.
  browser_.DrawList(selectedSongsLayout(), library_.selectedSongs().head(), position, &selected_portal_);
  library_.setSelectedPosition(position);
}

void MainLoop::ShowSelectedSongsWindow() { drawSelectedSongs(); }

void MainLoop::CloseSelectedSongsPortal() { portals_.closePortal(selected_portal_); }

void MainLoop::PlaySongText(std::string_view title, std::string_view play) { player_.PlaySongText(title, play); }

void MainLoop::SoundNotes(std::string_view play) { player_.SoundNotes(play); }

// Takes out one song per turn until none is selected or a key other than Enter ends browsing. The
// message is opened and closed within each turn, so no way out leaves it on the screen.
void MainLoop::UnselectSongs() {
  while (!library_.selectedSongs().empty()) {
    const int message = dialogs_.ShowMessage("Select songs to UN-Select.", ColorArea::Help, 8, 24);
    ListPosition position = library_.selectedPosition();
    const BrowseResult<SongRecord> chosen =
        browser_.BrowseList(selectedSongsLayout(), library_.selectedHeadForBrowsing(), position, &selected_portal_);
    library_.setSelectedPosition(position);
    dialogs_.CloseMessage(message);
    if (chosen.key != key::kEnter || chosen.entry == nullptr) return;
    // The window lists its own entries, while Unselect wants the song's record in the library, so
    // that is looked up by its text. When it is not found, nothing is unselected.
    SongRecord* song = library_.songs().findText(chosen.entry->text);
    // Keep, unlike the Redraw that F3 passes, leaves the window alone, because the next turn
    // browses it again. The song list behind it is redrawn here to show the changed mark.
    if (song != nullptr) library_.Unselect(*song, SelectedWindow::Keep);
    redrawSongList();
  }
}

}  // namespace tarvik
