#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace tarvik {

// Asked before every allocation whose failure the program handles (song
// records, text blocks, selection entries), so a test can make "memory
// exhausted" happen at the allocation it chooses. The program owns one and
// hands it to the subsystems that allocate.
class AllocationHook {
 public:
  // Whether the next allocation may go ahead; counts it either way.
  bool mayAllocate() {
    ++asked_;
    if (fail_at_ == 0 || asked_ < fail_at_) return true;
    if (asked_ == fail_at_) return false;
    return !keep_failing_;
  }

  // The n-th allocation from now (1 = the next one) fails; with
  // `and_after` every later one fails too, as when memory has run out.
  void failAllocation(std::uint64_t n, bool and_after = false) {
    fail_at_ = n == 0 ? 0 : asked_ + n;
    keep_failing_ = and_after;
  }
  void allowAll() {
    fail_at_ = 0;
    keep_failing_ = false;
  }
  std::uint64_t allocationsAsked() const { return asked_; }

 private:
  std::uint64_t asked_ = 0;
  std::uint64_t fail_at_ = 0;  // 0: nothing fails
  bool keep_failing_ = false;
};

// A T from the heap, or none when the hook refuses or the heap is empty.
template <class T, class... Args>
std::unique_ptr<T> allocateWith(AllocationHook& hook, Args&&... args) {
  if (!hook.mayAllocate()) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

}  // namespace tarvik
