#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "platform/scope_guard.h"

namespace tarvik {

// The help pages' topic numbers, as the screens that push them know them.
namespace help_topic {
inline constexpr int kIndex = 0;
inline constexpr int kDelete = 50;
// Songs playing from the list: the page that tells of playing.
inline constexpr int kPlaying = 50;
inline constexpr int kMenuBar = 60;
inline constexpr int kConductor = 61;
inline constexpr int kFileCommands = 63;
inline constexpr int kFilePicker = 64;
inline constexpr int kImport = 65;
inline constexpr int kExport = 66;
inline constexpr int kColors = 67;
inline constexpr int kEditor = 70;
// A new song is written in the editor, so it opens the editor's page.
inline constexpr int kCreateSong = 70;
inline constexpr int kDebugger = 72;
// The song file prompt at start-up: the page on starting Tarvik.
inline constexpr int kStarting = 73;
}  // namespace help_topic

// The topic stack: each screen pushes its topic while it runs, and help
// opens at the one on top.
class HelpTopics {
 public:
  static constexpr std::size_t kCapacity = 10;

  // A full stack keeps what it has.
  void PushHelpTopic(int topic) {
    if (depth_ < kCapacity) topics_[depth_++] = topic;
  }
  void PopHelpTopic() {
    if (depth_ > 0) --depth_;
  }
  // The topic on top; the index when none is pushed.
  int current() const { return depth_ > 0 ? topics_[depth_ - 1] : help_topic::kIndex; }
  // The pushed topics, the first pushed first.
  std::span<const int> stack() const { return {topics_.data(), depth_}; }

 private:
  std::array<int, kCapacity> topics_{};
  std::size_t depth_ = 0;
};

// A help topic current for a scope.
using HelpTopicGuard = PairGuard<HelpTopics, &HelpTopics::PushHelpTopic, &HelpTopics::PopHelpTopic>;

}  // namespace tarvik
