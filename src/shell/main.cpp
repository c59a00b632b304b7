// Entry point: picks the host the program runs on (the real terminal, or the
// in-memory screen for a batch run from a script), the clock and the sound,
// then hands over to the Tarvik object.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_selection.h"
#include "platform/audio/smf_messages.h"
#include "platform/file_system.h"
#include "platform/pc/batch_keys.h"
#include "platform/pc/break_signal.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/dos_services.h"
#include "platform/pc/timer_tick.h"
#include "library/batch_import.h"
#include "music/midi_song_import.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal_session.h"
#include "shell/tarvik.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarvik [SONGFILE] [/QUALIFIERS]\n"
    "A full-screen music box for the terminal: keeps songs written in the\n"
    "BASIC PLAY note language and plays them on an emulated PC speaker.\n"
    "\n"
    "  SONGFILE   the song file to open (\".SNG\" is added when the name has no \".\")\n"
    "  /P         play the whole song file and end\n"
    "  /X         export the song file to an ASCII file (.DAT) and end\n"
    "  /C  /CN    no clock during songs; /CN also hides the notes\n"
    "  /O+ /O-    raise or lower all music by an octave (up to two)\n"
    "  /M  /MC    assume a monochrome or a colour screen\n"
    "  /F=nnn     the background's fill character (code page 437)\n"
    "  /D /E /N   direct screen update, no exploding windows, no memory-mapped screen\n"
    "  --render=OUT.wav|OUT.flac|OUT.mid\n"
    "             play the whole song file as /P does into a sound or MIDI file\n"
    "             (faster than real time, no terminal needed) and end\n"
    "  --import=FILE.MID|FILE.BAS|FILE.DAT\n"
    "             append the songs of FILE (a MIDI file's melody, a BASIC\n"
    "             program's PLAY strings, ASCII songs) to SONGFILE and end;\n"
    "             prints the number of songs added\n"
    "Qualifiers may be written with \"-\" too (-p), and may stand on the first\n"
    "line of TARVIK.INI, in the current directory or in ~/.config/tarvik/.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "TARVIK_AUDIO chooses the sound: auto (default), device, silent, or\n"
    "file:PATH.wav / .flac / .mid to render everything into a file.\n";

constexpr std::string_view kRenderOption = "--render=";
constexpr std::string_view kImportOption = "--import=";

// "--import=FILE" taken out of the arguments (the last one given counts).
std::optional<std::string> takeImportOption(int& argc, char** argv) {
  std::optional<std::string> file;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && argument.substr(0, kImportOption.size()) == kImportOption) {
      file = std::string(argument.substr(kImportOption.size()));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return file;
}

// The batch import: the song file is the first argument that is no
// Qualifier. 0 with the count on standard output, else 1 and one line.
int runBatchImport(const tarvik::CommandLine& command_line, const std::string& import_file) {
  std::string song_file;
  for (const std::string& argument : command_line.arguments) {
    if (argument.empty()) continue;
    if (argument[0] != '/' || tarvik::CommandLine::isPathArgument(argument)) {
      song_file = argument;
      break;
    }
  }
  if (song_file.empty()) {
    std::fputs("tarvik: --import needs a song file to add the songs to.\n", stderr);
    return 1;
  }
  if (import_file.empty()) {
    std::fputs("tarvik: --import needs the name of the file to import.\n", stderr);
    return 1;
  }
  tarvik::PosixFileSystem files;
  const tarvik::DosServices dos;
  const tarvik::BatchImportResult result = tarvik::BatchImportSongs(
      song_file, tarvik::utf8NameToCp437(import_file), dos, files, tarvik::ReadMidiEvents, tarvik::PlayNoteTime);
  if (result.songs < 0) {
    std::fprintf(stderr, "tarvik: %s\n", tarvik::cp437NameToUtf8(result.error).c_str());
    return 1;
  }
  std::printf("%d\n", result.songs);
  return 0;
}

// "--render=OUT" taken out of the arguments: the rest run as /P with OUT
// as the sound file, on the in-memory screen whether or not there is a
// terminal.
struct RenderRequest {
  std::optional<std::string> path;
  std::vector<char*> arguments;
};

RenderRequest takeRenderOption(int argc, char** argv) {
  RenderRequest request;
  static char play_only[] = "/P";
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && argument.substr(0, kRenderOption.size()) == kRenderOption) {
      request.path = std::string(argument.substr(kRenderOption.size()));
    } else {
      request.arguments.push_back(argv[i]);
    }
  }
  if (request.path) request.arguments.push_back(play_only);
  request.arguments.push_back(nullptr);
  return request;
}

// A terminal that cannot place the cursor would get the whole screen as one
// long line, with keys acting on what nobody sees.
std::string screenRefusal(const tarvik::TerminalDisplay& display) {
  const std::string& type = display.terminalType();
  const std::string why = type.empty()               ? "TERM is not set"
                          : !display.terminalKnown() ? "TERM=" + type + " is not a known terminal type"
                                                     : "TERM=" + type + " cannot move the cursor";
  return "This terminal cannot show Tarvik's screen: " + why + ".";
}

