// The song editor's page as the user meets it around the fields: its
// colours after Tab and F4, the insert mode it opens in, what Alt 0 keeps,
// and a new song left empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colors/color_scheme.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

const std::string kTwoSongs = "Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n";

// The title row wears the field's colour from end to end whenever the title
// is being edited: at first, after a Tab there and back, after F4.
TEST(EditorPage, TheTitleRowKeepsTheFieldColourToItsEnds) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"at first", {}},
      {"after Tab and back", {keys::kTab, keys::kTab}},
      {"after F4 in the PLAY field", {keys::kTab, keys::kF4, keys::kTab}},
      {"after F4 in the title", {keys::kF4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine m;
    m.writeFile("SONGS.SNG", kTwoSongs);
    m.keys.key(keys::kF6);
    for (std::uint16_t word : c.keys) m.keys.key(word);
    m.keys.then([&] {
      const std::uint8_t field = m.program->colors().attribute(ColorArea::InputBoxes);
      for (int column : {0, 1, 2, 40, 77, 78, 79}) EXPECT_EQ(m.memory().attribute(0, column), field) << column;
    });
    m.keys.key(keys::kEsc);
    if (!c.keys.empty() && c.keys.front() == keys::kTab) m.keys.text("y");
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
}

}  // namespace
}  // namespace tarvik::test
