// sound_latency_probe: how long after the program's clock says a note
// starts its first sample reaches the sound server's sink.
//
// Plays short notes through the program's own audio device (DeviceAudio on
// the real clock, the driver TARVIK_AUDIO_DRIVER names) and records the null
// sink's monitor through the PulseAudio protocol at the same time, in reads
// of a millisecond, each stamped on the same clock. A null sink takes its
// samples on the system clock, block by block, and hands each block to the
// monitor as it takes it. A read that had to wait was answered by a fresh
// block, so its first sample is at most as old as the wait's end: the
// lowest "end of wait less the sample's place" over the reads near a note
// ties the recording to the clock, erring late by no more than the server's
// hand-over. The note's first sample then has a clock time, and its
// distance from the note's clock event is the latency.
//
// Usage: sound_latency_probe [--notes N] [--log FILE] [--source NAME] [--fragment-ms MS] [--rest-ms R]
//   R: the shortest rest before a note (default 150; each is up to 100 ms
//   longer). Rests beyond the device's quiet period let it pause at rest,
//   so each note wakes it again.
//   MS: what the recorder asks the server for at a time (default 5). On
//   PipeWire the smallest a client asks for sets every client's cycle, so
//   there it must not be below the program's own (10 ms: 512 frames).
// Prints one line per note and a summary line
//   latency: N notes, median M ms, max X ms, G glitches
// (a glitch: a note heard longer or shorter than played, by a millisecond).
// Exits 1 when the device or the recorder cannot be opened.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/pc/clock.h"
#include "platform/audio/square_wave.h"

namespace {

using tarvik::kPitClocksPerSecond;
using tarvik::PitClocks;

constexpr int kRate = tarvik::DeviceAudio::kSampleRate;
constexpr int kReadFrames = kRate / 1000;  // 1 ms
constexpr std::uint16_t kDivisor = 2705;   // 440 Hz
constexpr int kNoteMs = 80;

// A read that waited for its samples: the first one's place, and when the
// wait ended.
struct Fragment {
  std::int64_t start_frame;
  PitClocks arrived;
};

class Recorder {
 public:
  Recorder(const tarvik::Clock& clock, const std::string& source, int fragment_ms) : clock_(clock) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(kRate / 1000 * fragment_ms * 2);
    int error = 0;
    pa_ = pa_simple_new(nullptr, "sound latency probe", PA_STREAM_RECORD, source.c_str(), "monitor", &spec, nullptr,
                        &attr, &error);
    if (pa_ == nullptr) error_ = pa_strerror(error);
  }
  ~Recorder() {
    stop();
    if (pa_ != nullptr) pa_simple_free(pa_);
  }

  const std::string& error() const { return error_; }
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  bool hearing() const { return hearing_.load(); }
  const std::vector<std::int16_t>& samples() const { return samples_; }
  const std::vector<Fragment>& fragments() const { return fragments_; }

 private:
  void run() {
    std::vector<std::int16_t> chunk(kReadFrames);
    const PitClocks waited = kPitClocksPerSecond / 4000;
    while (running_) {
      int error = 0;
      const PitClocks asked = clock_.now();
      if (pa_simple_read(pa_, chunk.data(), chunk.size() * 2, &error) < 0) break;
      const PitClocks now = clock_.now();
      if (now - asked > waited) fragments_.push_back(Fragment{static_cast<std::int64_t>(samples_.size()), now});
      samples_.insert(samples_.end(), chunk.begin(), chunk.end());
      hearing_.store(true);
    }
  }

  const tarvik::Clock& clock_;
  pa_simple* pa_ = nullptr;
  std::string error_;
  std::atomic<bool> running_{true};
  std::atomic<bool> hearing_{false};
  std::thread thread_;
  std::vector<std::int16_t> samples_;
  std::vector<Fragment> fragments_;
};

// The clock time of recorded frame `frame`, from the waited reads within a
// second (the server's clock may run a little off the system's).
double clockOfFrame(const std::vector<Fragment>& fragments, std::int64_t frame) {
  double best = INFINITY;
  for (const Fragment& f : fragments) {
    if (std::llabs(f.start_frame - frame) > kRate) continue;
    const double at =
        static_cast<double>(f.arrived.count()) - static_cast<double>(f.start_frame - frame) * kPitClocksPerSecond.count() / kRate;
    best = std::min(best, at);
  }
  return best;
}

struct Onset {
  std::int64_t frame;
  std::int64_t length;  // samples at half level or more, with short gaps
};

