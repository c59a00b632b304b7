#include "platform/audio/square_wave.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace tarvik {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int64_t kClock = kPitClocksPerSecond.count();
// Beyond this many fractional positions the table is quantised: 4096 steps
// of a sample are far below anything audible.
constexpr std::int64_t kMaxPhases = 4096;
// Pass band up to about 18 kHz at 48 kHz, stop band from Nyquist on.
constexpr double kCutoff = 0.4375;  // of the sample rate
constexpr int kGrid = 512;          // integration points per sample

// 4-term Blackman-Harris over u in [-1, 1]: side lobes below -92 dB.
double window(double u) {
  return 0.35875 + 0.48829 * std::cos(kPi * u) + 0.14128 * std::cos(2 * kPi * u) +
         0.01168 * std::cos(3 * kPi * u);
}

double lowpass(double x) {
  const double y = 2 * kCutoff * x;
  const double sinc = y == 0 ? 1.0 : std::sin(kPi * y) / (kPi * y);
  return 2 * kCutoff * sinc * window(x / SquareWave::kLookahead);
}

}  // namespace

SquareWave::SquareWave(int sample_rate, int level)
    : rate_(sample_rate),
      level_(level),
      lowest_divisor_(static_cast<std::uint16_t>(std::clamp<std::int64_t>(2 * kClock / sample_rate + 1, 2, 65535))),
      residual_(kRing, 0.0),
      step_(kRing, 0.0) {
  assert(sample_rate > 0 && sample_rate < kClock);
  const std::int64_t g = std::gcd(kClock, static_cast<std::int64_t>(sample_rate));
  if (kClock / g <= kMaxPhases) {
    phase_count_ = kClock / g;
    phase_divisor_ = g;
  } else {
    phase_count_ = kMaxPhases;
    phase_divisor_ = 0;
  }
  buildTable();
}

void SquareWave::buildTable() {
  // The step response of the kernel, integrated on a fine grid and scaled
  // so that it ends at exactly 1.
  constexpr int n = kLookahead;
  const int points = 2 * n * kGrid + 1;
  std::vector<double> integral(points, 0.0);
  double prev = lowpass(-n);
  for (int i = 1; i < points; ++i) {
    const double cur = lowpass(-n + static_cast<double>(i) / kGrid);
    integral[i] = integral[i - 1] + (prev + cur) / (2.0 * kGrid);
    prev = cur;
  }
  const double total = integral.back();
  auto step_response = [&](double x) {
    if (x <= -n) return 0.0;
    if (x >= n) return 1.0;
    const double pos = (x + n) * kGrid;
    const int i = std::min(static_cast<int>(pos), points - 2);
    const double frac = pos - i;
    return (integral[i] + (integral[i + 1] - integral[i]) * frac) / total;
  };

  // Row `phase`: the edge lies `phase / phase_count_` into sample k0; tap j
  // is sample k0 - n + 1 + j, whose centre is x samples after the edge. The
  // plain step lands on sample k0 + 1; the row holds what corrects it.
  table_.assign(static_cast<std::size_t>(phase_count_) * 2 * n, 0.0f);
  for (std::int64_t phase = 0; phase < phase_count_; ++phase) {
    const double f = static_cast<double>(phase) / static_cast<double>(phase_count_);
    for (int j = 0; j < 2 * n; ++j) {
      const int offset = j - n + 1;
      const double x = offset + 0.5 - f;
      const double plain = offset >= 1 ? 1.0 : 0.0;
      table_[static_cast<std::size_t>(phase * 2 * n + j)] = static_cast<float>(step_response(x) - plain);
    }
  }
}

std::int64_t SquareWave::sampleIndex(PitClocks when, int sample_rate) {
  const __int128 s = static_cast<__int128>(when.count()) * sample_rate;
  __int128 q = s / kClock;
  if (s % kClock != 0 && s < 0) --q;
  return static_cast<std::int64_t>(q);
}

PitClocks SquareWave::timeOfSample(std::int64_t sample, int sample_rate) {
  const __int128 s = static_cast<__int128>(sample) * kClock;
  __int128 q = s / sample_rate;
  if (s % sample_rate != 0 && s > 0) ++q;
  return PitClocks{q};
}

PitClocks SquareWave::openFrom() const { return std::max(horizon_, last_change_); }

std::int64_t SquareWave::renderableEnd(PitClocks known) const {
  return std::max(position_, sampleIndex(known, rate_) - kLookahead);
}

std::int64_t SquareWave::silenceAhead() const {
  if (divisor_ != 0) return 0;
  if (changes_.empty()) return INT64_MAX / 4;
  // Room for the look-ahead of the block that renders up to the change.
  const std::int64_t next = sampleIndex(changes_.front().when, rate_);
  return std::max<std::int64_t>(0, next - position_ - 2 * kLookahead - kBlock);
}

