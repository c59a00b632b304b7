#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/audio/square_wave.h"

namespace tarvik {

// What the audio device's callback plays, without the device: the changes
// the main flow and the tick thread send, placed on the stream's samples.
//
// When the stream starts (the first render), a clock time t is tied to the
// stream sample (t - start) * rate / 1,190,000 plus a fixed latency, so the
// change stamped at t is heard exactly `latency` after t and lengths come
// out sample-exact however long the program plays. A change that arrives
// after its sample was rendered is played at once, and the latency grows by
// that much so the next ones are on time again. A device that falls behind
// the clock (an underrun, a server slow to start) catches up by skipping
// the silence it owes, at the next rest.
//
// A device's sample clock is never quite the system clock (a sound card's
// crystal, a server's timer): over minutes it asks for its buffers earlier
// or later by milliseconds. From the third second on the stream follows
// that drift in steps of a quarter millisecond, each lengthening or
// shortening a rest a little, so that no change comes late, every tone
// keeps its length and no rest is off by as much as a millisecond.
class ToneStream {
 public:
  // Beyond two buffers and the step's look-ahead, room for the main flow and
  // the tick thread waking late: a device plays this much further ahead.
  static constexpr int kWakeSlackMs = 5;

  // The stream keeps the clock's origin, not the clock: a device's thread
  // may call render() after the clock has gone.
  ToneStream(const Clock& clock, int sample_rate);

  // Before the first render: how far ahead of the clock the stream plays.
  void setLatency(int samples);
  int latencySamples() const { return latency_samples_; }

  // While no device renders (the old one closed, the new one not yet
  // started): the next render is a new device's first, `samples` ahead of
  // the clock. Its lead and callbacks are measured afresh; the sound moves
  // later when the new device needs more lead than the old one had, never
  // earlier, so what is placed stays in order.
  void restartOnNewDevice(int samples) { restart_latency_.store(std::max(samples, 0)); }
  // The device paused at rest (see quietFor) is about to play again, its
  // buffers emptied: its next render skips the silence of the pause, so
  // the stream goes on where a device that had played on would be and
  // every change keeps its sample.
  void resumeAfterRest() { resuming_.store(true); }
  // Before the device pauses at rest: a callback it still makes renders
  // silence and measures nothing (the pause is no stall), and takes no
  // change until resumeAfterRest().
  void pauseAtRest() { paused_.store(true); }
  bool resumePending() const { return resuming_.load(); }
  // Whether the speaker has been silent for `quiet` of clock time since the
  // last change, every change sent has been placed and the last one's
  // ringing rendered: the device may pause until the next change.
  bool quietFor(PitClocks quiet) const;
  // Changes sent that no render has taken yet.
  bool changesWaiting() const { return pushed_.load() != placed_.load(); }

  // Any thread. A time earlier than the change before it is moved up to it.
  void push(const ToneChange& change);
  // The audio thread: the next out.size() samples of the stream.
  void render(std::span<std::int16_t> out);

  bool started() const { return started_.load(); }
  // Samples rendered so far.
  std::int64_t rendered() const { return rendered_.load(); }
  // The stream sample at which clock time `when` sounds; -1 before the start.
  std::int64_t sampleFor(PitClocks when) const;
  int lateChanges() const { return late_count_.load(); }
  // How far the rests have moved the sound to follow the device's clock
  // (positive: later, for a device that runs fast).
  PitClocks driftFollowed() const { return drift_followed_.load(); }
  PitClocks latestLateness() const { return late_max_.load(); }
  // How much further the device has fallen behind the clock than it ever was
  // (underruns add up here), in samples, less the drift of a slow device
  // that the rests have followed. Callback jitter makes up to a buffer.
  std::int64_t fallenBehind() const {
    const std::int64_t followed =
        std::min(PitClocks{0}, drift_followed_.load()) * wave_.sampleRate() / kPitClocksPerSecond;
    return last_lag_.load() - min_lag_.load() + followed;
  }
  // Silence skipped to catch up, in samples.
  std::int64_t skipped() const { return skipped_.load(); }
  // The longest time between two callbacks: beyond the buffer's own length
  // the callback thread was kept waiting.
  PitClocks longestCallbackGap() const { return longest_gap_.load(); }
  int longCallbackGaps() const { return long_gaps_.load(); }
  // A callback kept waiting for more than one and a half buffers, or silence
  // skipped to catch up, from the device's first second on (a server may
  // take its time to get going): the device has run dry, or will on a
  // busier moment, with buffers this small.
  bool ranDry() const { return dry_signs_.load() > 0; }
  // Whether the last change taken silenced the speaker: moving the sound
  // later now draws out a rest, not a tone, since every change placed ends
  // in silence and the next one takes the new place.
  bool resting() const { return resting_.load(); }

 private:
  // A step in a rest towards where the device's clock has gone.
  void followDrift(PitClocks now, int rate);
  // The first render of a new device (see restartOnNewDevice).
  void retime(PitClocks now, int rate, int latency);
  // The first render after a pause at rest (see resumeAfterRest).
  void resumeTie(PitClocks now, int rate);
  // The device's lag, its drift and its gaps are watched again from
  // `position` on, as from a device's first sample.
  void watchAfresh(std::int64_t position, int rate);

  const TimeOrigin origin_;
  SquareWave wave_;
  int latency_samples_ = 0;

  std::mutex mutex_;  // guards queue_ and last_when_
  std::vector<ToneChange> queue_;
  PitClocks last_when_{0};

  std::vector<ToneChange> taken_;  // the audio thread's copy of the queue
  PitClocks start_time_{0};
  // The clock time of stream sample 0 for the device now rendering: the lag
  // is measured from it.
  PitClocks lag_origin_{0};
  std::atomic<int> restart_latency_{-1};
  std::atomic<bool> resuming_{false};
  std::atomic<bool> paused_{false};
  // Changes sent, and how many of them the renders have placed.
  std::atomic<std::uint64_t> pushed_{0};
  std::atomic<std::uint64_t> placed_{0};
  std::atomic<PitClocks> last_taken_when_{PitClocks{0}};  // the clock time of the last change placed
  std::int64_t gaps_from_ = 0;  // callback gaps count from this sample on
  std::atomic<bool> started_{false};
  std::atomic<PitClocks> shift_{PitClocks{0}};  // stream time = clock time + shift
  std::atomic<std::int64_t> rendered_{0};
  std::atomic<int> late_count_{0};
  std::atomic<PitClocks> late_max_{PitClocks{0}};
  std::atomic<std::int64_t> min_lag_{0};
  std::atomic<std::int64_t> last_lag_{0};
  std::atomic<std::int64_t> skipped_{0};
  // The lag's lowest value over the last half to whole second of samples:
  // the device's lead as it is now, free of one late callback.
  std::int64_t window_min_ = 0;
  std::int64_t previous_window_min_ = 0;
  std::int64_t window_end_ = 0;
  bool following_ = false;
  std::int64_t follow_from_ = 0;  // the sample from which on the drift is followed
  PitClocks reference_lead_{0};  // the device's lead then
  std::atomic<PitClocks> drift_followed_{PitClocks{0}};
  std::uint16_t last_divisor_ = 0;  // of the last change given to the wave
  PitClocks last_change_time_{0};
  int rest_steps_ = 0;  // taken in the rest since then
  PitClocks last_callback_{0};
  std::atomic<PitClocks> longest_gap_{PitClocks{0}};
  std::atomic<int> long_gaps_{0};
  std::atomic<int> dry_signs_{0};
  std::atomic<bool> resting_{true};
};

}  // namespace tarvik
