#include "platform/audio/tone_stream.h"

namespace tarvik {
namespace {

// Before the stream starts the changes only wait; far more than a start-up
// sends, and what is dropped (the oldest) has long been overtaken.
constexpr std::size_t kBacklog = 4096;
// A late change moves the stream this much further ahead than it needed.
constexpr PitClocks kLateMargin = 2 * kPitClocksPerSecond / 1000;
// The device asks for buffers a little early or late, and the first ones in
// a burst: it has fallen behind only when it is this many buffers behind its
// best, and catching up leaves it the jitter's worth behind.
constexpr std::int64_t kBehindBuffers = 4;
constexpr std::int64_t kJitterBuffers = 2;
// Following the device's clock: steps of a quarter millisecond, each
// lengthening or shortening the rest that is playing, never a tone (a step
// inside a tone would move a joined change of pitch to another half cycle).
// A rest takes one step, and one more for each further 50 ms it lasts,
// three at most, so that none is off by as much as a millisecond.
constexpr PitClocks kDriftStep = kPitClocksPerSecond / 4000;  // 0.25 ms
constexpr PitClocks kStepEvery = kPitClocksPerSecond / 20;
constexpr int kMostStepsInARest = 3;
// The sound moves later as soon as the device runs ahead by two steps
// (callback jitter stays below), so changes keep coming in time; earlier
// only once it has fallen behind by a few milliseconds, since a server
// that merely asks for its buffers a little later for a while need not
// move the sound.
constexpr PitClocks kDriftAhead = 2 * kDriftStep;
constexpr PitClocks kDriftBehind = kPitClocksPerSecond * 3 / 1000;
// No step right after a change: a note joined to the next stops and starts
// again at one instant, and the two changes may come in different callbacks.
constexpr PitClocks kChangeSettle = kPitClocksPerSecond * ToneStream::kWakeSlackMs / 1000;
// The device's lead is taken as the one to keep this many seconds after it
// starts: a server settles its own buffering in the first seconds (PipeWire
// asks some 18 ms further ahead in its first second than later), which is
// no drift of its clock.
constexpr int kFollowAfterSeconds = 3;

}  // namespace

ToneStream::ToneStream(const Clock& clock, int sample_rate) : origin_(clock.origin()), wave_(sample_rate) {
  queue_.reserve(256);
  taken_.reserve(256);
}

void ToneStream::setLatency(int samples) { latency_samples_ = std::max(samples, 0); }

void ToneStream::push(const ToneChange& change) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The main flow and the tick thread stamp their changes each on its own;
  // one may come a moment behind the other.
  const PitClocks when = std::max(change.when, last_when_);
  last_when_ = when;
  if (!started_.load() && queue_.size() >= kBacklog) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() / 2));
  }
  queue_.push_back(ToneChange{when, change.divisor});
  pushed_.fetch_add(1);
}

void ToneStream::render(std::span<std::int16_t> out) {
  const int rate = wave_.sampleRate();
  const PitClocks now = origin_.now();
  if (paused_.load()) {
    if (!resuming_.load()) {
      wave_.render(out);
      rendered_.store(wave_.position());
      return;
    }
    paused_.store(false);
  }
  if (!started_.load()) {
    start_time_ = now;
    lag_origin_ = now;
    shift_.store(SquareWave::timeOfSample(latency_samples_, rate) - start_time_);
    window_end_ = rate / 2;
    follow_from_ = kFollowAfterSeconds * rate;
    gaps_from_ = rate;
    restart_latency_.store(-1);
    resuming_.store(false);
    started_.store(true);
  } else if (const int latency = restart_latency_.exchange(-1); latency >= 0) {
    resuming_.store(false);
    retime(now, rate, latency);
  } else if (resuming_.exchange(false)) {
    resumeTie(now, rate);
  } else if (wave_.position() >= gaps_from_) {
    // From the first second on: a server may take its time to get going.
    const PitClocks gap = now - last_callback_;
    if (gap > longest_gap_.load()) longest_gap_.store(gap);
    if (gap > SquareWave::timeOfSample(static_cast<std::int64_t>(out.size()) * 3 / 2, rate)) {
      long_gaps_.fetch_add(1);
      dry_signs_.fetch_add(1);
    }
  }
  last_callback_ = now;
  // Samples the clock has run beyond what the device has asked for.
  const std::int64_t lag = SquareWave::sampleIndex(now - lag_origin_, rate) - wave_.position();
  if (lag < min_lag_.load()) min_lag_.store(lag);
  last_lag_.store(lag);
  // Stalls are measured from the device's recent best, so that a device
  // slower than the clock is followed, not taken for one that stalled.
  const std::int64_t recent_best = std::min(window_min_, previous_window_min_);
  if (wave_.position() >= window_end_) {
    previous_window_min_ = window_min_;
    window_min_ = lag;
    window_end_ = wave_.position() + rate / 2;
  } else {
    window_min_ = std::min(window_min_, lag);
  }
  // Never wait for a sender (it may be preempted holding the lock): what it
  // sends is due a latency later, and the next callback takes it.
  std::uint64_t placing = placed_.load();
  if (mutex_.try_lock()) {
    taken_.swap(queue_);
    placing = pushed_.load();
    mutex_.unlock();
  }
  PitClocks shift = shift_.load();
  for (const ToneChange& c : taken_) {
    PitClocks t = c.when + shift;
    // What was sent before the stream started is past: only where it left
    // the speaker counts. A later change that missed its sample is late.
    if (c.when >= start_time_ && t < wave_.openFrom()) {
      const PitClocks late = wave_.openFrom() - t;
      shift += late + kLateMargin;
      shift_.store(shift);
      // On the new shift like every change after it: a change due at the
      // same instant (a note joined to the next) stays joined.
      t = c.when + shift;
      late_count_.fetch_add(1);
      if (late > late_max_.load()) late_max_.store(late);
    }
    wave_.change(std::max(t, PitClocks{0}), c.divisor);
    last_change_time_ = c.when;
    last_taken_when_.store(c.when);
    last_divisor_ = c.divisor;
    rest_steps_ = 0;
  }
  taken_.clear();
  // Behind by more than callback jitter and the first callbacks' burst: the
  // device lost time. Skipping the silence it owes brings the sound back to
  // its place after the clock.
  const auto frames = static_cast<std::int64_t>(out.size());
  const std::int64_t behind = lag - recent_best;
  if (behind > kBehindBuffers * frames) {
    const std::int64_t skip = std::min(behind - kJitterBuffers * frames, wave_.silenceAhead());
    if (skip > 0) {
      wave_.skipSilence(skip);
      skipped_.fetch_add(skip);
      if (wave_.position() >= gaps_from_) dry_signs_.fetch_add(1);
      // The device's lead after catching up is the one to keep.
      following_ = false;
      follow_from_ = wave_.position() + rate;
    }
  }
  followDrift(now, rate);
  resting_.store(last_divisor_ == 0);
  wave_.render(out);
  rendered_.store(wave_.position());
  placed_.store(placing);
}

