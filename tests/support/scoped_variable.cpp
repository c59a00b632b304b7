/*
 * Saves, sets and restores one environment variable, keeping an empty old value apart from none.
 */
#include "support/scoped_variable.h"

#include <cstdlib>

namespace tarvik::test {

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  // Copied at once, because setenv may invalidate the pointer getenv returned.
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

}  // namespace tarvik::test
