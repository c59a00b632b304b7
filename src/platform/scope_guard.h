#pragma once

#include <utility>

namespace tarvik {

// Runs `undo` when the scope is left, by return or by exception: the second
// half of a pair of calls that a thrown ProgramExit must not skip.
template <class Undo>
class ScopeGuard {
 public:
  explicit ScopeGuard(Undo undo) : undo_(std::move(undo)) {}
  ~ScopeGuard() { undo_(); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  Undo undo_;
};

// A pair of member calls around a scope: `Begin` now (with the arguments
// given), `End` however the scope is left.
template <class Owner, auto Begin, auto End>
class PairGuard {
 public:
  template <class... Args>
  explicit PairGuard(Owner& owner, Args&&... args) : owner_(owner) {
    (owner_.*Begin)(std::forward<Args>(args)...);
  }
  ~PairGuard() { (owner_.*End)(); }
  PairGuard(const PairGuard&) = delete;
  PairGuard& operator=(const PairGuard&) = delete;

 private:
  Owner& owner_;
};

}  // namespace tarvik
