#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "shell/host.h"
#include "shell/tarvik.h"
#include "support/scripted_keys.h"
#include "support/temp_directory.h"

namespace tarvik::test {

// The whole program on the in-memory screen, scripted keys, the virtual
// clock and the recording speaker, in a fresh temporary directory that is
// the current directory while the machine lives:
//
//   TestMachine m;
//   m.keys.key(keys::kEsc);
//   EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
class TestMachine {
 public:
  explicit TestMachine(int columns = 80, int rows = 25, bool colour = true);
  ~TestMachine();

  // Runs the program with these arguments (without the program name);
  // returns its exit code. Fails the test, showing the screen, when the
  // program waits for a key the script does not have.
  int run(const std::vector<std::string>& arguments);

  // The screen as the display last showed it, as a golden dump.
  std::string screen() const;
  // The video memory right now.
  const ScreenImage& memory() const { return program->video().memory(); }

  void writeFile(const std::string& name, const std::string& bytes) const { directory.write(name, bytes); }
  std::string readFile(const std::string& name) const { return directory.read(name); }

  TempDirectory directory;
  VirtualClock clock;
  MemoryDisplay display;
  ScriptedKeys keys;
  RecordingAudio audio;
  Host host;
  std::unique_ptr<Tarvik> program;
};

}  // namespace tarvik::test