bool ToneStream::quietFor(PitClocks quiet) const {
  // Counted before the state they vouch for is read: the render stores its
  // count last.
  if (!started_.load() || changesWaiting() || !resting_.load()) return false;
  const PitClocks last = last_taken_when_.load();
  if (origin_.now() - last < quiet) return false;
  return sampleFor(last) + 2 * SquareWave::kLookahead <= rendered();
}

void ToneStream::followDrift(PitClocks now, int rate) {
  // The device's lead over the clock as it is now, in clock time.
  const std::int64_t lead = -std::min(window_min_, previous_window_min_);
  const PitClocks lead_time = lead * kPitClocksPerSecond / rate;
  const PitClocks followed = drift_followed_.load();
  if (!following_) {
    if (wave_.position() < follow_from_) return;
    following_ = true;
    reference_lead_ = lead_time - followed;
  }
  const PitClocks lasted = now - last_change_time_;
  if (last_divisor_ != 0 || lasted < kChangeSettle) return;
  if (rest_steps_ >= std::min<std::int64_t>(kMostStepsInARest, 1 + lasted / kStepEvery)) return;
  // How much further ahead the device asks than when following began,
  // beyond what the rests have followed (negative: behind).
  const PitClocks ahead = lead_time - reference_lead_ - followed;
  if (ahead > -kDriftBehind && ahead < kDriftAhead) return;
  const PitClocks step = ahead > PitClocks{0} ? kDriftStep : -kDriftStep;
  shift_.store(shift_.load() + step);
  drift_followed_.store(followed + step);
  ++rest_steps_;
}

void ToneStream::watchAfresh(std::int64_t position, int rate) {
  window_min_ = 0;
  previous_window_min_ = 0;
  window_end_ = position + rate / 2;
  following_ = false;
  follow_from_ = position + kFollowAfterSeconds * rate;
  gaps_from_ = position + rate;
}

void ToneStream::resumeTie(PitClocks now, int rate) {
  // Where a device that had played on would be: the pause's silence is
  // skipped, so the clock keeps the tie it had, and the device, its
  // buffers emptied, starts afresh as it did at lag 0. The rests it had
  // moved to follow the device's clock are the fresh device's lead.
  const std::int64_t owed =
      SquareWave::sampleIndex(now - lag_origin_ + drift_followed_.load(), rate) - wave_.position();
  if (owed > 0) wave_.skipSilence(owed);
  const std::int64_t position = wave_.position();
  watchAfresh(position, rate);
}

void ToneStream::retime(PitClocks now, int rate, int latency) {
  latency_samples_ = latency;
  const std::int64_t position = wave_.position();
  const PitClocks wanted = SquareWave::timeOfSample(position + latency, rate) - now;
  if (wanted > shift_.load()) shift_.store(wanted);
  lag_origin_ = now - SquareWave::timeOfSample(position, rate);
  min_lag_.store(0);
  last_lag_.store(0);
  watchAfresh(position, rate);
}

std::int64_t ToneStream::sampleFor(PitClocks when) const {
  if (!started_.load()) return -1;
  return SquareWave::sampleIndex(when + shift_.load(), wave_.sampleRate());
}

}  // namespace tarvik
