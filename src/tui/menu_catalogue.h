#pragma once

#include <array>
#include <span>
#include <string_view>

#include "tui/color_area.h"
#include "tui/keyboard_input.h"

namespace tarvik {

// A list of fixed texts to choose from. Each item's first character is its
// hot letter, so every item begins with a capital letter or a digit.
using ItemList = std::span<const std::string_view>;

// The program's item lists, in their order on the screen. The Menu Bar's
// items stand with the commands they run, in the main loop.
namespace menu_items {

inline constexpr std::array<std::string_view, 7> kNoteLengths = {
    "Whole note",     "Half note",          "Quarter note", "Eighth note",
    "Sixteenth note", "Thirty-second note", "64th note"};
inline constexpr std::array<std::string_view, 3> kExportFileExists = {"Overwrite file", "Append to file",
                                                                       "Cancel Export"};
// A sound file is made whole each time: there is nothing to append to.
inline constexpr std::array<std::string_view, 2> kSoundFileExists = {"Overwrite file", "Cancel Export"};
inline constexpr std::array<std::string_view, 9> kColourAreas = {
    "Menu Bar",    "Pull Down Menus", "Display of Songs", "Alert Boxes",
    "Input Boxes", "Function Bar",    "Status Line",      "Help (Color of)",
    "View Selected Setup   F4"};
// There is no J: the letters go on from I to K.
inline constexpr std::array<std::string_view, 11> kTempo = {
    "A.  12% (Slowest)", "B.  25%", "C.  50%", "D.  71%", "E.  84%",          "F. 100%",
    "G. 119%",           "H. 141%", "I. 200%", "K. 400%", "L. 800% (Fastest)"};
inline constexpr std::array<std::string_view, 5> kPitch = {"Soprano", "Alto", "Contralto", "Tenor", "Bass"};
inline constexpr std::array<std::string_view, 2> kVersion = {"Full", "Brief"};
inline constexpr std::array<std::string_view, 7> kConductor = {
    "Tempo",        "Version (Full/Brief)", "Pitch", "Clock on/off", "Note on/off", "Wait Between Songs",
    "Exit Conductor        F3"};
inline constexpr std::array<std::string_view, 3> kExportRange = {"Selected songs only", "All songs", "Titles only"};
inline constexpr std::array<std::string_view, 2> kFileFormat = {"Ascii", "Basic"};
// Export writes songs in the import's formats and also plays them into
// sound files.
inline constexpr std::array<std::string_view, 5> kExportFormat = {"Ascii", "Basic", "Wave audio", "FLAC audio",
                                                                  "MIDI file"};
inline constexpr std::array<std::string_view, 2> kImportPlacement = {"Delete all songs before import",
                                                                      "Add imported songs to end"};
// The default extension of each entry of kExportFormat (and so of
// kFileFormat, its first entries).
inline constexpr std::array<std::string_view, 5> kFormatExtensions = {".DAT", ".BAS", ".WAV", ".FLAC", ".MID"};
inline constexpr std::array<std::string_view, 9> kHotKeys = {
    "Help                       F1",  "Raise music 1 octave    Alt +", "Lower music 1 octave    Alt -",
    "Increase (faster) tempo Alt F",  "Decrease (slower) tempo Alt S", "Play Songs Randomly     Alt R",
    "Clock Display           Alt C",  "Start a shell           Alt D", "Exit Tarvik             Alt 0"};

inline constexpr std::array<std::string_view, 2> kNoYes = {"NO", "YES"};

}  // namespace menu_items

// Extended keys that end a pick list, as their scan codes.
namespace end_scans {
inline constexpr std::string_view kNone{};
inline constexpr std::string_view kF2 = key::ScanText<key::scan::kF2>::kText;
inline constexpr std::string_view kF3 = key::ScanText<key::scan::kF3>::kText;
inline constexpr std::string_view kF3F4 = key::ScanText<key::scan::kF3, key::scan::kF4>::kText;
// The moves out of a pull-down.
inline constexpr std::string_view kPullDownMoves =
    key::ScanText<key::scan::kUp, key::scan::kLeft, key::scan::kRight>::kText;
}  // namespace end_scans

// How the program shows one of its centred pick lists (single frame).
struct PickListUse {
  std::string_view title;
  ItemList items;
  int row = 12;
  int column = 40;
  ColorArea area = ColorArea::PullDownMenus;
  std::string_view endScanKeys;
  std::string_view footer2;
  // Whether the list stays on the screen between calls (the caller then
  // passes the same Portal each time and closes it at the end).
  bool keptPortal = false;
};

namespace pick_lists {

using enum ColorArea;

// Title, items, centre row and column, colours, end scan keys, second
// footer, kept Portal.
inline constexpr PickListUse kWaitBetweenSongs = {"Wait Between Songs", menu_items::kNoteLengths, 12, 40,
                                                  PullDownMenus,        end_scans::kNone,         {}, false};
inline constexpr PickListUse kExportFileExists = {"File exists.", menu_items::kExportFileExists, 8, 20,
                                                  AlertBoxes,     end_scans::kNone,              {}, false};
inline constexpr PickListUse kSoundFileExists = {"File exists.", menu_items::kSoundFileExists, 8, 20,
                                                 AlertBoxes,     end_scans::kNone,             {}, false};
inline constexpr PickListUse kSelectArea = {"Select Area", menu_items::kColourAreas, 12, 20, PullDownMenus,
                                            end_scans::kF3F4, "F3=Exit and Save", true};
inline constexpr PickListUse kSelectTempo = {"Select Tempo", menu_items::kTempo, 12, 40, PullDownMenus,
                                             end_scans::kNone, {}, false};
inline constexpr PickListUse kSelectPitch = {"Select Pitch", menu_items::kPitch, 12, 40, PullDownMenus,
                                             end_scans::kNone, {}, false};
inline constexpr PickListUse kSelectVersion = {"Select Version", menu_items::kVersion, 12, 40, PullDownMenus,
                                               end_scans::kNone, {}, false};
inline constexpr PickListUse kConductorFunctions = {"Conductor Functions", menu_items::kConductor, 8, 20,
                                                    PullDownMenus,         end_scans::kF3,        "F3=Exit and Save",
                                                    true};
inline constexpr PickListUse kHotKeysMenu = {"Hot Keys Menu", menu_items::kHotKeys, 10, 40, AlertBoxes,
                                             end_scans::kNone, {}, false};

// The help menus list the help topics, which the help system owns: it fills
// in the items.
inline constexpr PickListUse kMainHelpMenu = {"Main Help Menu", {}, 10, 20, PullDownMenus, end_scans::kNone, {},
                                              true};
inline constexpr PickListUse kAdditionalHelpMenu = {"Additional Help Menu", {}, 14, 40, PullDownMenus,
                                                    end_scans::kF2, "F2=Main Help Menu", false};

}  // namespace pick_lists

}  // namespace tarvik
