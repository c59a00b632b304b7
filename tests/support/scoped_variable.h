#pragma once

#include <optional>
#include <string>

namespace tarvik::test {

// An environment variable set for as long as this lives, then given back
// as it was (set to its old value, or unset).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace tarvik::test
