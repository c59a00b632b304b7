/*
 * Turns a stream of samples into tones, rests and dropouts with their times, and prints them as
 * text. The level has to be known first, because Listener and DropoutFinder both take half of it
 * as their threshold. Samples held in memory are therefore walked more than once, and a file is
 * read in two passes. Both finders keep their position and previous sample between calls to feed,
 * so blocks may be cut anywhere but must come in order. Their finish closes a run still open and
 * moves the results out, so it is called once, after the last block.
 */
#include "tone_analysis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace toneprint {
namespace {

// A change of period by more than this inside a run is a new note.
constexpr double kPitchStep = 0.015;

// A histogram of magnitudes: the level is the median magnitude of the
// samples above a quarter of the peak, which for square waves is their
// amplitude, whatever the ringing at the edges.
class LevelMeter {
 public:
  void add(std::span<const float> samples) {
    for (const float x : samples) {
      // Clamped to full scale; a magnitude of exactly 1.0 would still index one past the end,
      // hence the min on the bin as well.
      const double a = std::min(1.0, static_cast<double>(std::fabs(x)));
      peak_ = std::max(peak_, a);
      ++bins_[std::min<std::size_t>(kBins - 1, static_cast<std::size_t>(a * kBins))];
    }
  }
  double level() const {
    // Silence or no samples at all gives 0, which callers take as nothing to listen for.
    if (peak_ <= 0) return 0;
    const std::size_t from = static_cast<std::size_t>(peak_ / 4 * kBins);
    std::uint64_t total = 0;
    for (std::size_t b = from; b < kBins; ++b) total += bins_[b];
    std::uint64_t seen = 0;
    for (std::size_t b = from; b < kBins; ++b) {
      seen += bins_[b];
      // The first bin at which half the counted samples are reached holds the median; its middle
      // is returned. A steady 0.5 falls in bin 4096 and gives 4096.5 / 8192, about 0.50006.
      if (2 * seen >= total) return (static_cast<double>(b) + 0.5) / kBins;
    }
    return peak_;
  }

 private:
  static constexpr std::size_t kBins = 8192;
  std::vector<std::uint64_t> bins_ = std::vector<std::uint64_t>(kBins, 0);
  double peak_ = 0;
};

Heard analyseWith(const std::vector<float>& samples, int rate) {
  Heard heard;
  heard.sample_rate = rate;
  heard.length_ms = 1000.0 * static_cast<double>(samples.size()) / rate;
  heard.level = estimateLevel(samples);
  if (heard.level <= 0) return heard;
  Listener listener(rate, heard.level);
  listener.feed(samples);
  heard.parts = listener.finish();
  DropoutFinder dropouts(rate, heard.level);
  dropouts.feed(samples);
  heard.dropouts = dropouts.finish();
  return heard;
}

}  // namespace

std::vector<Part> Heard::tones() const {
  std::vector<Part> out;
  for (const Part& p : parts) {
    if (p.tone) out.push_back(p);
  }
  return out;
}

// The quiet limit becomes whole samples, at least one: 0.5 ms at 44100 Hz is 22.05, so 22.
Listener::Listener(int sample_rate, double level, double max_quiet_ms)
    : rate_(sample_rate),
      threshold_(level / 2),
      max_quiet_(std::max<std::int64_t>(1, std::llround(max_quiet_ms * sample_rate / 1000))) {}

double Listener::msAt(double sample_position) const { return (sample_position + 0.5) * 1000.0 / rate_; }

void Listener::feed(std::span<const float> samples) {
  for (const float x : samples) {
    const double a = std::fabs(x);
    const double a_prev = std::fabs(prev_);
    if (a >= threshold_) {
      if (!in_run_) {
        in_run_ = true;
        // Interpolates where the magnitude passed the threshold: from 0.2 to 0.6 with a threshold
        // of 0.4 is half a sample after the previous one. Outside a run the previous magnitude is
        // below the threshold, so the divisor is not zero.
        run_start_ = static_cast<double>(index_ - 1) + (threshold_ - a_prev) / (a - a_prev);
        crossings_.clear();
        armed_ = false;
        candidate_ = false;
      }
      last_loud_ = index_;
    } else if (in_run_) {
      // Taken only on the first quiet sample after a loud one. If the run goes on, the next drop
      // overwrites it, so a closed run ends at its last drop and not where the quiet limit ran
      // out.
      if (last_loud_ == index_ - 1) run_end_ = static_cast<double>(index_ - 1) + (a_prev - threshold_) / (a_prev - a);
      if (index_ - last_loud_ > max_quiet_) closeRun();
    }
    if (in_run_) {
      // A crossing is stored in three steps: a swing to minus the threshold arms it, a rise
      // through zero notes the place, and reaching plus the threshold confirms it. Ringing around
      // zero before that only moves the noted place to the latest rise.
      if (x <= -threshold_) {
        armed_ = true;
        candidate_ = false;
      } else if (armed_ && prev_ < 0 && x >= 0) {
        candidate_ = true;
        candidate_at_ = static_cast<double>(index_ - 1) + (-prev_) / (x - prev_);
      }
      // Not an else branch, since a steep edge can pass zero and reach the threshold in the same
      // sample.
      if (candidate_ && x >= threshold_) {
        crossings_.push_back(candidate_at_);
        candidate_ = false;
        armed_ = false;
      }
    }
    prev_ = x;
    ++index_;
  }
}

