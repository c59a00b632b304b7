#include "shell/tarvik.h"

#include "library/song_file_format.h"
#include "platform/cp437.h"
#include "shell/batch_modes.h"
#include "shell/program_exit.h"

namespace tarvik {
namespace {

constexpr const char* kStartupFailure = "Requires DOS 2.1 or above.  80 character screen.\n";
constexpr std::uint8_t kByeAttribute = 0x70;
// How long a notice stands on the Status Line: about five seconds.
constexpr int kStatusNoticeTicks = 91;

}  // namespace

Tarvik::Tarvik(Host& host)
    : host_(host),
      tick_(host.clock, vectors_, host.ticks_at_start),
      speaker_(host.clock, host.audio),
      video_(host.display, host.clock),
      keyboard_(host.keys, host.clock),
      screen_(video_, keyboard_, dos_, vectors_),
      colors_(dos_),
      text_(screen_, colors_),
      portals_(screen_, hooks_, allocation_),
      input_(keyboard_, tick_, host.clock, screen_, text_, hooks_),
      main_screen_(screen_, text_, portals_, input_, colors_),
      pick_lists_(screen_, portals_, input_, colors_, hooks_),
      menus_(screen_, portals_, input_, colors_, hooks_, pick_lists_),
      line_editor_(screen_, input_),
      message_boxes_(screen_, portals_, input_, colors_, hooks_, pick_lists_, line_editor_),
      dialogs_(message_boxes_, portals_, colors_),
      browser_(screen_, portals_, input_, dialogs_, hooks_),
      library_(dialogs_, allocation_),
      song_files_(library_, dialogs_, dos_, files_),
      song_import_(library_, dialogs_, dos_, files_),
      song_export_(dialogs_, pick_lists_, dos_, files_),
      import_export_(library_, dialogs_, pick_lists_, song_import_, song_export_,
                     [this](std::string& name, std::string_view extension) { return PickFileName(name, extension); }),
      tone_(speaker_, music_, conductor_),
      background_(tick_, vectors_, speaker_, host.clock),
      note_display_(screen_),
      interpreter_(music_, conductor_, tone_, background_, input_, note_display_),
      song_player_(library_, interpreter_, tone_, background_, music_, conductor_, screen_, text_, portals_, input_,
                   colors_),
      qualifiers_(text_, tone_, conductor_, dos_),
      main_loop_(library_, song_player_, import_export_, browser_, menus_, dialogs_, main_screen_, screen_, text_,
                 portals_, input_, colors_, hooks_, *this) {
  host.clock.setWaitObserver(&video_);
  installHooks();
}

Tarvik::~Tarvik() {
  tick_.stop();
  host_.clock.setWaitObserver(nullptr);
}

void Tarvik::installHooks() {
  hooks_.keyWait = [this] { showAudioNotice(); };
  tone_.installHooks(hooks_);
  hooks_.breakHandler = [this] { BreakHandler(); };
}

void Tarvik::showAudioNotice() {
  // Only once the main screen and its Status Line are up.
  if (!conductor_text_on_) return;
  const std::string notice = host_.audio.takeNotice();
  if (notice.empty()) return;
  input_.showStatusNotice(notice, kStatusNoticeTicks);
}

int Tarvik::run(const CommandLine& command_line) {
  try {
    startUp(command_line);
    main_loop_.run();
  } catch (const ProgramExit& exit) {
    host_.audio.finish(host_.clock.now());
    return exit.code;
  }
  return 0;
}

void Tarvik::checkEnvironment() {
  if (screen_.checkStartupEnvironment(startup_directory_) == 0) return;
  text_.putFormatted(kStartupFailure);
  // The terminal was never taken over: the words go to the user's shell.
  farewell_text_ = kStartupFailure;
  throw ProgramExit{1};
}

void Tarvik::startUp(const CommandLine& command_line) {
  checkEnvironment();
  screen_.saveStartupCursorShape();
  vectors_.set(Vector::CtrlBreak, [this] { BreakHandler(); });
  tick_.start();
  tone_.MusicStartup();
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
  colors_.SetupColors(kColorFileName, screen_.monitorKind());
  input_.setClockBase(0);
  memory_mapped_try_ = screen_.testMemoryMapped(memory_mapped_try_);
  if (!options.directUpdate) portals_.createOffscreenImage();
  const std::uint8_t mark = static_cast<std::uint8_t>((tone_.soundFlag() ? 1 : 0) + 4 * conductor_.pitchVoice);
  input_.setConductorMark(mark);
  input_.setDrawnConductorMark(mark);
  input_.setLastShiftFlags(input_.shiftFlags());
  main_screen_.SetMainScreenGeometry();
  main_screen_.DrawMainBackground();
  conductor_text_on_ = true;
  screen_.setCursorSuppressed(true);
  chooseSongFileName(command_line);
  // Without a terminal nobody could answer the name prompt.
  if (library_.currentFileName().empty() && host_.interactive) askSongFileName();
  openSongFile();
  library_.currentSongNumber() = 0;
}

void Tarvik::applyStartupOptions() {
  const StartupOptions& options = qualifiers_.options();
  screen_.setFillCharacter(options.fillCharacter);
  if (options.monitorKind) screen_.setMonitorKind(*options.monitorKind);
  memory_mapped_try_ = options.memoryMappedTry;
  portals_.setPortalExplode(options.portalExplode);
}

void Tarvik::askSongFileName() {
  std::string& name = library_.currentFileName();
  for (;;) {
    if (dialogs_.AskFileName(name, "Enter name of song file.", "end name with * to select from list.") == 27) {
      name.clear();
      return;
    }
    if (name.empty()) name = "*";
    if (PickFileName(name, ".SNG")) return;
  }
}

bool Tarvik::PickFileName(std::string& name, std::string_view) {
  // The file picker comes with the File commands; until then a wildcard
  // name is asked for again.
  return name.find('*') == std::string::npos;
}

void Tarvik::openSongFile() {
  const StartupOptions& options = qualifiers_.options();
  const bool batch = options.playOnly || options.exportSongs;
  const std::string given = library_.currentFileName();
  if (song_files_.OpenSongFile(library_.currentFileName()) != 1) {
    // With a terminal the program goes on without a song file; a script
    // must learn that nothing was done.
    if (!batch || host_.interactive) return;
    if (given.empty()) {
      failBatch(std::string(options.exportSongs ? "/X" : "/P") + " needs a song file name.");
    } else {
      const std::string typed = SongFileName(given);
      const bool missing = files_.kind(dos_.resolveName(typed)) == FileSystem::Kind::Missing;
      failBatch(cp437NameToUtf8(typed) + (missing ? ": no such song file." : ": cannot read the song file."));
    }
    FinishProgram();
  }
  PlayOnlyMode play_only(song_player_);
  ExportMode export_mode(library_, song_export_);
  // Export is tested first, as the loader tests the modes: with both, the
  // songs are exported and none is played.
  SongLoadMode* mode = options.exportSongs ? static_cast<SongLoadMode*>(&export_mode)
                       : options.playOnly  ? static_cast<SongLoadMode*>(&play_only)
                                           : nullptr;
  const std::string shown = library_.currentFileName();
  const int loaded = song_files_.LoadSongFile(true, mode);
  if (!batch) return;
  if (loaded != 1 && !library_.songFile().isOpen()) {
    failBatch(cp437NameToUtf8(shown) + ": cannot read the song file.");
  } else if (options.exportSongs && !export_mode.exported()) {
    const std::string export_name = cp437NameToUtf8(ExportFileName(shown));
    if (!song_export_.cancelled()) {
      failBatch(export_name + ": no songs exported.");
    } else if (!host_.interactive) {
      // Esc answered "File exists." for the user who is not there.
      failBatch(export_name + " exists and there is no terminal to ask; no songs exported.");
    }
    // A user who chose not to export has had their way: an orderly end.
  }
  FinishProgram();
}

void Tarvik::failBatch(const std::string& what) {
  farewell_text_ = "tarvik: " + what + "\n";
  finish_code_ = 1;
}

void Tarvik::chooseSongFileName(const CommandLine& command_line) {
  std::string& name = library_.currentFileName();
  name.clear();
  for (const std::string& argument : command_line.arguments) {
    if (argument.empty()) continue;
    if (argument[0] != '/' || CommandLine::isPathArgument(argument)) {
      name = argument;
      break;
    }
  }
}

void Tarvik::ExitProgram() {
  if (library_.changed()) {
    if (song_files_.SaveSongs(library_.currentFileName()) != 1) return;
  }
  FinishProgram();
}

void Tarvik::FinishProgram() {
  song_files_.CloseSongFile();
  screen_.setCursorSuppressed(false);
  ByeScreen();
  screen_.changeDirectory(startup_directory_);
  throw ProgramExit{finish_code_};
}

void Tarvik::ByeScreen() {
  screen_.restoreStartupCursorShape();
  background_.StopBackgroundMusic();
  text_.showStatusText(" Bye ");
  screen_.gotoCell(0, 0);
  screen_.putRun(' ', kByeAttribute, ScreenDriver::kCells);
  hooks_.Delay(8);
  screen_.clearScreen();
  screen_.gotoCell(0, 0);
}

void Tarvik::BreakHandler() {
  BreakScreen();
  tone_.SpeakerOff();
  throw ProgramExit{1};
}

void Tarvik::BreakScreen() {
  background_.StopBackgroundMusic();
  screen_.gotoCell(0, 0);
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
  for (const Step& step : steps) {
    tone_.PlaySignalNote(5, 3, 32);
    tone_.PlaySignalNote(5, 0, 32);
    screen_.gotoCell(0, 0);
    screen_.putRun(step.fill, step.attribute, ScreenDriver::kCells);
  }
  tone_.PlaySignalNote(3, 0, 8);
  screen_.clearScreen();
  screen_.restoreStartupCursorShape();
  screen_.gotoCell(0, 0);
}

}  // namespace tarvik
