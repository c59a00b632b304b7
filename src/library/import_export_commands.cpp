/*
 * Leads the user through import and export as a chain of lists and name questions, then hands the
 * work to the importer, the exporter or the render hook. Each step can end the command, and a
 * list's choice is remembered only once Enter has confirmed it. Text exports are gathered in an
 * ExportFile and then closed, while sound exports pass a started replacement file to the hook. The
 * command result tells the main screen whether to redraw: an import can change the songs shown, an
 * export only reads them.
 */
#include "library/import_export_commands.h"

#include <algorithm>
#include <array>
#include <vector>
#include <optional>
#include <utility>

#include "library/exchange_lists.h"
#include "library/export_formats.h"
#include "library/song_file.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "tui/keyboard_input.h"
#include "tui/menu_catalogue.h"
#include "tui/pick_list.h"

namespace tarvik {
namespace {

// The items of the export range, format and import placement lists.
constexpr int kRangeSelected = 0;
// Each of these numbers is a row's index in its list in exchange_lists.h, so a row moved there
// needs its number changed here.
constexpr int kRangeAll = 1;
constexpr int kRangeTitles = 2;
// The Select Track list fits the screen: files with more lines show those
// with the most notes, in the file's order.
constexpr std::size_t kMostShownLines = 16;
// This limits the name alone; the note count is added after it.
constexpr std::size_t kLongestLineName = 40;
// Row 1 is "Add imported songs to end"; the other row replaces the songs.
constexpr int kPlacementKeep = 1;

// The choices come one after another in the middle of the main screen, in
// the colours of the pull-downs they were chosen from.
constexpr PickListUse kExportRangeList = {"Export Songs",           menu_items::kExportRange, 12, 40,
                                          ColorArea::PullDownMenus, end_scans::kNone,         {}, false};
// This is the import's list. Its rows differ from the export's from the third on: row 2 is MIDI
// here but wave audio there, so an index must not pass from one list to the other, and each has
// its own remembered choice.
constexpr PickListUse kFormatList = {"Select Format",          kImportFormatItems, 12, 40,
                                     ColorArea::PullDownMenus, end_scans::kNone,  {}, false};
constexpr PickListUse kExportFormatList = {"Select Format",          kExportFormatItems, 12, 40,
                                           ColorArea::PullDownMenus, end_scans::kNone,  {}, false};
constexpr PickListUse kImportPlacementList = {
    "Import Songs", menu_items::kImportPlacement, 12, 40, ColorArea::PullDownMenus, end_scans::kNone, {}, false};

// A list of titles is no song file of either format.
constexpr std::string_view kTitlesExtension = ".TXT";

// Both help texts end in a comma because kWildcardHelp carries the sentence on.
constexpr std::string_view kImportHelp = "Enter name of file to import,";
constexpr std::string_view kExportHelp = "Enter name of file to export to,";
constexpr std::string_view kWildcardHelp = "end name with * to select from list.";
constexpr std::string_view kProgressText = "Exporting songs...";
// The title of the song being written stands in a box below the progress
// box.
constexpr int kProgressTitleRow = 15;
constexpr std::string_view kRenderFailure = "Error writing export file.  No songs exported.";

// The name rules of typed names: upper case, and the default extension
// when the file's own name has none.
std::string typedFileName(std::string_view typed, std::string_view extension) {
  std::string name(typed);
  for (char& c : name) c = ascii::upper(c);
  // The search starts at the file's own name, so a dot in a directory's name does not pass for an
  // extension. With ".DAT", "songs" becomes "SONGS.DAT" and "songs.txt" becomes "SONGS.TXT".
  if (name.find('.', fileNameStart(name)) == std::string::npos) name += extension;
  return name;
}

// Songs without text are left out, as writeSongs leaves them out, so the notices after a sound and
// a text export count alike.
std::size_t songsWithText(const SongList& songs) {
  std::size_t count = 0;
  for (const SongRecord* song = songs.head(); song != nullptr; song = song->next) count += song->text != nullptr ? 1 : 0;
  return count;
}

// The result of a list that was not chosen from: Esc cancels; a list that
// could not be shown did nothing.
CommandResult notChosen(int key) { return key == key::kEsc ? CommandResult::Cancelled : CommandResult::Nothing; }

}  // namespace

ImportExportCommands::ImportExportCommands(SongLibrary& library, Dialogs& dialogs, PickLists& pick_lists,
                                           HelpTopics& topics, SongImport& importer, SongExport& exporter,
                                           PickFileNameHook pick_file_name)
    : library_(library),
      dialogs_(dialogs),
      pick_lists_(pick_lists),
      topics_(topics),
      importer_(importer),
      exporter_(exporter),
      pick_file_name_(std::move(pick_file_name)) {}

void ImportExportCommands::setPickFileName(PickFileNameHook pick_file_name) {
  pick_file_name_ = std::move(pick_file_name);
}

// Until a hook is set, a sound export ends in an alert before a file is opened.
void ImportExportCommands::setRenderSongs(RenderSongsHook render_songs) { render_songs_ = std::move(render_songs); }

// Without a picker a name with "*" is refused, which sends askName round again.
bool ImportExportCommands::pickFileName(std::string& name, std::string_view extension) {
  if (pick_file_name_) return pick_file_name_(name, extension);
  return name.find('*') == std::string::npos;
}

// `chosen` is filled only when the answer is Use. `buffer` lives with the caller, so a name the
// picker did not settle is still there when the question comes again.
ImportExportCommands::NameAnswer ImportExportCommands::askName(std::string& buffer, std::string_view help_line,
                                                               std::string_view extension, ChosenName& chosen) {
  for (;;) {
    if (dialogs_.AskFileName(buffer, help_line, kWildcardHelp) != key::kEnter) return NameAnswer::Cancel;
    if (buffer.empty()) return NameAnswer::Empty;
    // This must be noted before the picker runs, since its choice replaces the text with the "*".
    const bool from_list = buffer.find('*') != std::string::npos;
    if (!pickFileName(buffer, extension)) continue;
    if (from_list) {
      // A name from the picker is that of a file as it stands, so it is neither raised to capitals
      // nor given an extension. Only its last part is kept as the given name.
      chosen.file = buffer;
      chosen.as_given = std::string(fileNameOf(buffer));
    } else {
      // A typed "tune" for a MIDI import gives the file "TUNE.MID", while `as_given` stays "tune".
      chosen.file = typedFileName(buffer, extension);
      chosen.as_given = buffer;
    }
    return NameAnswer::Use;
  }
}

CommandResult ImportExportCommands::ImportCommand() {
  // The guard lives until runImport returns, so it covers the dialogs opened on the way.
  const HelpTopicGuard topic(topics_, help_topic::kImport);
  return runImport();
}

CommandResult ImportExportCommands::runImport() {
  // The list works on a copy, so leaving it with Esc keeps the choice remembered from before.
  int format = format_choice_;
  if (const int key = pick_lists_.PickList(kFormatList, format); key != key::kEnter) return notChosen(key);
  format_choice_ = format;

  // Only ASCII imports ask about placement. The BASIC and MIDI branches return without looking at
  // this.
  bool keep_songs = true;
  if (format == kFormatAscii) {
    int placement = placement_choice_;
    const int key = pick_lists_.PickList(kImportPlacementList, placement);
    if (key != key::kEnter) return notChosen(key);
    placement_choice_ = placement;
    keep_songs = placement == kPlacementKeep;
  }

  // The list's row leads to a row of kExportFormats, and that to the extension: row 2 gives
  // kImportFormatRows[2], which is 4, and so ".MID".
  const std::string_view extension = kExportFormats[kImportFormatRows[static_cast<std::size_t>(format)]].extension;
  std::string buffer;
  ChosenName chosen;
  switch (askName(buffer, kImportHelp, extension, chosen)) {
    case NameAnswer::Cancel:
      return CommandResult::Cancelled;
    case NameAnswer::Empty:
      return CommandResult::Nothing;
    case NameAnswer::Use:
      break;
  }

  if (format == kImportFormatMidi) {
    // The importer calls back with the file's lines to have one chosen; chooseMidiLine answers
    // with a line's index, or -1 when the list was left.
    switch (importer_.ImportMidi(chosen.file, chosen.as_given,
                                 [this](const MidiLineList& lines) { return chooseMidiLine(lines); })) {
      case SongImport::MidiOutcome::Imported:
        return CommandResult::Redraw;
      case SongImport::MidiOutcome::Cancelled:
        return CommandResult::Cancelled;
      case SongImport::MidiOutcome::Failed:
        return CommandResult::Nothing;
    }
  }
  if (format == kFormatBasic) {
    const SongImport::ImportResult imported = importer_.ImportBasic(chosen.file, chosen.as_given);
    return imported == SongImport::ImportResult::Imported ? CommandResult::Redraw : CommandResult::Nothing;
  }
  // Replacing moves the songs aside even when the import then fails, and
  // the main screen must show that.
  const bool moves_songs = !keep_songs && !library_.songs().empty();
  // `moves_songs` is worked out before this call because the import itself changes the list it
  // looks at. A failed import thus redraws when it was to replace songs, and does nothing when
  // they were to be kept.
  const SongImport::ImportResult imported = importer_.ImportAscii(chosen.file, keep_songs);
  return imported == SongImport::ImportResult::Imported || moves_songs ? CommandResult::Redraw : CommandResult::Nothing;
}

// Returns an index into lines.lines, not a row of the list shown, or -1 when the list was left
// without Enter.
int ImportExportCommands::chooseMidiLine(const MidiLineList& lines) {
  std::vector<std::size_t> shown(lines.lines.size());
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = i;
  if (shown.size() > kMostShownLines) {
    // `shown` holds indexes into the file's lines. The stable sort keeps lines with equal notes in
    // file order, so the earlier one wins the last place. Of 20 lines, the 4 that come last here
    // are dropped.
    std::stable_sort(shown.begin(), shown.end(),
                     [&](std::size_t a, std::size_t b) { return lines.lines[a].notes > lines.lines[b].notes; });
    shown.resize(kMostShownLines);
    // Sorting the indexes themselves brings back the file's order.
    std::sort(shown.begin(), shown.end());
  }
  std::vector<std::string> texts;
  int choice = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const MidiLine& line = lines.lines[shown[i]];
    const int notes = line.notes;
    texts.push_back(line.name.substr(0, kLongestLineName) + " (" + std::to_string(notes) +
                    (notes == 1 ? " note)" : " notes)"));
    // The cursor starts on the default line. If that line was dropped for having too few notes, it
    // stays on the first row.
    if (static_cast<int>(shown[i]) == lines.default_line) choice = static_cast<int>(i);
  }
  // These views point into `texts`, so they are made only once it has stopped growing: a later
  // push_back could move the strings and leave the views dangling.
  const std::vector<std::string_view> items(texts.begin(), texts.end());
  const PickListUse use = {"Select Track", items, 12, 40, ColorArea::PullDownMenus, end_scans::kNone, {}, false};
  if (pick_lists_.PickList(use, choice) != key::kEnter) return -1;
  return static_cast<int>(shown[static_cast<std::size_t>(choice)]);
}

