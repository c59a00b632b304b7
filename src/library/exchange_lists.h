#pragma once

#include <array>
#include <string_view>

#include "tui/menu_catalogue.h"

namespace tarvik {

// The lists of import and export besides the formats (export_formats.h).
namespace menu_items {
inline constexpr std::array<std::string_view, 3> kExportRange = {"Selected songs only", "All songs", "Titles only"};
inline constexpr std::array<std::string_view, 2> kImportPlacement = {"Delete all songs before import",
                                                                      "Add imported songs to end"};
inline constexpr std::array<std::string_view, 3> kExportFileExists = {"Overwrite file", "Append to file",
                                                                       "Cancel Export"};
// A sound file is made whole each time: there is nothing to append to.
inline constexpr std::array<std::string_view, 2> kSoundFileExists = {"Overwrite file", "Cancel Export"};
}  // namespace menu_items

namespace pick_lists {
inline constexpr PickListUse kExportFileExists = {"File exists.",        menu_items::kExportFileExists, 8, 20,
                                                  ColorArea::AlertBoxes, end_scans::kNone,              {}, false};
inline constexpr PickListUse kSoundFileExists = {"File exists.",        menu_items::kSoundFileExists, 8, 20,
                                                 ColorArea::AlertBoxes, end_scans::kNone,             {}, false};
}  // namespace pick_lists

}  // namespace tarvik
