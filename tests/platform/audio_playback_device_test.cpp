/*
 * Checks that opening a device on a driver whose server cannot be reached fails and gives a
 * reason. For each driver, a guard points the client library's environment variable at a path made
 * up for the test, and puts the old setting back when the case ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/playback_device.h"

namespace tarvik {
namespace {

void renderNothing(void* /*userdata*/, std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) sample = 0;
}

// Points a client library at a server that is not there, for one test.
class MissingServer {
 public:
  MissingServer(const char* variable, const std::string& value) : variable_(variable) {
    if (const char* old = std::getenv(variable)) old_ = old;
    setenv(variable, value.c_str(), 1);
  }
  // An empty old_ leads to unsetting, so the variable does not linger as an empty string.
  ~MissingServer() {
    if (old_.empty()) {
      unsetenv(variable_);
    } else {
      setenv(variable_, old_.c_str(), 1);
    }
  }
  MissingServer(const MissingServer&) = delete;
  MissingServer& operator=(const MissingServer&) = delete;

 private:
  // Kept as a pointer, so the name must outlive the guard; the test passes literals.
  const char* variable_;
  std::string old_;
};

// Without a server the next driver must be tried, with the reason for the log.
TEST(PlaybackDevice, AServerThatIsNotThereIsGivenUpWithItsReason) {
  const std::string nowhere = testing::TempDir() + "tarvik-no-server-" + std::to_string(getpid());
  struct Case {
    const char* driver;
    const char* variable;
    std::string value;
    bool native;
  };
  const Case cases[] = {
      {"pulseaudio", "PULSE_SERVER", "unix:" + nowhere, PulseStream::available()},
      {"pipewire", "PIPEWIRE_REMOTE", nowhere, PipeWireStream::available()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    // A driver without native support here is skipped.
    if (!c.native) continue;
    // Declared before the device, so the variable is restored only after the device is destroyed.
    const MissingServer missing(c.variable, c.value);
    EXPECT_TRUE(PlaybackDevice::speaksNatively(c.driver));
    PlaybackDevice device(48000, renderNothing, nullptr);
    std::string why;
    EXPECT_FALSE(device.open(c.driver, 1024, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(device.reportsUnderruns());
  }
  EXPECT_FALSE(PlaybackDevice::speaksNatively("alsa"));
}

}  // namespace
}  // namespace tarvik
