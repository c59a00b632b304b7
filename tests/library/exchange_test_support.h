#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "library/file_system.h"
#include "library/song_export.h"
#include "library/song_import.h"
#include "library/song_library.h"
#include "library_test_support.h"
#include "tui/widget_rig.h"

namespace tarvik {

// The real file system, with a write failure a test can inject.
class ExchangeFileSystem final : public PosixFileSystem {
 public:
  int replaceFile(const std::string& path, std::string_view bytes) override {
    ++replaced;
    if (replace_error != 0) return replace_error;
    return PosixFileSystem::replaceFile(path, bytes);
  }
  int replace_error = 0;
  int replaced = 0;
};

// A library in a fresh directory, with the scripted dialogs, and the real
// pick lists on the in-memory screen, driven by scripted keys.
struct ExchangeRig {
  ExchangeRig() { library.setScreen(&screen); }

  void addSong(const std::string& title, const std::string& play) {
    library.songs().append(library.NewSong(title, play));
  }
  // Selects the song with this number, as F3 does.
  void select(int number) {
    SongRecord* song = library.songs().findNumber(number);
    ASSERT_NE(song, nullptr);
    song->selected = 1;
    song->colour_modifier = SongLibrary::kSelectedColourModifier;
    library.UpdateSelection(*song, false);
  }
  std::vector<std::string> plays() const {
    std::vector<std::string> found;
    for (const SongRecord* song = library.songs().head(); song != nullptr; song = song->next) {
      found.emplace_back(song->text->play());
    }
    return found;
  }

  TempDirectory dir;
  tui_test::WidgetRig widgets;
  FakeDialogs dialogs;
  AllocationHook allocation;
  SongLibrary library{dialogs, allocation};
  FakeLibraryScreen screen{library};
  DosServices dos;
  ExchangeFileSystem files;
  SongExport exporter{dialogs, widgets.pick_lists, dos, files};
  SongImport importer{library, dialogs, dos, files};
};

}  // namespace tarvik