CommandResult ImportExportCommands::ExportCommand() {
  const HelpTopicGuard topic(topics_, help_topic::kExport);
  return runExport();
}

CommandResult ImportExportCommands::runExport() {
  // The list opens on the selected songs when there are some, otherwise on all songs. The user can
  // still move to the other rows, so the choice is checked against the lists below.
  int range = library_.selectedSongs().empty() ? kRangeAll : kRangeSelected;
  if (const int key = pick_lists_.PickList(kExportRangeList, range); key != key::kEnter) return notChosen(key);
  if (range == kRangeSelected && library_.selectedSongs().empty()) {
    dialogs_.AlertBox("No songs selected.");
    return CommandResult::Cancelled;
  }
  if (range != kRangeSelected && library_.songs().empty()) {
    dialogs_.AlertBox("No songs to export.");
    return CommandResult::Cancelled;
  }

  // A titles export skips the format list and keeps these values. Its format stays a valid row
  // without sound for the lookup further down, and the remembered export format is not touched.
  int format = kFormatAscii;
  std::string_view extension = kTitlesExtension;
  if (range != kRangeTitles) {
    format = export_format_choice_;
    if (const int key = pick_lists_.PickList(kExportFormatList, format); key != key::kEnter) return notChosen(key);
    export_format_choice_ = format;
    extension = kExportFormats[static_cast<std::size_t>(format)].extension;
  }

  // The name question opens with a name made from the current song file's and the chosen
  // extension.
  std::string buffer = ExportFileName(library_.currentFileName(), extension);
  ChosenName chosen;
  switch (askName(buffer, kExportHelp, extension, chosen)) {
    case NameAnswer::Cancel:
      return CommandResult::Cancelled;
    case NameAnswer::Empty:
      return CommandResult::Nothing;
    case NameAnswer::Use:
      break;
  }

  const std::optional<SoundFormat> sound = kExportFormats[static_cast<std::size_t>(format)].sound;
  // From here sound formats go their own way: exportSound reports its own outcome, so the command
  // has nothing to add.
  if (range != kRangeTitles && sound) {
    exportSound(chosen.file, range == kRangeSelected, *sound);
    return CommandResult::Nothing;
  }
  std::optional<ExportFile> file = exporter_.OpenExportFile(chosen.file);
  if (!file) return CommandResult::Nothing;
  const int progress = dialogs_.ShowMessage(kProgressText, ColorArea::DisplayOfSongs);
  // This only adds to the text held in `file`. Success is told after CloseExportFile has returned
  // true, not when the songs are gathered.
  const std::size_t written = writeSongs(*file, range, format);
  if (progress >= 0) dialogs_.CloseMessage(progress);
  if (exporter_.CloseExportFile(*file)) {
    dialogs_.TellDone(WrittenNotice(written, range == kRangeTitles ? "title" : "song", "exported to", chosen.file));
  }
  return CommandResult::Nothing;
}

