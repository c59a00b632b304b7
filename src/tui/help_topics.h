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
// Creating a song opens help at the same page as deleting one.
inline constexpr int kCreateSong = 50;
inline constexpr int kMenuBar = 60;
inline constexpr int kConductor = 61;
inline constexpr int kImport = 65;
inline constexpr int kExport = 66;
inline constexpr int kColors = 67;
inline constexpr int kEditor = 70;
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
