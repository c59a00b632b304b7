/*
 * Checks the stack of help topics: the top one is current, and an empty stack falls back to the
 * index. Pushing onto a full stack and popping an empty one must change nothing. The guard ties
 * one push to one scope, so the stack stays balanced when an exception leaves it.
 */
#include "tui/help_topics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tarvik {
namespace {

std::vector<int> stackOf(const HelpTopics& topics) { return {topics.stack().begin(), topics.stack().end()}; }

TEST(HelpTopics, TheTopPushedTopicIsCurrentAndTheIndexWhenNoneIs) {
  HelpTopics topics;
  EXPECT_EQ(topics.current(), help_topic::kIndex);
  topics.PushHelpTopic(help_topic::kMenuBar);
  topics.PushHelpTopic(help_topic::kImport);
  EXPECT_EQ(topics.current(), help_topic::kImport);
  topics.PopHelpTopic();
  EXPECT_EQ(topics.current(), help_topic::kMenuBar);
  topics.PopHelpTopic();
  topics.PopHelpTopic();  // an empty stack stays empty
  EXPECT_TRUE(topics.stack().empty());
  EXPECT_EQ(topics.current(), help_topic::kIndex);
}

TEST(HelpTopics, AFullStackKeepsWhatItHas) {
  HelpTopics topics;
  // Each topic equals its position, so the last kept one is kCapacity - 1; seeing 99 would mean
  // that the extra push replaced it.
  for (std::size_t i = 0; i < HelpTopics::kCapacity; ++i) topics.PushHelpTopic(static_cast<int>(i));
  topics.PushHelpTopic(99);
  EXPECT_EQ(topics.stack().size(), HelpTopics::kCapacity);
  EXPECT_EQ(topics.current(), static_cast<int>(HelpTopics::kCapacity) - 1);
}

TEST(HelpTopics, TheGuardPopsItsTopicHoweverTheScopeIsLeft) {
  HelpTopics topics;
  const HelpTopicGuard outer(topics, help_topic::kMenuBar);
  try {
    // Unwinding destroys this guard before the handler runs, while outer lives on, so only its
    // topic is left afterwards.
    const HelpTopicGuard inner(topics, help_topic::kExport);
    EXPECT_EQ(stackOf(topics), (std::vector<int>{help_topic::kMenuBar, help_topic::kExport}));
    throw std::runtime_error("left by an exception");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(stackOf(topics), (std::vector<int>{help_topic::kMenuBar}));
}

}  // namespace
}  // namespace tarvik
