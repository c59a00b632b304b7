/*
 * Gives a test a directory of its own and puts the process back afterwards. The constructor makes
 * the directory current and points the home there; the destructor goes back, restores the
 * variables and then deletes the tree. The current directory and the environment belong to the
 * whole process, so objects whose lives overlap must end in the reverse order of their creation.
 */
#include "support/temp_directory.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::test {

TempDirectory::TempDirectory() {
  char previous[PATH_MAX];
  if (::getcwd(previous, sizeof previous) != nullptr) previous_ = previous;
  // mkdtemp writes the chosen name over the X's in place, so path_ is copied from the pattern only
  // after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
  for (SavedVariable& variable : saved_) {
    // The text is copied before unsetenv. A variable that was not set stays nullopt, so the
    // destructor unsets it again instead of leaving it empty.
    if (const char* value = std::getenv(variable.name)) variable.value = value;
    ::unsetenv(variable.name);
  }
  ::setenv("HOME", (path_ + "/home").c_str(), 1);
}

TempDirectory::~TempDirectory() {
  if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) {
    // Nothing sensible to do in a destructor; the directory is removed anyway.
  }
  for (const SavedVariable& variable : saved_) {
    if (variable.value) {
      ::setenv(variable.name, variable.value->c_str(), 1);
    } else {
      ::unsetenv(variable.name);
    }
  }
  std::error_code ignored;
  // Files made read-only by a test must not keep their directory alive.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // The walk does not yield path_ itself, and deleting entries needs write permission on the
  // directory that holds them.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDirectory::read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDirectory::exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

}  // namespace tarvik::test