void SquareWave::skipSilence(std::int64_t count) {
  count = std::min(count, silenceAhead());
  // The last edge's ringing may still be in the rings: play it out first.
  std::int16_t scratch[kBlock];
  for (int flushed = 0; count > 0 && flushed < 2 * kLookahead; flushed += kBlock) {
    const int n = static_cast<int>(std::min<std::int64_t>(count, kBlock));
    renderBlock(scratch, n);
    count -= n;
  }
  position_ += count;
  horizon_ = std::max(horizon_, timeOfSample(position_ + kLookahead, rate_));
}

void SquareWave::change(PitClocks when, std::uint16_t divisor) {
  when = std::max(when, openFrom());
  last_change_ = when;
  changes_.push_back(Change{when, divisor});
}

void SquareWave::render(std::span<std::int16_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(kBlock, out.size() - done));
    renderBlock(out.data() + done, count);
    done += static_cast<std::size_t>(count);
  }
}

void SquareWave::renderBlock(std::int16_t* out, int count) {
  const std::int64_t end = position_ + count;
  advanceTo(timeOfSample(end + kLookahead, rate_));
  for (int i = 0; i < count; ++i) {
    const std::size_t slot = static_cast<std::size_t>((position_ + i) & (kRing - 1));
    level_now_ += step_[slot];
    step_[slot] = 0.0;
    const double v = std::clamp(level_now_ + residual_[slot], -32768.0, 32767.0);
    residual_[slot] = 0.0;
    out[i] = static_cast<std::int16_t>(std::lround(v));
  }
  position_ = end;
}

void SquareWave::advanceTo(PitClocks limit) {
  for (;;) {
    const PitClocks edge_time = divisor_ != 0 ? next_edge_ : kForever;
    const PitClocks change_time = changes_.empty() ? kForever : changes_.front().when;
    // A change at the same time as an edge goes first: silence at t drops
    // the edge at t, a new divisor is taken up by it.
    if (change_time <= edge_time) {
      if (change_time >= limit) break;
      const Change c = changes_.front();
      changes_.pop_front();
      applyChange(c);
    } else {
      if (edge_time >= limit) break;
      oscillatorEdge();
    }
  }
  horizon_ = std::max(horizon_, limit);
}

void SquareWave::applyChange(const Change& c) {
  const std::uint16_t wanted = c.divisor >= lowest_divisor_ ? c.divisor : 0;
  if (divisor_ == 0) {
    if (wanted == 0) return;
    // The gate opens: the counter reloads and the output starts high.
    addStep(c.when, level_);
    divisor_ = wanted;
    pending_ = 0;
    high_ = true;
    next_edge_ = c.when + PitClocks{(wanted + 1) / 2};
  } else if (wanted == 0) {
    addStep(c.when, high_ ? -level_ : level_);
    divisor_ = 0;
    pending_ = 0;
  } else {
    pending_ = wanted == divisor_ ? 0 : wanted;
  }
}

void SquareWave::oscillatorEdge() {
  const PitClocks t = next_edge_;
  if (pending_ != 0) {
    divisor_ = pending_;
    pending_ = 0;
  }
  if (high_) {
    addStep(t, -2.0 * level_);
    high_ = false;
    next_edge_ = t + PitClocks{divisor_ / 2};
  } else {
    addStep(t, 2.0 * level_);
    high_ = true;
    next_edge_ = t + PitClocks{(divisor_ + 1) / 2};
  }
}

void SquareWave::addStep(PitClocks when, double height) {
  const __int128 s = static_cast<__int128>(when.count()) * rate_;
  const std::int64_t k0 = static_cast<std::int64_t>(s / kClock);
  const std::int64_t rem = static_cast<std::int64_t>(s % kClock);
  const std::int64_t phase = phase_divisor_ != 0 ? rem / phase_divisor_ : rem * phase_count_ / kClock;
  const float* row = &table_[static_cast<std::size_t>(phase * 2 * kLookahead)];
  const std::int64_t first = k0 - kLookahead + 1;
  assert(k0 + kLookahead < position_ + kRing);
  for (int j = 0; j < 2 * kLookahead; ++j) {
    const std::int64_t k = first + j;
    if (k < position_) continue;  // only before the very first sample
    residual_[static_cast<std::size_t>(k & (kRing - 1))] += height * row[j];
  }
  if (k0 + 1 < position_) {
    level_now_ += height;
  } else {
    step_[static_cast<std::size_t>((k0 + 1) & (kRing - 1))] += height;
  }
}

}  // namespace tarvik
