// Entry point: picks the host the program runs on (the real terminal, or the
// in-memory screen for a batch run from a script), the clock and the sound,
// then hands over to the Tarvik object.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio_selection.h"
#include "platform/batch_keys.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/dos_services.h"
#include "platform/terminal_session.h"
#include "platform/timer_tick.h"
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
    "Qualifiers may be written with \"-\" too (-p), and may stand on the first\n"
    "line of TARVIK.INI in the current directory.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "TARVIK_AUDIO chooses the sound: auto (default), device, silent, or\n"
    "file:PATH.wav / file:PATH.flac to render everything into a file.\n";

// A terminal that cannot place the cursor would get the whole screen as one
// long line, with keys acting on what nobody sees.
std::string screenRefusal(const tarvik::TerminalDisplay& display) {
  const std::string& type = display.terminalType();
  const std::string why = type.empty()               ? "TERM is not set"
                          : !display.terminalKnown() ? "TERM=" + type + " is not a known terminal type"
                                                     : "TERM=" + type + " cannot move the cursor";
  return "This terminal cannot show Tarvik's screen: " + why + ".";
}

}  // namespace

int main(int argc, char** argv) {
  const tarvik::CommandLine command_line = tarvik::CommandLine::parse(argc, argv);
  if (command_line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command_line.version) {
    std::puts("Tarvik 1.00");
    return 0;
  }

  const tarvik::AudioChoice audio_choice = tarvik::audioChoiceFromEnvironment();
  if (!audio_choice.error.empty()) {
    std::fprintf(stderr, "tarvik: %s\n", audio_choice.error.c_str());
    return 1;
  }

  std::unique_ptr<tarvik::Clock> clock;
  if (audio_choice.virtual_clock) {
    clock = std::make_unique<tarvik::VirtualClock>();
  } else {
    clock = std::make_unique<tarvik::RealClock>();
  }

  const bool on_terminal = ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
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

  const std::unique_ptr<tarvik::AudioOutput> audio = tarvik::openAudioOutput(audio_choice, *clock);
  tarvik::Host host{*display, *keys, *clock, *audio, tarvik::TimerTick::ticksSinceMidnightNow(), on_terminal};
  int code = 0;
  std::string farewell;
  {
    tarvik::Tarvik program(host);
    code = program.run(command_line);
    farewell = program.farewellText();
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
  return render_failed ? 1 : code;
}
