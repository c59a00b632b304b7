#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "library/song_export.h"
#include "library/song_import.h"
#include "library/song_library.h"
#include "tui/command_result.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"

namespace tarvik {

class PickLists;

// The wildcard pick of the file-name prompt: a name without "*" is used as
// typed; a name with "*" goes to the file picker, whose choice replaces it.
// True when `name` holds a name to use.
using PickFileNameHook = std::function<bool(std::string& name, std::string_view default_extension)>;

// The File pull-down's "Import" and "Export".
//
// Import: the format ("Ascii", "Basic" or "MIDI file", ".MID"), for Ascii whether the songs in
// memory go to the deleted list first, then the file name (".DAT" or
// ".BAS" when typed without an extension). A MIDI file with several lines
// of music asks which one ("Select Track").
//
// Export: which songs ("Selected songs only" in the order they were
// selected, "All songs" in list order, or "Titles only", a plain list of
// every title, one a line, ".TXT"), the format for songs, then the file
// name, offered as the current song file's name with the format's
// extension. The sound formats ("Wave audio", "FLAC audio", "MIDI file")
// play the songs into the file as F4 or F5 would play them.
//
// Typed names are upper-cased and found without regard to case; a name
// chosen from the file list is used as the directory holds it.
class ImportExportCommands {
 public:
  ImportExportCommands(SongLibrary& library, Dialogs& dialogs, PickLists& pick_lists, HelpTopics& topics,
                       SongImport& importer, SongExport& exporter, PickFileNameHook pick_file_name = {});

  void setPickFileName(PickFileNameHook pick_file_name);
  // What plays the songs into a sound file; without it the sound formats
  // fail.
  void setRenderSongs(RenderSongsHook render_songs);

  // Redraw when the song list changed, Nothing when nothing was done,
  // Cancelled after Esc.
  CommandResult ImportCommand();
  // Nothing when done or nothing was done (an export changes nothing on the
  // main screen), Cancelled after Esc or when there was nothing to export.
  CommandResult ExportCommand();

 private:
  enum class NameAnswer { Use, Empty, Cancel };
  struct ChosenName {
    // The name to open.
    std::string file;
    // The name as the user gave it (the BASIC import's title).
    std::string as_given;
  };

  CommandResult runImport();
  CommandResult runExport();
  // The file-name prompt, until a name to use, an empty answer or Esc.
  NameAnswer askName(std::string& buffer, std::string_view help_line, std::string_view extension, ChosenName& chosen);
  bool pickFileName(std::string& name, std::string_view extension);
  // The songs written.
  std::size_t writeSongs(ExportFile& file, int range, int format);
  // "Select Track": the index of the line chosen, -1 after Esc.
  int chooseMidiLine(const MidiLineList& lines);
  void exportSound(const std::string& name, bool selected_only, SoundFormat format);

  SongLibrary& library_;
  Dialogs& dialogs_;
  PickLists& pick_lists_;
  HelpTopics& topics_;
  SongImport& importer_;
  SongExport& exporter_;
  PickFileNameHook pick_file_name_;
  RenderSongsHook render_songs_;

  // The last choices, offered again next time.
  int format_choice_ = 0;
  int export_format_choice_ = 0;
  // Adding is the safer default.
  int placement_choice_ = 1;
};

}  // namespace tarvik
