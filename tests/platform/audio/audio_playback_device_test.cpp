#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/playback_device.h"
#include "platform/audio/pipewire_stream.h"
#include "platform/audio/pulse_stream.h"
#include "platform/audio/square_wave.h"
#include "support/scoped_variable.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

void renderNothing(void* /*userdata*/, std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) sample = 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    std::unique_ptr<PlaybackDevice> device = PlaybackDevice::create(c.driver, 48000, renderNothing, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->driver(), c.driver);
    std::string why;
    EXPECT_FALSE(device->open(1024, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(device->underruns(), 0);
  }
  EXPECT_EQ(PlaybackDevice::create("sdl", 48000, renderNothing, nullptr), nullptr);
}

// ALSA's own configuration, in place of the machine's: a "default" device
// that is ALSA's null plugin, or none at all.
class AlsaConfig {
 public:
  explicit AlsaConfig(const std::string& text)
      : path_(testing::TempDir() + "tarvik-alsa-" + std::to_string(getpid()) + ".conf") {
    std::ofstream(path_) << text;
    variable_.emplace("ALSA_CONFIG_PATH", path_);
    // ALSA reads its configuration once for the process.
    snd_config_update_free_global();
  }
  ~AlsaConfig() {
    variable_.reset();
    snd_config_update_free_global();
    std::remove(path_.c_str());
  }

 private:
  std::string path_;
  std::optional<test::ScopedVariable> variable_;
};

struct Rendered {
  std::atomic<std::int64_t> samples{0};
  std::atomic<std::int64_t> buffers{0};
};

void countRendered(void* userdata, std::span<std::int16_t> out) {
  auto* rendered = static_cast<Rendered*>(userdata);
  for (std::int16_t& sample : out) sample = 1000;
  rendered->samples.fetch_add(static_cast<std::int64_t>(out.size()));
  rendered->buffers.fetch_add(1);
}

TEST(PlaybackDevice, AlsaPlaysPeriodsFromItsThreadUntilClosed) {
  const AlsaConfig config("pcm.!default { type null }\n");
  Rendered rendered;
  std::unique_ptr<PlaybackDevice> device = PlaybackDevice::create("alsa", 48000, countRendered, &rendered);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->resizable());
  std::string why;
  ASSERT_TRUE(device->open(1024, &why)) << why;
  EXPECT_GT(device->frames(), 0);
  EXPECT_GE(PlaybackDevice::framesAhead("alsa", device->frames()), 2 * device->frames());
  // Nothing is asked for before play().
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(rendered.buffers.load(), 0);
  device->play();
  for (int waited = 0; waited < 2000 && rendered.buffers.load() < 3; ++waited) std::this_thread::sleep_for(1ms);
  EXPECT_GE(rendered.buffers.load(), 3);
  EXPECT_EQ(rendered.samples.load() % device->frames(), 0);
  device->close();
  const std::int64_t at_close = rendered.buffers.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(rendered.buffers.load(), at_close);
}

// Paused, the ALSA thread asks for nothing and wakes for nothing; resumed,
// it starts the device again with its buffer full.
TEST(PlaybackDevice, AlsaPausedAsksForNothingUntilResumed) {
  const AlsaConfig config("pcm.!default { type null }\n");
  Rendered rendered;
  std::unique_ptr<PlaybackDevice> device = PlaybackDevice::create("alsa", 48000, countRendered, &rendered);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->pausable());
  std::string why;
  ASSERT_TRUE(device->open(256, &why)) << why;
  device->play();
  for (int waited = 0; waited < 2000 && rendered.buffers.load() < 3; ++waited) std::this_thread::sleep_for(1ms);
  device->pause();
  // A period under way may still finish.
  std::this_thread::sleep_for(50ms);
  const std::int64_t at_pause = rendered.buffers.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(rendered.buffers.load(), at_pause);
  device->resume();
  for (int waited = 0; waited < 2000 && rendered.buffers.load() < at_pause + 3; ++waited) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(rendered.buffers.load(), at_pause + 3);
  // Closing a paused device lets its thread go.
  device->pause();
  device->close();
}

TEST(PlaybackDevice, AlsaWithoutADeviceSaysWhy) {
  const AlsaConfig config("pcm.nothing { type null }\n");
  std::unique_ptr<PlaybackDevice> device = PlaybackDevice::create("alsa", 48000, renderNothing, nullptr);
  std::string why;
  EXPECT_FALSE(device->open(1024, &why));
  EXPECT_NE(why.find("no device"), std::string::npos) << why;
}