// Tones after at least 40 ms of quiet: where the magnitude first reaches
// half the level, and how long it stays loud.
std::vector<Onset> findOnsets(const std::vector<std::int16_t>& samples) {
  const int half = tarvik::SquareWave::kDefaultLevel / 2;
  const std::int64_t quiet_needed = kRate / 25;
  std::vector<Onset> onsets;
  std::int64_t last_loud = -quiet_needed;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(samples.size()); ++i) {
    if (std::abs(samples[static_cast<std::size_t>(i)]) < half) continue;
    if (i - last_loud >= quiet_needed) onsets.push_back(Onset{i, 0});
    last_loud = i;
    if (!onsets.empty()) onsets.back().length = i - onsets.back().frame + 1;
  }
  return onsets;
}

double ms(double clocks) { return 1000.0 * clocks / kPitClocksPerSecond.count(); }

}  // namespace

int main(int argc, char** argv) {
  int notes = 40;
  std::string log_path = "/dev/null";
  std::string source = "tsink.monitor";
  int fragment_ms = 5;
  int shortest_rest_ms = 150;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--notes") {
      notes = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--log") {
      log_path = argv[i + 1];
    } else if (arg == "--source") {
      source = argv[i + 1];
    } else if (arg == "--fragment-ms") {
      fragment_ms = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--rest-ms") {
      shortest_rest_ms = std::max(50, std::atoi(argv[i + 1]));
    }
  }

  tarvik::RealClock clock;
  Recorder recorder(clock, source, fragment_ms);
  if (!recorder.error().empty()) {
    std::fprintf(stderr, "sound_latency_probe: cannot record %s: %s\n", source.c_str(), recorder.error().c_str());
    return 1;
  }
  recorder.start();
  // A fresh null sink runs on its longest latency until the recorder's
  // stream is running: the player starts after that.
  while (!recorder.hearing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tarvik::DeviceAudio audio(clock, {.answer_timeout_ms = 3000, .log_path = log_path, .drivers = {}, .make_device = nullptr});
  audio.start();
  // The device opens off this thread; a server settles on its latency
  // within the first second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  if (const std::string notice = audio.takeNotice(); !notice.empty()) {
    std::fprintf(stderr, "sound_latency_probe: %s\n", notice.c_str());
    return 1;
  }

  // Rests of varied length, so the notes fall at every point of the
  // server's and the recorder's cycles.
  std::vector<PitClocks> starts;
  unsigned seed = 12345;
  for (int n = 0; n < notes; ++n) {
    seed = seed * 1103515245u + 12345u;
    const int rest_ms = shortest_rest_ms + static_cast<int>((seed >> 16) % 101);
    std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
    const PitClocks on = clock.now();
    audio.toneChanged({on, kDivisor});
    starts.push_back(on);
    const PitClocks off = on + kNoteMs * kPitClocksPerSecond / 1000;
    clock.sleepUntil(off);
    audio.toneChanged({off, 0});
  }
  const PitClocks end = clock.now() + kPitClocksPerSecond / 5;
  audio.finish(end);
  clock.sleepUntil(end + kPitClocksPerSecond / 5);
  recorder.stop();

  const std::vector<Onset> onsets = findOnsets(recorder.samples());
  if (onsets.size() != starts.size()) {
    std::printf("sound_latency_probe: %zu notes played, %zu heard\n", starts.size(), onsets.size());
    return 1;
  }
  std::vector<double> latencies;
  int glitches = 0;
  const std::int64_t note_frames = kRate * kNoteMs / 1000;
  for (std::size_t n = 0; n < onsets.size(); ++n) {
    const double heard = clockOfFrame(recorder.fragments(), onsets[n].frame);
    const double latency_ms = ms(heard - static_cast<double>(starts[n].count()));
    // A tone cut short or drawn out: the server ran dry in it.
    const bool glitch = std::llabs(onsets[n].length - note_frames) > kRate / 1000;
    glitches += glitch ? 1 : 0;
    latencies.push_back(latency_ms);
    std::printf("note %2zu: %6.1f ms%s\n", n + 1, latency_ms, glitch ? " (length wrong)" : "");
  }
  std::vector<double> sorted = latencies;
  std::sort(sorted.begin(), sorted.end());
  std::printf("latency: %zu notes, median %.1f ms, max %.1f ms, %d glitches\n", sorted.size(),
              sorted[sorted.size() / 2], sorted.back(), glitches);
  return 0;
}
