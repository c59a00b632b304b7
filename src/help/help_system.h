#pragma once

#include <string_view>
#include <vector>

#include "help/help_pages.h"
#include "tui/portal.h"

namespace tarvik {

class AreaAttributes;
class HelpTopics;
struct TextScreen;

// Help over the packed pages: the page viewer, the Main and Additional
// Help Menus and the help index. Every Portal it opens is closed again, so
// the screen under help comes back as it was.
class HelpSystem {
 public:
  HelpSystem(TextScreen& tui, const AreaAttributes& colors, HelpTopics& topics, const HelpPages& pages);
  HelpSystem(const HelpSystem&) = delete;
  HelpSystem& operator=(const HelpSystem&) = delete;

  // Set while help owns the keyboard: F1 and Alt-H are then help's own.
  bool helpActive() const { return help_active_; }

  // The help menus, opening at the current topic's page.
  void MainHelpMenu();
  // The help index with its topic letters.
  void HelpIndex();
  // The Help pull-down's "Main Help Menu" and the Hot Keys Menu's help:
  // the menus from the top.
  void MainHelpMenuFromTop();

  // One page between the rows, paged with Down and Up. Returns Esc, '1'
  // (F1, only when offered) or '2' (F2).
  int HelpPageViewer(int topic, int first_row, int last_row, bool offer_f1);
  // A page's lines from the cursor row down, without paging.
  void ShowHelpPageLines(int topic, bool bright_first_row);

  const HelpPages& pages() const { return pages_; }

 private:
  struct TopicList {
    std::vector<int> topics;
    std::vector<std::string_view> titles;
  };
  // The topics from..to (inclusive, stepping by `step`) that have pages.
  TopicList topicsWithPages(int from, int to, int step) const;
  // Draws page lines from `line` on rows first_row.. until the page ends
  // or last_row is written; returns the offset of the next line.
  std::size_t drawLines(std::size_t line, int column, int first_row, int last_row);
  void showFunctionKeys(bool offer_f1, std::string_view tail);
  // The additional help menu of `main_topic`: the topic chosen, 0 for F2,
  // -1 to end help; `main_topic` when it has no additional pages.
  int AdditionalHelpMenu(int main_topic, int& position);
  std::uint8_t helpAttribute() const;

  TextScreen& tui_;
  const AreaAttributes& colors_;
  HelpTopics& topics_;
  const HelpPages& pages_;
  bool help_active_ = false;
};

}  // namespace tarvik
