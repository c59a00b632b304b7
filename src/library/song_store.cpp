/*
 * Builds the song library before everything else, because the file, import, command and recovery
 * members are all constructed with it.
 */
#include "library/song_store.h"

#include <utility>

namespace tarvik {

// The hook is moved only into file_commands, declared after commands, so commands is constructed
// before it is emptied.
SongStore::SongStore(Dialogs& dialogs, PickLists& pick_lists, DosServices& dos, FileSystem& files,
                     AllocationHook& allocation, HelpTopics& topics, PickFileNameHook pick_file_name)
    : library(dialogs, allocation, topics),
      song_files(library, dialogs, dos, files),
      importer(library, dialogs, dos, files),
      exporter(dialogs, pick_lists, dos, files),
      commands(library, dialogs, pick_lists, topics, importer, exporter, pick_file_name),
      file_commands(library, song_files, dialogs, std::move(pick_file_name)),
      recovery(library, dialogs, pick_lists, files) {}

}  // namespace tarvik