// Splits the finished run into notes by comparing each period with the running mean of the current
// note, then appends them to parts_, with a rest before the first if an earlier tone exists.
void Listener::closeRun() {
  in_run_ = false;
  const double run_end = run_end_;
  // Where the period changes for good, a new note begins. A period that
  // mixes the two (the timer takes a new divisor at the end of a half
  // cycle) puts the change in its middle.
  struct Segment {
    double start;
    std::size_t first;  // crossings [first, last]
    std::size_t last;
  };
  std::vector<Segment> segments{{run_start_, 0, crossings_.empty() ? 0 : crossings_.size() - 1}};
  const std::size_t n = crossings_.size();
  auto period = [&](std::size_t k) { return crossings_[k] - crossings_[k - 1]; };
  // Crossings between samples are only so exact: at high pitches a period
  // may be off by a few tenths of a sample.
  auto differ = [](double a, double b) { return std::fabs(a - b) > std::max(kPitchStep * b, 0.3); };
  constexpr std::size_t kConfirm = 3;  // periods that must agree on a new pitch
  double sum = n >= 2 ? period(1) : 0;
  std::size_t count = 1;
  for (std::size_t k = 2; k < n; ++k) {
    const double ref = sum / static_cast<double>(count);
    const double p = period(k);
    if (!differ(p, ref)) {
      sum += p;
      ++count;
      continue;
    }
    // period(k + kConfirm) needs that crossing to exist. With fewer periods left a change cannot
    // be confirmed, and the rest stays in the current note.
    if (k + kConfirm >= n) break;
    double ahead = 0;
    for (std::size_t j = k + 1; j <= k + kConfirm; ++j) ahead += period(j);
    ahead /= kConfirm;
    if (!differ(ahead, ref)) continue;  // one odd period
    segments.back().last = k - 1;
    if (!differ(p, ahead)) {
      // The new note starts at a crossing: period k is already its own.
      segments.push_back({crossings_[k - 1], k - 1, n - 1});
      sum = p;
    } else {
      // Period k is half the old note and half the new one.
      segments.push_back({crossings_[k - 1] + ref / 2, k, n - 1});
      ++k;
      sum = period(k);
    }
    count = 1;
  }
  // Read before anything is appended; -1 means no tone yet, so silence ahead of the first tone
  // gives no rest.
  const double prev_end = parts_.empty() ? -1 : parts_.back().start_ms + parts_.back().duration_ms;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const Segment& seg = segments[s];
    // Notes within one run abut: each ends where the next starts, and only the last takes the
    // run's end.
    const double end = s + 1 < segments.size() ? segments[s + 1].start : run_end;
    Part part;
    part.tone = true;
    part.start_ms = msAt(seg.start);
    part.duration_ms = msAt(end) - part.start_ms;
    if (n >= 2 && seg.last > seg.first) {
      part.periods = static_cast<int>(seg.last - seg.first);
      // Ten periods over 1000 samples at 44100 Hz give 441 Hz. With fewer than two crossings in
      // the segment, pitch and periods stay 0.
      part.pitch_hz = rate_ * part.periods / (crossings_[seg.last] - crossings_[seg.first]);
    }
    if (s == 0 && prev_end >= 0) {
      Part rest;
      rest.start_ms = prev_end;
      rest.duration_ms = part.start_ms - prev_end;
      parts_.push_back(rest);
    }
    parts_.push_back(part);
  }
  crossings_.clear();
}

std::vector<Part> Listener::finish() {
  if (in_run_) {
    // If the sound lasts to the final sample, no drop has set the end; otherwise feed already has.
    if (last_loud_ == index_ - 1) run_end_ = static_cast<double>(index_);
    closeRun();
  }
  return std::move(parts_);
}

DropoutFinder::DropoutFinder(int sample_rate, double level) : rate_(sample_rate), threshold_(level / 2) {}

