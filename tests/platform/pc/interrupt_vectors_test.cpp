#include "platform/pc/interrupt_vectors.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(InterruptVectors, CallReportsAnEmptyVector) {
  InterruptVectors vectors;
  EXPECT_FALSE(vectors.call(Vector::TimerTick));
  int calls = 0;
  vectors.set(Vector::TimerTick, [&calls] { ++calls; });
  EXPECT_TRUE(vectors.call(Vector::TimerTick));
  EXPECT_FALSE(vectors.call(Vector::CtrlBreak));
  EXPECT_EQ(calls, 1);
}

// Music that ends puts back, from inside its own tick handler, the handler it
// found: the running handler must outlive its replacement.
TEST(InterruptVectors, AHandlerThatReplacesItselfRunsToItsEnd) {
  InterruptVectors vectors;
  int previous_calls = 0;
  const InterruptHandler previous = [&previous_calls] { ++previous_calls; };
  // Too large to sit inside the std::function: its state is on the heap.
  const std::string own_state(200, 'x');
  std::string seen_after_replacing;
  vectors.set(Vector::TimerTick, [&vectors, &previous, &seen_after_replacing, own_state] {
    vectors.set(Vector::TimerTick, previous);
    seen_after_replacing = own_state;
  });
  EXPECT_TRUE(vectors.call(Vector::TimerTick));
  EXPECT_EQ(seen_after_replacing, own_state);
  EXPECT_TRUE(vectors.call(Vector::TimerTick));
  EXPECT_EQ(previous_calls, 1);
}

}  // namespace
}  // namespace tarvik