// Sets up the file and the progress boxes, then leaves the rendering to the hook. The hook is
// checked first, so without one no file is opened.
void ImportExportCommands::exportSound(const std::string& name, bool selected_only, SoundFormat format) {
  if (!render_songs_) {
    dialogs_.AlertBox(kRenderFailure);
    return;
  }
  std::optional<ExportFile> file = exporter_.OpenSoundFile(name);
  if (!file) return;
  std::unique_ptr<FileReplacement> target = exporter_.StartSoundFile(*file);
  if (target == nullptr) return;
  const int progress = dialogs_.ShowMessage(kProgressText, ColorArea::DisplayOfSongs);
  int title_box = -1;
  SoundRenderRequest request;
  request.format = format;
  request.selected_only = selected_only;
  // The replacement file now belongs to the request, and `target` is empty from here on.
  request.file = std::move(target);
  // Each title takes the place of the one before, and an empty title only removes the box. The
  // function refers to locals here, so the hook must not keep it for use after exportSound
  // returns.
  request.progress = [&](std::string_view title) {
    if (title_box >= 0) dialogs_.CloseMessage(title_box);
    title_box = title.empty() ? -1 : dialogs_.ShowMessage(title, ColorArea::DisplayOfSongs, kProgressTitleRow, 40);
  };
  SoundRenderResult rendered = render_songs_(request);
  // The last title may still be showing when the hook returns. The boxes are closed before the
  // outcome is looked at, so they go on every outcome, the later one first.
  if (title_box >= 0) dialogs_.CloseMessage(title_box);
  if (progress >= 0) dialogs_.CloseMessage(progress);
  switch (rendered.outcome) {
    case SoundRenderResult::Outcome::Cancelled:
      // Nothing was put on the disk: the old file stays, no new one comes.
      return;
    case SoundRenderResult::Outcome::Failed:
      // A failure that carries a file error is reported through the exporter; one without gets the
      // general alert.
      if (rendered.error) {
        exporter_.SoundFileFailed(rendered.error);
      } else {
        dialogs_.AlertBox(kRenderFailure);
      }
      return;
    case SoundRenderResult::Outcome::Done:
      // Streamed into place as it was rendered.
      break;
  }
  // The number comes from counting the list again, as the result is not asked for one.
  dialogs_.TellDone(WrittenNotice(songsWithText(selected_only ? library_.selectedSongs() : library_.songs()), "song",
                                  "exported to", name));
}

std::size_t ImportExportCommands::writeSongs(ExportFile& file, int range, int format) {
  // A titles export takes all songs, even when some are selected.
  const SongList& songs = range == kRangeSelected ? library_.selectedSongs() : library_.songs();
  // One BasicExport serves the whole loop and is started from what the file keeps; a new one for
  // each song would start from there again.
  BasicExport basic(file.kept());
  std::string& out = file.text();
  std::size_t written = 0;
  for (const SongRecord* song = songs.head(); song != nullptr; song = song->next) {
    // Skipped before the count goes up, so the number returned is that of the songs or titles
    // added to the text.
    if (song->text == nullptr) continue;
    ++written;
    const SongText& text = *song->text;
    if (range == kRangeTitles) {
      AppendTitleLine(out, text.title());
    } else if (format == kFormatBasic) {
      basic.AppendSong(out, text.title(), text.play());
    } else {
      AppendAsciiSong(out, text.title(), text.play());
    }
  }
  return written;
}

}  // namespace tarvik
