#pragma once

#include "library/file_commands.h"
#include "library/import_export_commands.h"
#include "library/song_export.h"
#include "library/song_file.h"
#include "library/song_import.h"
#include "library/song_library.h"
#include "library/song_recovery.h"
#include "platform/allocation_hook.h"
#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"
#include "tui/pick_list.h"

namespace tarvik {

// The songs in memory and everything that moves them to and from files,
// asking through `dialogs`. The members are declared in start-up order.
struct SongStore {
  SongStore(Dialogs& dialogs, PickLists& pick_lists, DosServices& dos, FileSystem& files, AllocationHook& allocation,
            HelpTopics& topics, PickFileNameHook pick_file_name = {});
  SongStore(const SongStore&) = delete;
  SongStore& operator=(const SongStore&) = delete;

  SongLibrary library;
  SongFiles song_files;
  SongImport importer;
  SongExport exporter;
  ImportExportCommands commands;
  FileCommands file_commands;
  SongRecovery recovery;
};

}  // namespace tarvik
