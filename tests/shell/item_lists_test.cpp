#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "colors/colour_lists.h"
#include "library/exchange_lists.h"
#include "music/conductor_lists.h"
#include "tui/menu_catalogue.h"

namespace tarvik {
namespace {

// Every list begins its items with a capital or a digit, the hot letter a
// user types, and no two items of a list share one. The Menu Bar's lists
// are checked with the commands they run, the Hot Keys Menu with the Hot
// Keys, the formats with the export.
TEST(ItemLists, EveryItemHasAHotLetter) {
  const ItemList lists[] = {menu_items::kNoteLengths,     menu_items::kExportFileExists, menu_items::kSoundFileExists,
                            menu_items::kColourAreas,     menu_items::kTempo,            menu_items::kPitch,
                            menu_items::kVersion,         menu_items::kConductor,        menu_items::kExportRange,
                            menu_items::kImportPlacement, menu_items::kNoYes};
  for (ItemList list : lists) {
    std::string letters;
    for (std::string_view item : list) {
      ASSERT_FALSE(item.empty());
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(item[0])) || std::isdigit(static_cast<unsigned char>(item[0])))
          << item;
      EXPECT_EQ(letters.find(item[0]), std::string::npos) << item;
      letters += item[0];
    }
  }
}

}  // namespace
}  // namespace tarvik
