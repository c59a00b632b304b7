#pragma once

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "colors/color_selection.h"
#include "colors/main_screen_redraw.h"
#include "support/screen_dump.h"
#include "tui/help_topics.h"
#include "tui/widget_rig.h"

namespace tarvik::colors_test {

// Stands in for the main screen: the Menu Bar, the song area, the Function
// Bar and the Status Line in the colours in use, and which colours each
// redraw saw.
class FakeMainScreen final : public MainScreenRedraw {
 public:
  explicit FakeMainScreen(tui_test::WidgetRig& rig) : rig_(rig) {}

  void RedrawMainScreen() override {
    seen.push_back(rig_.colors.colours());
    rig_.drawBackground();
    ScreenDriver& screen = rig_.screen;
    rig_.text.clearRow(0, rig_.colors.attribute(ColorArea::MenuBar));
    screen.gotoCell(0, 2);
    screen.putText("Selections   File   Exit   Help");
    for (int row : {22, 23}) rig_.text.clearRow(row, rig_.colors.attribute(ColorArea::FunctionBar));
    screen.gotoCell(22, 1);
    screen.putText("F1=Help  F3=Select  F5=Play");
    screen.gotoCell(0, 0);
  }

  // The colours of each redraw, in order.
  std::vector<ColorSet> seen;

 private:
  tui_test::WidgetRig& rig_;
};

// The colour selection on the in-memory screen, over the fake main screen.
struct ColorsRig : tui_test::WidgetRig {
  explicit ColorsRig(tui_test::RigOptions options = {}) : WidgetRig(prepared(options)) { main_screen.RedrawMainScreen(); }

  static tui_test::RigOptions prepared(tui_test::RigOptions options) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return options;
  }

  // The colour list's marked entry as the user sees it: its row, and its
  // text between the marks.
  struct Marked {
    int row = -1;
    std::string text;
  };
  Marked markedEntry() const {
    for (int row = 0; row < 25; ++row) {
      const std::string line = rowText(row);
      // Only the colour list marks with "<"; a kept pick list beside it
      // may show a ">" of its own further left.
      const std::size_t close = line.rfind('<');
      const std::size_t open = close == std::string::npos ? std::string::npos : line.rfind('>', close);
      if (open == std::string::npos) continue;
      std::string between = line.substr(open + 1, close - open - 1);
      between.erase(between.find_last_not_of(' ') + 1);
      return {row, between};
    }
    return {};
  }

  FakeMainScreen main_screen{*this};
  HelpTopics topics;
  ColorSelection selection{tui, colors, topics, main_screen};
};

// The colour list centred on row 12 with a title: its first list row.
inline constexpr int kFirstListRow = 9;

}  // namespace tarvik::colors_test
