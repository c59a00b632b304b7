/*
 * Gives the library tests a scratch directory to work in, file helpers that keep bytes exactly as
 * written, and checks on the linked song lists. TempDirectory moves the whole process into its
 * directory, so plain relative names land there, and two of them alive at once must be nested. The
 * list helpers walk from head() along next and only read; expectConsistent compares songs, deleted
 * songs and the selection with one another.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "library/song_library.h"

namespace tarvik {

// A fresh directory that the test works in; the previous current directory
// comes back and the directory goes away at the end.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/tarvik-library-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = made != nullptr ? made : "/tmp";
    char cwd[PATH_MAX];
    previous_ = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    EXPECT_EQ(::chdir(path_.c_str()), 0);
  }
  ~TempDirectory() {
    // The process steps out before the directory under it is removed.
    [[maybe_unused]] const int back = ::chdir(previous_.c_str());
    std::error_code ignored;
    // Read-only directories a test left behind must be opened up first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      // The iterator enters a directory only when it advances, so the access added here comes in
      // time for the directory's contents.
      if (entry.is_directory(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    // The iterator yields only what lies below path_, so path_ itself needs its own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// A failed ASSERT leaves only this helper; the calling test runs on.
inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as an empty string, just like an empty one.
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::set<std::string> directoryNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

inline bool runningAsRoot() { return ::geteuid() == 0; }

inline std::vector<std::string> titlesOf(const SongList& list) {
  std::vector<std::string> titles;
  for (const SongRecord* song = list.head(); song != nullptr; song = song->next) {
    titles.emplace_back(song->text != nullptr ? song->text->title() : "<none>");
  }
  return titles;
}

inline std::vector<int> numbersOf(const SongList& list) {
  std::vector<int> numbers;
  for (const SongRecord* song = list.head(); song != nullptr; song = song->next) numbers.push_back(song->number);
  return numbers;
}

// The library's invariants, with the links checked both ways.
inline void expectConsistent(const SongLibrary& library) {
  // One set serves both lists, so a text shared by a live and a deleted song is caught too.
  std::set<const SongText*> texts;
  for (const SongList* list : {&library.songs(), &library.deletedSongs()}) {
    const SongRecord* previous = nullptr;
    for (const SongRecord* song = list->head(); song != nullptr; song = song->next) {
      EXPECT_EQ(song->prev, previous);
      ASSERT_NE(song->text, nullptr);
      EXPECT_TRUE(song->ownsText()) << "a song owns its text";
      EXPECT_TRUE(texts.insert(song->text).second) << "a text owned twice";
      previous = song;
    }
  }
  // Numbers run from 0 in list order; deleted songs are not held to this.
  int position = 0;
  for (const SongRecord* song = library.songs().head(); song != nullptr; song = song->next) {
    EXPECT_EQ(song->number, position++);
    // Three things must agree: a nonzero selected, a colour modifier of 8 and an entry for the
    // same text in the selection.
    const bool has_entry = library.selectedSongs().findText(song->text) != nullptr;
    EXPECT_EQ(song->selected != 0, has_entry) << song->text->title();
    EXPECT_EQ(song->colour_modifier, has_entry ? 8 : 0) << song->text->title();
  }
  // Entries count from 0 on their own, whatever the numbers of their songs.
  const SongRecord* previous = nullptr;
  position = 0;
  for (const SongRecord* entry = library.selectedSongs().head(); entry != nullptr; entry = entry->next) {
    EXPECT_EQ(entry->prev, previous);
    EXPECT_FALSE(entry->ownsText()) << "an entry never owns its text";
    EXPECT_EQ(entry->number, position++);
    EXPECT_NE(library.songs().findText(entry->text), nullptr) << "an entry without its song";
    previous = entry;
  }
}

}  // namespace tarvik
