#include "shell/tarvik.h"

#include <optional>
#include <utility>

#include "library/song_file_format.h"
#include "music/midi_song_import.h"
#include "music/song_render.h"
#include "platform/cp437.h"
#include "shell/batch_modes.h"
#include "shell/program_exit.h"

namespace tarvik {
namespace {

constexpr std::uint8_t kByeAttribute = 0x70;

}  // namespace

// Members are built in the order of their declaration, whatever the order here, and many keep
// references to earlier ones. Moving a declaration in the class can therefore hand out a member
// that is not built yet.
Tarvik::Tarvik(Host& host)
    : host_(host),
      pc_(host.clock, host.display, host.keys, host.audio, host.ticks_at_start),
      colors_(pc_.dos, pc_.files),
      tui_(pc_, colors_),
      main_screen_(tui_.screen, tui_.text, tui_.portals, tui_.input, colors_),
      help_(tui_, colors_, help_topics_, help_pages_),
      songs_(tui_.dialogs, tui_.pick_lists, pc_.dos, pc_.files, pc_.allocation, help_topics_,
             [this](std::string& name, std::string_view extension) { return PickFileName(name, extension); }),
      music_(pc_, tui_, colors_, songs_.library, help_topics_),
      qualifiers_(tui_.text, music_.tone, music_.conductor, pc_.dos),
      main_loop_(tui_, colors_, main_screen_, songs_, music_.player, music_.conductor_menu, help_topics_, help_, *this),
      hot_keys_(tui_, music_, host.display, help_topics_, help_, *this, [this] { BreakHandler(); }) {
  // The hooks capture this and reach into several subsystems, so they are set once all of them
  // exist.
  installHooks();
}

// After a ProgramExit, run has already stopped the tick, so stop must bear a second call.
Tarvik::~Tarvik() {
  // The tick thread may call into the music engine until it stops.
  pc_.tick.stop();
}

void Tarvik::installHooks() {
  tui_.hooks.keyWait = [this] { showAudioNotice(); };
  tui_.hooks.breakHandler = [this] { BreakHandler(); };
  tui_.hooks.conductorStatusText = [this] {
    if (conductor_text_on_) music_.conductor_menu.ConductorStatusText();
  };
  tui_.hooks.hotKey = [this](int character, int scan) { return hot_keys_.HotKeyDispatch(character, scan); };
  tui_.hooks.isHotKey = [this](int character, int scan) { return hot_keys_.IsHotKey(character, scan); };
  // A long import hears Esc (it stops, nothing imported) and Ctrl-C (the
  // program ends the Ctrl-Break way) as it goes; other keys wait.
  songs_.importer.setStopCheck([this] {
    KeyboardInput& input = tui_.input;
    if (!input.keyAvailable()) return false;
    const KeyRead waiting = input.peekKey();
    if (waiting.pasted) return false;
    if (waiting.character == 0 && waiting.scan == 0) BreakHandler();
    if (waiting.character != key::kEsc) return false;
    input.readKeyNoWait();
    return true;
  });
  InstallMidiImport(songs_.importer);
  // A typed character with no code page 437 form is refused as any key is.
  pc_.keyboard.setRefusalHandler([this] { tui_.hooks.Beep(); });
  songs_.commands.setRenderSongs([this](SoundRenderRequest& request) {
    SongRender render(songs_.library, music_.conductor, colors_, pc_.keyboard, pc_.clock);
    return render.Render(request);
  });
}

void Tarvik::showAudioNotice() {
  // Only once the main screen and its Status Line are up.
  if (!conductor_text_on_) return;
  const std::string notice = host_.audio.takeNotice();
  if (notice.empty()) return;
  tui_.input.showStatusNotice(notice, KeyboardInput::kStatusNoticeTicks);
}

// Only ProgramExit is caught here; other exceptions pass to the caller. The throwing ways out must
// therefore be reached from inside this try block.
int Tarvik::run(const CommandLine& command_line) {
  try {
    startUp(command_line);
    main_loop_.run();
  } catch (const ProgramExit& exit) {
    // Background music writes the speaker from the tick thread: the tick
    // stops before the sound is finished.
    pc_.tick.stop();
    // Also reached when start-up failed before the sound device was started.
    host_.audio.finish(host_.clock.now());
    return exit.code;
  }
  return 0;
}

void Tarvik::checkEnvironment() {
  if (tui_.checkEnvironment(startup_directory_) == 0) return;
  // A window that is large enough failed on its directory, whose message
  // the check wrote; otherwise the window's real size is the reason.
  std::string failure = tui_.startupFailure();
  const int columns = host_.display.columns();
  const int rows = host_.display.rows();
  if (failure.empty() || columns < ScreenDriver::kColumns || rows < ScreenDriver::kRows) {
    failure = "Tarvik needs a window of 80 x 25 or more; this one is " + std::to_string(columns) + " x " +
              std::to_string(rows) + ".";
    tui_.text.putFormatted(failure);
  }
  // The terminal was never taken over: the words go to the user's shell.
  farewell_text_ = failure + "\n";
  throw ProgramExit{1};
}

void Tarvik::startUp(const CommandLine& command_line) {
  checkEnvironment();
  pc_.vectors.set(Vector::CtrlBreak, [this] { BreakHandler(); });
  pc_.startUp();
  music_.startUp();
  music_.player.seedRandom(tui_.input.biosTicks());
  memory_mapped_try_ = true;
  qualifiers_.ReadConfiguration(command_line.tail);
  applyStartupOptions();
  const StartupOptions& options = qualifiers_.options();
  if (!host_.interactive && !options.playOnly && !options.exportSongs) {
    farewell_text_ = "Tarvik needs a terminal; without one only /P and /X work.\n";
    throw ProgramExit{1};
  }
  // Only a program that will run opens the sound device.
  host_.audio.start();
  colors_.SetupColors(kColorFileName, tui_.screen.monitorKind());
  memory_mapped_try_ = tui_.startUp(memory_mapped_try_, options.directUpdate);
  tui_.input.setLastShiftFlags(tui_.input.shiftFlags());
  main_screen_.SetMainScreenGeometry();
  main_screen_.DrawMainBackground();
  conductor_text_on_ = true;
  tui_.screen.setCursorSuppressed(true);
  chooseSongFileName(command_line);
  // Without a terminal nobody could answer the name prompt.
  if (songs_.library.currentFileName().empty() && host_.interactive) askSongFileName();
  openSongFile();
  // A batch run has ended in openSongFile; only a user at the screen is
  // offered what a stopped run kept.
  if (host_.interactive) songs_.recovery.OfferRecoveredSongs();
  songs_.library.setSongsPosition({.number = 0, .row = songs_.library.songsPosition().row});
}

void Tarvik::applyStartupOptions() {
  const StartupOptions& options = qualifiers_.options();
  tui_.screen.setFillCharacter(options.fillCharacter);
  if (options.colourForced) host_.display.allowColour();
  if (options.monitorKind) tui_.screen.setMonitorKind(*options.monitorKind);
  memory_mapped_try_ = options.memoryMappedTry;
  tui_.portals.setPortalExplode(options.portalExplode);
}

void Tarvik::askSongFileName() {
  const HelpTopicGuard topic(help_topics_, help_topic::kStarting);
  std::string& name = songs_.library.currentFileName();
  for (;;) {
    if (tui_.dialogs.AskFileName(name, "Enter name of song file.", "end name with * to select from list.") ==
        key::kEsc) {
      name.clear();
      return;
    }
    if (name.empty()) name = "*";
    if (PickFileName(name, ".SNG")) return;
  }
}

bool Tarvik::PickFileName(std::string& name, std::string_view default_extension) {
  if (name.find('*') == std::string::npos) return true;
  const HelpTopicGuard topic(help_topics_, help_topic::kFilePicker);
  std::optional<std::string> chosen = tui_.file_pickers.FilePicker(name, default_extension);
  if (!chosen) return false;
  name = std::move(*chosen);
  return true;
}

void Tarvik::openSongFile() {
  const StartupOptions& options = qualifiers_.options();
  const bool batch = options.playOnly || options.exportSongs;
  const std::string given = songs_.library.currentFileName();
  if (songs_.song_files.OpenSongFile(songs_.library.currentFileName()) != SongFiles::OpenResult::Opened) {
    // With a terminal the program goes on without a song file; a script
    // must learn that nothing was done.
    if (!batch || host_.interactive) return;
    if (given.empty()) {
      failBatch(std::string(options.exportSongs ? "/X" : "/P") + " needs a song file name.");
    } else {
      const std::string typed = SongFileName(given);
      const std::string path = pc_.dos.resolveName(typed);
      const std::string target = DosServices::danglingLinkTarget(path);
      const bool missing = pc_.files.kind(path) == FileSystem::Kind::Missing;
      failBatch(cp437NameToUtf8(typed) + (!target.empty() ? ": a symbolic link to " + target + ", which does not exist."
                                          : missing         ? ": no such song file."
                                                            : ": cannot read the song file."));
    }
    FinishProgram();
  }
  PlayOnlyMode play_only(music_.player);
  ExportMode export_mode(songs_.library, songs_.exporter);
  // Export is tested first, as the loader tests the modes: with both, the
  // songs are exported and none is played.
  SongLoadMode* mode = options.exportSongs ? static_cast<SongLoadMode*>(&export_mode)
                       : options.playOnly  ? static_cast<SongLoadMode*>(&play_only)
                                           : nullptr;
  const std::string shown = songs_.library.currentFileName();
  const SongFiles::LoadResult loaded = songs_.song_files.LoadSongFile(true, mode);
  if (!batch) return;
  if (loaded != SongFiles::LoadResult::Loaded && !songs_.library.songFile().isOpen()) {
    failBatch(cp437NameToUtf8(shown) + ": cannot read the song file.");
  } else if (!options.exportSongs && play_only.songsTaken() == 0) {
    // A run that played nothing has not done its job.
    failBatch(cp437NameToUtf8(shown) + ": no songs to play.");
  } else if (options.exportSongs && !export_mode.exported()) {
    const std::string export_name = cp437NameToUtf8(ExportFileName(shown));
    if (!songs_.exporter.cancelled()) {
      failBatch(export_name + ": no songs exported.");
    } else if (!host_.interactive) {
      // Esc answered "File exists." for the user who is not there.
      failBatch(export_name + " exists and there is no terminal to ask; no songs exported.");
    }
    // A user who chose not to export has had their way: an orderly end.
  }
  FinishProgram();
}

// Only records the failure. The caller must still reach FinishProgram, which throws the code set
// here.
void Tarvik::failBatch(const std::string& what) {
  farewell_text_ = "tarvik: " + what + "\n";
  finish_code_ = 1;
}

void Tarvik::chooseSongFileName(const CommandLine& command_line) {
  std::string& name = songs_.library.currentFileName();
  name.clear();
  for (const std::string& argument : command_line.arguments) {
    // An empty argument does not begin with a slash, so without this test it would be taken as the
    // name and end the search.
    if (argument.empty()) continue;
    // With "/P TUNES" the switch is passed over and TUNES is taken. An argument with a leading
    // slash counts only if it is recognised as a path.
    if (argument[0] != '/' || CommandLine::isPathArgument(argument)) {
      name = argument;
      break;
    }
  }
}

void Tarvik::ExitProgram() {
  // Alt 0 in the song editor keeps what the editor shows, as Enter would.
  const bool page_stored = main_loop_.StoreOpenEditorPage();
  if (songs_.library.changed()) {
    // YES to leaving with changed songs is YES to keeping them: a name left
    // empty stops the exit instead of throwing them away.
    if (songs_.song_files.SaveSongs(songs_.library.currentFileName(), SongFiles::EmptyName::Cancels) !=
        SongFiles::SaveResult::Saved) {
      if (page_stored) main_loop_.TakeBackEditorPage();
      return;
    }
    // The Status Line goes with the screen: what was written is told on the
    // terminal the program leaves behind.
    farewell_text_ = WrittenNotice(songs_.library.songs().size(), "song", "saved to",
                                   cp437NameToUtf8(songs_.library.currentFileName())) +
                     "\n";
  }
  FinishProgram();
}

void Tarvik::FinishProgram() {
  songs_.song_files.CloseSongFile();
  tui_.screen.setCursorSuppressed(false);
  ByeScreen();
  if (!startup_directory_.empty()) pc_.dos.changeDirectory(startup_directory_);
  throw ProgramExit{finish_code_};
}

void Tarvik::ByeScreen() {
  tui_.screen.restoreStartupCursorShape();
  music_.background.StopBackgroundMusic();
  tui_.text.showStatusText(" Bye ");
  tui_.screen.gotoCell(0, 0);
  tui_.screen.putRun(' ', kByeAttribute, ScreenDriver::kCells);
  tui_.hooks.Delay(8);
  tui_.screen.clearScreen();
  tui_.screen.gotoCell(0, 0);
}

void Tarvik::BreakHandler() {
  // Before anything else, while the terminal may already be gone: the
  // unsaved songs, the editor's page among them.
  songs_.recovery.KeepUnsavedSongs(main_loop_.editorPage());
  broken_off_ = true;
  BreakScreen();
  music_.tone.SpeakerOff();
  throw ProgramExit{1};
}

void Tarvik::BreakScreen() {
  // Background music also uses the speaker, so it stops before the signal notes begin.
  music_.background.StopBackgroundMusic();
  tui_.screen.gotoCell(0, 0);
  struct Step {
    std::uint8_t fill;
    std::uint8_t attribute;
  };
  const Step steps[] = {
      {219, colors_.attribute(ColorArea::MenuBar)},
      {' ', colors_.attribute(ColorArea::FunctionBar)},
      {1, colors_.inverseAttribute(ColorArea::FunctionBar)},
      {29, colors_.attribute(ColorArea::StatusLine)},
  };
  // Each step sounds two notes and then fills the whole screen with one character and attribute.
  for (const Step& step : steps) {
    music_.tone.PlaySignalNote(5, 3, 32);
    music_.tone.PlaySignalNote(5, 0, 32);
    tui_.screen.gotoCell(0, 0);
    tui_.screen.putRun(step.fill, step.attribute, ScreenDriver::kCells);
  }
  music_.tone.PlaySignalNote(3, 0, 8);
  tui_.screen.clearScreen();
  tui_.screen.restoreStartupCursorShape();
  tui_.screen.gotoCell(0, 0);
}

}  // namespace tarvik