// A device of the test's own behind the interface: "broken" never opens;
// "fake" asks for a buffer every few milliseconds from a thread of its own
// once playing; "hung" waits in open() until the test lets it go, as a
// server that does not answer, then calls back at once, as PipeWire does.
struct FakeWorld {
  std::mutex mutex;
  std::condition_variable changed;
  bool hung_entered = false;
  bool hung_released = false;
  bool hung_returned = false;
  std::atomic<int> loud{0};
  std::atomic<int> open_devices{0};
};

// Static: a hung opener left behind may use it after the test.
FakeWorld& world() {
  static FakeWorld* shared = new FakeWorld;
  return *shared;
}

class FakeDevice final : public PlaybackDevice {
 public:
  FakeDevice(const std::string& driver, int rate, Render render, void* userdata)
      : PlaybackDevice(driver, rate, render, userdata) {}
  ~FakeDevice() override { close(); }

  bool open(int frames, std::string* why) override {
    frames_ = frames;
    if (driver() == "broken") {
      *why = "it is broken";
      return false;
    }
    if (driver() == "hung") {
      std::unique_lock<std::mutex> lock(world().mutex);
      world().hung_entered = true;
      world().changed.notify_all();
      world().changed.wait(lock, [] { return world().hung_released; });
      lock.unlock();
      std::vector<std::int16_t> buffer(static_cast<std::size_t>(frames));
      render_(userdata_, buffer);
    }
    open_ = true;
    world().open_devices.fetch_add(1);
    if (driver() == "hung") {
      std::lock_guard<std::mutex> guard(world().mutex);
      world().hung_returned = true;
      world().changed.notify_all();
    }
    return true;
  }
  void play() override {
    thread_ = std::thread([this] {
      std::vector<std::int16_t> buffer(240);
      while (!stop_.load()) {
        render_(userdata_, buffer);
        for (const std::int16_t sample : buffer) {
          if (sample > 4000 || sample < -4000) {
            world().loud.fetch_add(1);
            break;
          }
        }
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  void close() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (open_) world().open_devices.fetch_sub(1);
    open_ = false;
  }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool open_ = false;
};

std::unique_ptr<PlaybackDevice> makeFake(const std::string& driver, int rate, PlaybackDevice::Render render,
                                         void* userdata) {
  return std::make_unique<FakeDevice>(driver, rate, render, userdata);
}

TEST(DeviceAudio, PlaysThroughTheFirstDriverThatOpensAndClosesItAtTheEnd) {
  const std::string log = testing::TempDir() + "tarvik-fake-audio-" + std::to_string(getpid()) + ".log";
  RealClock clock;
  world().loud = 0;
  {
    DeviceAudio audio(clock, {.answer_timeout_ms = 3000,
                              .log_path = log,
                              .drivers = {"broken", "nothere", "fake"},
                              .make_device = [](const std::string& driver, int rate, PlaybackDevice::Render render,
                                                void* userdata) -> std::unique_ptr<PlaybackDevice> {
                                if (driver == "nothere") return nullptr;
                                return makeFake(driver, rate, render, userdata);
                              }});
    audio.start();
    const PitClocks on = clock.now() + kPitClocksPerSecond / 10;
    const PitClocks off = on + kPitClocksPerSecond / 10;
    audio.toneChanged({on, 1137});
    audio.toneChanged({off, 0});
    while (clock.now() < off) clock.sleepUntil(off);
    audio.finish(off);
    EXPECT_EQ(world().open_devices.load(), 0);
    EXPECT_GT(world().loud.load(), 0);
    EXPECT_EQ(audio.takeNotice(), "");
  }
  EXPECT_NE(readFile(log).find("sound through fake"), std::string::npos) << readFile(log);
  std::remove(log.c_str());
}

// The user names the driver with TARVIK_AUDIO_DRIVER, or with the name the
// variable had before, SDL_AUDIODRIVER; the first wins when both are set.
TEST(DeviceAudio, TheUsersDriverVariableChoosesTheDriver) {
  struct Case {
    const char* ours;
    const char* older;
    const char* heard;
  };
  const Case cases[] = {
      {"fake", "", "sound through fake"},
      {"", "broken,fake", "sound through fake"},
      {"fake", "broken", "sound through fake"},
      {"broken", "fake", "no sound device:\n  broken: it is broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ours) + " / " + c.older);
    const std::string log = testing::TempDir() + "tarvik-driver-" + std::to_string(getpid()) + ".log";
    const test::ScopedVariable ours("TARVIK_AUDIO_DRIVER", c.ours);
    const test::ScopedVariable older("SDL_AUDIODRIVER", c.older);
    RealClock clock;
    {
      DeviceAudio audio(clock, {.answer_timeout_ms = 3000, .log_path = log, .drivers = {}, .make_device = makeFake});
      audio.start();
      // The opener's word, before the end would leave it behind.
      for (int waited = 0; waited < 5000 && readFile(log).find("sound") == std::string::npos; ++waited) {
        std::this_thread::sleep_for(1ms);
      }
      audio.finish(clock.now());
    }
    EXPECT_NE(readFile(log).find(c.heard), std::string::npos) << readFile(log);
    std::remove(log.c_str());
  }
}

// A device the test drives: each pump() asks for one buffer, on a thread of
// its own as a device's callback runs, and moves the virtual clock on by
// the buffer's length, as a device asks in real time. It counts its pauses.
class ManualDevice final : public PlaybackDevice {
 public:
  static constexpr int kFrames = 256;
  ManualDevice(int rate, Render render, void* userdata) : PlaybackDevice("manual", rate, render, userdata) {}
  bool open(int frames, std::string* /*why*/) override {
    frames_ = frames;
    return true;
  }
  void play() override { playing_ = true; }
  void close() override { playing_ = false; }
  bool pausable() const override { return true; }
  void pause() override {
    paused_ = true;
    pauses_.fetch_add(1);
  }
  void resume() override {
    paused_ = false;
    resumes_.fetch_add(1);
  }

  bool playing() const { return playing_.load(); }
  bool paused() const { return paused_.load(); }
  int pauses() const { return pauses_.load(); }
  int resumes() const { return resumes_.load(); }
  void pump(VirtualClock& clock, std::vector<std::int16_t>& played) {
    std::thread([&] {
      std::vector<std::int16_t> buffer(kFrames);
      render_(userdata_, buffer);
      played.insert(played.end(), buffer.begin(), buffer.end());
    }).join();
    const auto total = static_cast<std::int64_t>(played.size());
    clock.advance(SquareWave::timeOfSample(total, rate_) - SquareWave::timeOfSample(total - kFrames, rate_));
  }

 private:
  std::atomic<bool> playing_{false};
  std::atomic<bool> paused_{false};
  std::atomic<int> pauses_{0};
  std::atomic<int> resumes_{0};
};

// Made on the opener's thread, waited for on the test's.
std::atomic<ManualDevice*> manual_device{nullptr};

template <typename Condition>
bool waitFor(Condition condition) {
  for (int waited = 0; waited < 5000; ++waited) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

// Silent for the quiet period, the device pauses and asks for nothing; the
// next tone wakes it and is heard the same latency after its time as the
// first tone after opening, whole and once, however long the pause; at the
// end a paused device is not waited for.
TEST(DeviceAudio, PausesTheDeviceAtRestAndTheNextToneWakesItOnTime) {
  const std::string log = testing::TempDir() + "tarvik-pause-audio-" + std::to_string(getpid()) + ".log";
  VirtualClock clock;
  std::vector<std::int16_t> played;
  const auto loudAt = [&](std::int64_t k) { return std::abs(played.at(static_cast<std::size_t>(k))) > 4000; };
  const auto firstLoud = [&](std::int64_t from) -> std::int64_t {
    for (auto k = from; k < static_cast<std::int64_t>(played.size()); ++k) {
      if (loudAt(k)) return k;
    }
    return -1;
  };
  {
    DeviceAudio audio(clock, {.answer_timeout_ms = 3000,
                              .log_path = log,
                              .drivers = {"manual"},
                              .make_device = [](const std::string& /*driver*/, int rate, PlaybackDevice::Render render,
                                                void* userdata) -> std::unique_ptr<PlaybackDevice> {
                                auto device = std::make_unique<ManualDevice>(rate, render, userdata);
                                manual_device = device.get();
                                return device;
                              }});
    audio.start();
    ASSERT_TRUE(waitFor([] {
      const ManualDevice* made = manual_device.load();
      return made != nullptr && made->playing();
    }));
    ManualDevice& device = *manual_device.load();
    const PitClocks quiet = kPitClocksPerSecond * 3 / 2;
    constexpr PitClocks kToneLength = PitClocks{1137} * 523;
    struct Heard {
      std::int64_t asked;  // the first sample asked for once its time had come
      std::int64_t first_loud;
    };
    std::vector<Heard> heard;
    const PitClocks pauses[] = {20 * kPitClocksPerSecond, kPitClocksPerSecond / 50};
    for (std::size_t round = 0; round <= std::size(pauses); ++round) {
      SCOPED_TRACE(round);
      // The tone sent at its time, before the buffer that holds it is asked for.
      const PitClocks on = clock.now();
      const auto asked = static_cast<std::int64_t>(played.size());
      audio.toneChanged({on, 1137});
      if (round > 0) {
        ASSERT_TRUE(waitFor([&] { return device.resumes() == static_cast<int>(round); }));
      }
      while (clock.now() < on + kToneLength) device.pump(clock, played);
      const PitClocks off = on + kToneLength;
      audio.toneChanged({off, 0});
      // Just short of the quiet period the device plays on, whatever the keeper looks at.
      while (clock.now() < off + quiet - kPitClocksPerSecond / 10) device.pump(clock, played);
      std::this_thread::sleep_for(120ms);
      EXPECT_FALSE(device.paused());
      while (clock.now() < off + quiet + kPitClocksPerSecond / 10) device.pump(clock, played);
      ASSERT_TRUE(waitFor([&] { return device.paused(); }));
      EXPECT_EQ(device.pauses(), static_cast<int>(round) + 1);
      const std::int64_t first = firstLoud(asked);
      heard.push_back({asked, first});
      // Whole, and once.
      std::int64_t end = first;
      while (loudAt(end + 1) || loudAt(end + 2) || loudAt(end + 3)) ++end;
      EXPECT_LE(std::abs(end - first - SquareWave::sampleIndex(kToneLength, DeviceAudio::kSampleRate)), 1);
      EXPECT_EQ(firstLoud(end + 1), -1);
      if (round < std::size(pauses)) clock.advance(pauses[round]);  // nothing asked for meanwhile
    }
    // Every tone the same latency after its time as the first.
    for (const Heard& h : heard) EXPECT_EQ(h.first_loud - h.asked, heard.front().first_loud - heard.front().asked);
    EXPECT_GT(heard.front().first_loud - heard.front().asked, 0);
    audio.finish(clock.now());
  }
  const std::string text = readFile(log);
  EXPECT_EQ(text.find("stopped asking"), std::string::npos) << text;
  EXPECT_EQ(text.find("late"), std::string::npos) << text;
  EXPECT_EQ(text.find("skipped"), std::string::npos) << text;
  EXPECT_EQ(text.find("ran dry"), std::string::npos) << text;
  manual_device = nullptr;
  std::remove(log.c_str());
}

TEST(DeviceAudio, AnOpenerLeftWaitingAtTheEndOutlivesTheClock) {
  const std::string log = testing::TempDir() + "tarvik-hung-audio-" + std::to_string(getpid()) + ".log";
  auto clock = std::make_unique<RealClock>();
  auto audio = std::make_unique<DeviceAudio>(
      *clock, DeviceAudio::Options{.answer_timeout_ms = 50, .log_path = log, .drivers = {"hung"}, .make_device = makeFake});
  audio->start();
  {
    std::unique_lock<std::mutex> lock(world().mutex);
    ASSERT_TRUE(world().changed.wait_for(lock, 5s, [] { return world().hung_entered; }));
  }
  audio->finish(PitClocks{-1});
  audio.reset();
  clock.reset();
  // The server answers now: the opener renders into its stream, finds
  // nobody waiting and closes the device.
  {
    std::unique_lock<std::mutex> lock(world().mutex);
    world().hung_released = true;
    world().changed.notify_all();
    EXPECT_TRUE(world().changed.wait_for(lock, 5s, [] { return world().hung_returned; }));
  }
  for (int waited = 0; waited < 5000 && world().open_devices.load() != 0; ++waited) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(world().open_devices.load(), 0);
  std::remove(log.c_str());
}

}  // namespace
}  // namespace tarvik