void DropoutFinder::feed(std::span<const float> samples) {
  for (const float x : samples) {
    if (x == 0.0f) {
      if (zeros_from_ < 0) {
        zeros_from_ = index_;
        loud_before_ = std::fabs(prev_) >= threshold_;
      }
    } else if (zeros_from_ >= 0) {
      // index_ is still that of the first nonzero sample here, so its distance from zeros_from_ is
      // the number of zeros: 10 to 13 closed at 14 makes 4, just enough.
      closeRun(std::fabs(x) >= threshold_);
    }
    prev_ = x;
    ++index_;
  }
}

void DropoutFinder::closeRun(bool loud_after) {
  if (index_ - zeros_from_ >= kShortest && (loud_before_ || loud_after)) {
    Part p;
    p.start_ms = 1000.0 * static_cast<double>(zeros_from_) / rate_;
    p.duration_ms = 1000.0 * static_cast<double>(index_ - zeros_from_) / rate_;
    found_.push_back(p);
  }
  zeros_from_ = -1;
}

std::vector<Part> DropoutFinder::finish() {
  // Zeros that reach the end have nothing after them, so they count only if a loud sample came
  // before.
  if (zeros_from_ >= 0) closeRun(false);
  return std::move(found_);
}

double estimateLevel(std::span<const float> samples) {
  LevelMeter meter;
  meter.add(samples);
  return meter.level();
}

Heard analyseSamples(std::span<const float> samples, int sample_rate) {
  return analyseWith(std::vector<float>(samples.begin(), samples.end()), sample_rate);
}

Heard analyseSamples(std::span<const std::int16_t> samples, int sample_rate) {
  std::vector<float> scaled(samples.size());
  // Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
  std::transform(samples.begin(), samples.end(), scaled.begin(), [](std::int16_t s) { return s / 32768.0f; });
  return analyseWith(scaled, sample_rate);
}

Heard analyseFile(const std::string& path) {
  Heard heard;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    heard.error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return heard;
  }
  heard.sample_rate = info.samplerate;
  heard.length_ms = 1000.0 * static_cast<double>(info.frames) / info.samplerate;
  constexpr sf_count_t kFrames = 8192;
  std::vector<float> frames(static_cast<std::size_t>(kFrames * info.channels));
  std::vector<float> mono(kFrames);
  // Reads from the current position to the end, keeping the first of each frame's interleaved
  // channels. The last block may be short, so the span covers only the frames read.
  auto pass = [&](auto&& consume) {
    sf_count_t got = 0;
    while ((got = sf_readf_float(file, frames.data(), kFrames)) > 0) {
      for (sf_count_t i = 0; i < got; ++i) mono[static_cast<std::size_t>(i)] = frames[static_cast<std::size_t>(i * info.channels)];
      consume(std::span<const float>(mono.data(), static_cast<std::size_t>(got)));
    }
  };
  LevelMeter meter;
  pass([&](std::span<const float> s) { meter.add(s); });
  heard.level = meter.level();
  if (heard.level > 0) {
    // The first pass left the position at the end; without going back, the second would hear
    // nothing. Input that cannot seek ends up here as an error.
    if (sf_seek(file, 0, SEEK_SET) != 0) {
      heard.error = "cannot read " + path + " twice";
    } else {
      Listener listener(info.samplerate, heard.level);
      DropoutFinder dropouts(info.samplerate, heard.level);
      pass([&](std::span<const float> s) {
        listener.feed(s);
        dropouts.feed(s);
      });
      heard.parts = listener.finish();
      heard.dropouts = dropouts.finish();
    }
  }
  sf_close(file);
  return heard;
}

std::string format(const Heard& heard, bool precise) {
  std::string out;
  char line[160];
  std::size_t tones = 0;
  for (const Part& p : heard.parts) tones += p.tone ? 1 : 0;
  // A level of 0.5 prints as -6.0 dBFS; silence prints -999.0, as the logarithm of 0 is not
  // finite.
  std::snprintf(line, sizeof line, "# %d Hz, %.1f ms, level %.1f dBFS, %zu tones\n", heard.sample_rate,
                heard.length_ms, heard.level > 0 ? 20 * std::log10(heard.level) : -999.0, tones);
  out += line;
  for (const Part& p : heard.dropouts) {
    std::snprintf(line, sizeof line, precise ? "# dropout %12.3f %11.3f\n" : "# dropout %10.1f %9.1f\n", p.start_ms,
                  p.duration_ms);
    out += line;
  }
  for (const Part& p : heard.parts) {
    if (p.tone) {
      std::snprintf(line, sizeof line, precise ? "tone %12.3f %11.3f %11.3f\n" : "tone %10.1f %9.1f %10.2f\n",
                    p.start_ms, p.duration_ms, p.pitch_hz);
    } else {
      std::snprintf(line, sizeof line, precise ? "rest %12.3f %11.3f\n" : "rest %10.1f %9.1f\n", p.start_ms,
                    p.duration_ms);
    }
    out += line;
  }
  return out;
}

}  // namespace toneprint
