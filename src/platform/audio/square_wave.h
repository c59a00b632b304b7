#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/pit_time.h"

namespace tarvik {

// The speaker's square wave as 16-bit samples.
//
// Timer channel 2 in mode 3 is high for ceil(d/2) clocks and low for
// floor(d/2); a new divisor takes effect at the end of the current half
// cycle, as on the PIT, so a legato change of pitch has no glitch. Silence
// is 0, a tone swings between +level and -level.
//
// Every edge is a band-limited step (an integrated windowed sinc) placed at
// its exact fractional sample, so no harmonic folds back below Nyquist and
// a tone whose pitch lies above Nyquist is silent. Sample n stands for the
// instant (n + 0.5) / rate; an edge at time t falls in sample
// t * rate / 1,190,000, computed in integers from the same origin as the
// clock, so lengths never drift. The step's kernel reaches kLookahead
// samples either side, which is why render() needs the changes that far
// ahead of what it writes.
class SquareWave {
 public:
  static constexpr int kLookahead = 32;
  // -12 dBFS: 32767 * 10^(-12/20), whole so that the sum of steps is exact.
  static constexpr int kDefaultLevel = 8231;

  explicit SquareWave(int sample_rate, int level = kDefaultLevel);

  // The sample holding time `when` (floor of when * rate / 1,190,000).
  static std::int64_t sampleIndex(PitClocks when, int sample_rate);
  // The first time whose sample is `sample` or later.
  static PitClocks timeOfSample(std::int64_t sample, int sample_rate);

  int sampleRate() const { return rate_; }
  int level() const { return level_; }
  // The next sample render() writes.
  std::int64_t position() const { return position_; }
  // The earliest time a change still takes effect exactly: what render()
  // has written fixes every edge before the time of position() + kLookahead.
  PitClocks openFrom() const;

  // From `when` on the speaker sounds at 1,190,000 / divisor Hz, or is silent
  // for divisor 0. A time before openFrom() or before the previous change is
  // moved up to it.
  void change(PitClocks when, std::uint16_t divisor);

  // Writes the next out.size() samples. Changes before the time of sample
  // position() + out.size() + kLookahead must have been given by then; later
  // ones are kept for the next call.
  void render(std::span<std::int16_t> out);
  // The last sample that may be rendered once every change before `known`
  // has been given (exclusive end).
  std::int64_t renderableEnd(PitClocks known) const;

  // How many samples from position() on are silence for sure: nothing
  // sounds and no change given so far falls among them.
  std::int64_t silenceAhead() const;
  // Moves position() on over `count` samples of silence (at most
  // silenceAhead()) without writing them.
  void skipSilence(std::int64_t count);

 private:
  struct Change {
    PitClocks when;
    std::uint16_t divisor;
  };

  void buildTable();
  void advanceTo(PitClocks limit);
  void applyChange(const Change& c);
  void oscillatorEdge();
  void addStep(PitClocks when, double height);
  void renderBlock(std::int16_t* out, int count);

  int rate_;
  int level_;
  std::uint16_t lowest_divisor_;  // below this the pitch is above Nyquist
  std::int64_t phase_count_;      // fractional positions the table holds
  std::int64_t phase_divisor_;    // remainder / phase_divisor_ = phase, or 0 to scale
  std::vector<float> table_;      // phase_count_ rows of 2 * kLookahead residuals

  // Ring buffers over the samples still to be written: the residuals of the
  // steps and the steps themselves (the plain level changes at their sample).
  static constexpr int kRing = 256;
  static constexpr int kBlock = 64;
  std::vector<double> residual_;
  std::vector<double> step_;
  double level_now_ = 0;
  std::int64_t position_ = 0;
  PitClocks horizon_{0};  // every edge before it is in the rings

  std::deque<Change> changes_;
  PitClocks last_change_{0};

  // The oscillator: divisor 0 is silent.
  std::uint16_t divisor_ = 0;
  std::uint16_t pending_ = 0;  // takes effect at the next edge
  bool high_ = false;
  PitClocks next_edge_{0};
};

}  // namespace tarvik
