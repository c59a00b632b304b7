#pragma once

#include <array>
#include <string_view>

#include "tui/menu_catalogue.h"

namespace tarvik {

// The Conductor's lists, in their order on the screen.
namespace menu_items {

inline constexpr std::array<std::string_view, 7> kConductor = {
    "Tempo",        "Version (Full/Brief)", "Pitch", "Clock on/off", "Note on/off", "Wait Between Songs",
    "Exit Conductor        F3"};
// There is no J: the letters go on from I to K.
inline constexpr std::array<std::string_view, 11> kTempo = {
    "A.  12% (Slowest)", "B.  25%", "C.  50%", "D.  71%", "E.  84%",          "F. 100%",
    "G. 119%",           "H. 141%", "I. 200%", "K. 400%", "L. 800% (Fastest)"};
inline constexpr std::array<std::string_view, 5> kPitch = {"Soprano", "Alto", "Contralto", "Tenor", "Bass"};
inline constexpr std::array<std::string_view, 2> kVersion = {"Full", "Brief"};
inline constexpr std::array<std::string_view, 7> kNoteLengths = {
    "Whole note",     "Half note",          "Quarter note", "Eighth note",
    "Sixteenth note", "Thirty-second note", "64th note"};

}  // namespace menu_items

namespace pick_lists {

using enum ColorArea;

// Title, items, centre row and column, colours, end scan keys, second
// footer, kept Portal.
inline constexpr PickListUse kConductorFunctions = {"Conductor Functions", menu_items::kConductor, 8, 20,
                                                    PullDownMenus,         end_scans::kF3,        "F3=Exit and Save",
                                                    true};
inline constexpr PickListUse kSelectTempo = {"Select Tempo", menu_items::kTempo, 12, 40, PullDownMenus,
                                             end_scans::kNone, {}, false};
inline constexpr PickListUse kSelectPitch = {"Select Pitch", menu_items::kPitch, 12, 40, PullDownMenus,
                                             end_scans::kNone, {}, false};
inline constexpr PickListUse kSelectVersion = {"Select Version", menu_items::kVersion, 12, 40, PullDownMenus,
                                               end_scans::kNone, {}, false};
inline constexpr PickListUse kWaitBetweenSongs = {"Wait Between Songs", menu_items::kNoteLengths, 12, 40,
                                                  PullDownMenus,        end_scans::kNone,         {}, false};

}  // namespace pick_lists

}  // namespace tarvik
