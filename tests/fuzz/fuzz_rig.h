#pragma once

// The program's parts on the virtual clock, the recording speaker and the
// in-memory screen: what every fuzz target builds afresh for each input, so
// that no input sees another's state.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "colors/color_scheme.h"
#include "library/song_store.h"
#include "music/music_engine.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/key_input.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"
#include "tui/text_screen.h"

namespace tarvik::fuzz {

// Ends the run so that libFuzzer keeps the input as a finding.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

// Keys no one types, except the one a patient listener presses at last:
// once the play has run `key_after` of virtual time or polled the keyboard
// `key_after_polls` times. A string that polls `idle_polls` times while no
// time passes spins without music; one that polls more than
// `polls_after_key` times once the key waits does not give way to it. Both
// are findings.
class BudgetKeys final : public KeyInput {
 public:
  static constexpr std::uint16_t kKeyWord = 0x2D78;  // "x"
  static constexpr std::uint16_t kEscWord = 0x011B;
  static constexpr long kMaxWaits = 1000;

  struct Budget {
    PitClocks key_after = kForever;
    long key_after_polls = 1L << 40;
    long idle_polls = 1L << 40;
    long polls_after_key = 1L << 40;
  };

  explicit BudgetKeys(VirtualClock& clock) : clock_(clock) {}

  void setBudget(const Budget& budget) {
    budget_ = budget;
    key_at_ = clock_.now() + budget.key_after;
  }
  bool keyGiven() const { return given_; }
  PitClocks keyTime() const { return given_at_; }

  void pump(KeySink& sink) override {
    ++polls_;
    if (escape_) {
      escape_ = false;
      sink.pushKey(kEscWord);
    }
    if (clock_.now() != last_now_) {
      last_now_ = clock_.now();
      idle_ = 0;
    } else if (++idle_ > budget_.idle_polls) {
      finding("slow input: works on and on while no time passes");
    }
    if (given_) {
      if (polls_ - given_polls_ > budget_.polls_after_key) finding("slow input: still polling long after a key");
      return;
    }
    if (clock_.now() >= key_at_ || polls_ >= budget_.key_after_polls) {
      given_ = true;
      given_at_ = clock_.now();
      given_polls_ = polls_;
      sink.pushKey(kKeyWord);
    }
  }
  // Nothing here should sit waiting for a key; if something does, it gets
  // Esc, and one that waits again and again is a finding.
  void waitForInput(PitClocks) override {
    if (++waits_ > kMaxWaits) finding("slow input: waits for keys again and again");
    escape_ = true;
  }
  void sleepUntilInput(Clock& clock, PitClocks deadline) override {
    clock.waitUntil(!given_ && key_at_ < deadline ? key_at_ : deadline);
  }

 private:
  VirtualClock& clock_;
  Budget budget_;
  PitClocks key_at_ = kForever;
  long polls_ = 0;
  PitClocks last_now_ = -1;
  long idle_ = 0;
  bool given_ = false;
  PitClocks given_at_ = 0;
  long given_polls_ = 0;
  long waits_ = 0;
  bool escape_ = false;
};

// A directory of the run's own under TMPDIR, made at the first use and
// removed at exit, where each input is written as the file a reader opens.
class ScratchDirectory {
 public:
  static ScratchDirectory& get() {
    static ScratchDirectory directory;
    return directory;
  }
  const std::string& path() const { return path_; }

  // The file `name` in it, holding `bytes`; its whole path.
  std::string write(const std::string& name, std::string_view bytes) {
    const std::string file = path_ + "/" + name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) finding("harness: cannot write a scratch file");
    const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!whole) finding("harness: scratch file written short");
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    return file;
  }

 private:
  ScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarvik-fuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) finding("harness: no scratch directory");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    for (const std::string& name : names_) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }

  std::string path_;
  std::vector<std::string> names_;
};

// Every question is answered No, every name prompt with Esc; alerts are
// counted.
class QuietDialogs final : public Dialogs {
 public:
  void AlertBox(std::string_view, int, int) override { ++alerts; }
  Answer AskYesNo(std::string_view, char, ColorArea, int, int, bool) override { return Answer::No; }
  int ShowMessage(std::string_view, ColorArea, int, int) override { return -1; }
  void CloseMessage(int) override {}
  int AskFileName(std::string&, std::string_view, std::string_view) override { return 27; }
  int alerts = 0;
};

// The machine up to the music engine, started in the program's order.
struct FuzzMachine {
  FuzzMachine()
      : keys(clock),
        pc(clock, display, keys, audio, 0),
        colors(pc.dos, pc.files),
        tui(pc, colors),
        songs(dialogs, tui.pick_lists, pc.dos, pc.files, pc.allocation, topics),
        engine(pc, tui, colors, songs.library, topics) {
    std::string directory;
    tui.checkEnvironment(directory);
    pc.startUp();
    engine.startUp();
    colors.SetupColors("", screen().monitorKind());
    // BIOS output: the test for memory-mapped output writes every cell
    // through the BIOS at each start, and no reader cares how the screen is
    // fed.
    tui.startUp(false, false);
  }

  ScreenDriver& screen() { return tui.screen; }

  VirtualClock clock;
  RecordingAudio audio;
  MemoryDisplay display;
  BudgetKeys keys;
  QuietDialogs dialogs;
  HelpTopics topics;
  EmulatedPc pc;
  ColorScheme colors;
  TextScreen tui;
  SongStore songs;
  MusicEngine engine;
};

}  // namespace tarvik::fuzz