void tellCannotWrite(const std::string& path, const tarvik::FileError& error) {
  const std::string why =
      error.error_number == EINVAL ? "it is not a regular file" : std::strerror(error.error_number);
  std::fprintf(stderr, "tarvik: cannot write %s: %s.\n", path.c_str(), why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // A MIDI library's complaints go to the log, never to the terminal.
  tarvik::sendSmfMessagesToLog(&tarvik::DeviceAudio::audioLogPath);
  const std::optional<std::string> import_file = takeImportOption(argc, argv);
  RenderRequest render = takeRenderOption(argc, argv);
  const tarvik::CommandLine command_line =
      tarvik::CommandLine::parse(static_cast<int>(render.arguments.size()) - 1, render.arguments.data());
  if (command_line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command_line.version) {
    std::puts("Tarvik 1.00");
    return 0;
  }

  if (import_file) return runBatchImport(command_line, *import_file);

  tarvik::AudioChoice audio_choice = tarvik::audioChoiceFromEnvironment();
  if (render.path) {
    if (!tarvik::soundFormatOfName(*render.path)) {
      std::fprintf(stderr, "tarvik: --render needs a file ending in .wav, .flac or .mid, not \"%s\".\n",
                   render.path->c_str());
      return 1;
    }
    audio_choice = tarvik::AudioChoice{tarvik::AudioBackend::File, *render.path, true, {}};
  }
  if (!audio_choice.error.empty()) {
    std::fprintf(stderr, "tarvik: %s\n", audio_choice.error.c_str());
    return 1;
  }

  // A sound file is streamed into the file service's replacement for it
  // and put in place only once the run has done its job: a run that fails
  // or is broken off leaves a file that was there as it was, and a place
  // the file can never go (a FIFO, a device, no such folder) is refused
  // before anything runs.
  tarvik::PosixFileSystem files;
  std::unique_ptr<tarvik::SoundFileOutput> sound_file;
  if (audio_choice.backend == tarvik::AudioBackend::File) {
    tarvik::FileError error;
    std::unique_ptr<tarvik::FileReplacement> replacement = files.startReplacement(audio_choice.path, error);
    if (replacement == nullptr) {
      tellCannotWrite(audio_choice.path, error);
      return 1;
    }
    sound_file = tarvik::openSoundFile(std::move(replacement));
  }
  tarvik::SoundFileOutput* const sound_output = sound_file.get();

  // A render is a batch run even on a terminal.
  const bool on_terminal = !render.path && ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
  // A batch run into a file goes on rendered time; an interactive session
  // runs in real time, as on a sound card, and the file records what is
  // heard.
  std::unique_ptr<tarvik::Clock> clock;
  if (audio_choice.virtual_clock && !on_terminal) {
    clock = std::make_unique<tarvik::VirtualClock>();
  } else {
    clock = std::make_unique<tarvik::RealClock>();
  }

  std::optional<tarvik::TerminalSession> session;
  std::optional<tarvik::MemoryDisplay> memory_display;
  std::optional<tarvik::BatchKeys> batch_keys;
  std::optional<tarvik::BreakSignals> batch_signals;
  tarvik::Display* display = nullptr;
  tarvik::KeyInput* keys = nullptr;
  if (on_terminal) {
    session.emplace(*clock);
    if (!session->display().canShowScreen()) {
      // As for a window too small: told before anything is drawn or heard.
      session->printAfterClose(screenRefusal(session->display()));
      return 1;
    }
    display = &session->display();
    keys = &session->keys();
  } else {
    memory_display.emplace();
    batch_keys.emplace();
    batch_signals.emplace();
    display = &*memory_display;
    keys = &*batch_keys;
  }

  const std::unique_ptr<tarvik::AudioOutput> audio =
      sound_file ? std::move(sound_file) : tarvik::openAudioOutput(audio_choice, *clock);
  tarvik::Host host{*display, *keys, *clock, *audio, tarvik::TimerTick::ticksSinceMidnightNow(), on_terminal};
  int code = 0;
  bool broken_off = false;
  std::string farewell;
  {
    tarvik::Tarvik program(host);
    code = program.run(command_line);
    farewell = program.farewellText();
    broken_off = program.brokenOff();
  }
  // A notice the screen never showed (a batch run) goes to the user now.
  const std::string notice = audio->takeNotice();
  // The sound file asked for is not whole: the run did not do its job.
  const bool render_failed = tarvik::soundFileFailed(*audio);
  if (session) {
    session->close();
  }
  if (!farewell.empty()) std::fputs(farewell.c_str(), on_terminal ? stdout : stderr);
  // A failed batch run's one line is its failure; a sound file cut off is
  // told even when the run was broken off.
  if (!notice.empty() && (code == 0 || render_failed)) std::fprintf(stderr, "tarvik: %s\n", notice.c_str());
  if (render_failed) return 1;
  // A render is whole only when the run did its job; what TARVIK_AUDIO's
  // file recorded is kept when the user broke the run off, as a recording
  // of what was heard.
  const bool keep_sound = code == 0 || (broken_off && !render.path);
  if (sound_output != nullptr && keep_sound) {
    if (const tarvik::FileError error = sound_output->keep()) {
      tellCannotWrite(audio_choice.path, error);
      return 1;
    }
  }
  return code;
}
