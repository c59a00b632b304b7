#pragma once

#include <optional>
#include <string>

namespace tarvik::test {

// A fresh directory under the system's temporary directory, made current
// while it lives and removed with everything in it afterwards. While it
// lives the user's home is its "home" (not made until something writes
// there) and the XDG directory variables are unset, so no test ever reads
// or writes the settings of whoever runs it.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
  };

  std::string path_;
  std::string previous_;
  SavedVariable saved_[3] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_STATE_HOME", {}}};
};

}  // namespace tarvik::test
