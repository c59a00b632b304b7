#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "library/song_export.h"
#include "library/song_import.h"
#include "library/song_library.h"
#include "library/song_store.h"
#include "library_test_support.h"
#include "platform/file_system.h"
#include "tui/widget_rig.h"

namespace tarvik {

// The real file system, with a write failure a test can inject.
class ExchangeFileSystem final : public PosixFileSystem {
 public:
  FileError replaceFile(const std::string& path, std::string_view bytes) override {
    ++replaced;
    if (replace_error != 0) return {FileError::Operation::Write, path, replace_error};
    return PosixFileSystem::replaceFile(path, bytes);
  }
  int replace_error = 0;
  int replaced = 0;
};

// A library in a fresh directory, with the scripted dialogs, and the real
// pick lists on the in-memory screen, driven by scripted keys.
struct ExchangeRig {
  ExchangeRig() {
    library.setScreen(&screen);
    dialogs.topics = &topics;
  }

  void addSong(const std::string& title, const std::string& play) {
    library.songs().append(library.NewSong(title, play));
  }
  // Selects the song with this number, as F3 does.
  void select(int number) {
    SongRecord* song = library.songs().findNumber(number);
    ASSERT_NE(song, nullptr);
    library.Select(*song, SelectedWindow::Keep);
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
  HelpTopics topics;
  // Its own allocation hook, so that a failure a test sets up is met by
  // the songs, not by the screen's Portals.
  AllocationHook allocation;
  DosServices dos;
  ExchangeFileSystem files;
  // The program's song store, on the scripted dialogs and the faulty files.
  SongStore store{dialogs, widgets.pick_lists, dos, files, allocation, topics};
  SongLibrary& library = store.library;
  SongImport& importer = store.importer;
  SongExport& exporter = store.exporter;
  ImportExportCommands& commands = store.commands;
  FakeLibraryScreen screen{library};
};

}  // namespace tarvik
