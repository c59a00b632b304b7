#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/audio/playback_device.h"
#include "support/scoped_variable.h"

namespace tarvik {
namespace {

void renderNothing(void* /*userdata*/, std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) sample = 0;
}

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
    if (!c.native) continue;
    const test::ScopedVariable missing(c.variable, c.value);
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
