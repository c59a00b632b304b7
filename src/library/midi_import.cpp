#include "library/midi_import.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>

#include "library/song_record.h"

namespace tarvik {
namespace {

constexpr int kDrumChannel = 9;
constexpr int kDefaultQuarterUs = 500'000;
// PLAY's play defaults, in force at the start of every song.
constexpr int kDefaultTempo = 120;
constexpr int kDefaultOctave = 4;
constexpr int kDefaultLength = 4;
constexpr int kLegato = 8;
constexpr int kNormal = 7;
constexpr int kStaccato = 6;
constexpr int kLowestTempo = 32;
constexpr int kHighestTempo = 255;
constexpr int kShortestLength = 64;
constexpr int kMostDots = 2;
// A choice this near its target counts as exact: well inside the 1 ms a
// tone of an exported song may move, and far inside a 64th note.
constexpr PitClocks kGood = kPitClocksPerSecond * 4 / 10'000;
// Searches over every tempo per line, for notes no near tempo fits; each
// costs a few hundred thousand timings.
constexpr int kFullSearches = 16;
constexpr int kRecentTempos = 6;
constexpr std::size_t kLookAhead = 8;
// A line is taken up to this many onsets (some forty chained songs): the
// work stays in proportion to what can be played.
constexpr std::size_t kMostOnsets = 16'384;

constexpr std::array<std::string_view, 12> kNoteNames = {"C", "C#", "D", "D#", "E", "F",
                                                          "F#", "G", "G#", "A", "A#", "B"};

int digits(int n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

std::string articulationCommand(int articulation) {
  return articulation == kLegato ? "ML" : articulation == kStaccato ? "MS" : "MN";
}

// The state of the interpreter between two notes, as far as it times them.
struct PlayState {
  int tempo = kDefaultTempo;
  int octave = kDefaultOctave;
  int length = kDefaultLength;
  int articulation = kNormal;
  // The last note's semitone: a rest is timed at its pitch (0 before the
  // first note of a string).
  int semitone = 0;
};

enum class Kind { Articulated, BeforeRest, Last, Rest };

// What one note or rest should do.
struct Want {
  Kind kind = Kind::Articulated;
  int octave = 0;
  int semitone = 0;
  // Articulated: the articulation wanted.
  int articulation = kNormal;
  // The same key sounds again at the next onset.
  bool same_key_next = false;
  // The sounding part should end at `off`, the whole note or rest at `next`.
  PitClocks off{0};
  PitClocks next{0};
};

struct Choice {
  int tempo = kDefaultTempo;
  int length = kDefaultLength;
  int dots = 0;
  int multiplier = 0;
  // The articulation it is timed with, and how it comes about.
  int articulation = kNormal;
  bool legato_suffix = false;
  // The M command written before it (0: none).
  int articulation_command = 0;
  PitClocks sounding{0};
  PitClocks total{0};
  PitClocks error = std::numeric_limits<PitClocks>::max();
  int cost = std::numeric_limits<int>::max();
  // How far the tempo is from the file's: the nearer reads better.
  int tempo_distance = 0;
  // 0 exact, 1 within a period of its tone, 2 further.
  int tier = 2;
  bool valid = false;
};

class LineWriter {
 public:
  LineWriter(const PlayNoteTimer& timer, int file_tempo) : timer_(timer), file_tempo_(file_tempo) {}

  // A note (and its rest) or a rest as PLAY text; `now` moves past it.
  std::string unit(const Want& note, PitClocks& now, int file_tempo, PitClocks sixty_fourth);
  // The notes that follow, by which a change of tempo is judged.
  struct Ahead {
    int octave = 0;
    int semitone = 0;
    PitClocks span{0};
  };
  void setAhead(std::vector<Ahead> ahead) { ahead_ = std::move(ahead); }
  PlayState& state() { return state_; }

 private:
  Choice choose(const Want& want, PitClocks now);
  bool fits(const Ahead& note, int tempo) const;
  void consider(const Want& want, PitClocks now, int tempo, Choice& best);
  void weigh(const Want& want, PitClocks now, Choice candidate, Choice& best);
  std::string emit(const Want& want, const Choice& choice);
  void remember(int tempo);

  const PlayNoteTimer& timer_;
  PlayState state_;
  int file_tempo_;
  bool file_tempo_fresh_ = true;
  PitClocks sixty_fourth_ = kPitClocksPerSecond / 32;
  std::vector<int> recent_;
  std::vector<Ahead> ahead_;
  int full_searches_ = kFullSearches;
  // The length of the note before, to tell a run of one length (an L
  // command) from a single note of it (digits on the note).
  int last_length_ = 0;
};

// Exact choices and those within a few periods of their tone (a note can
// come no nearer than whole periods allow) by what they cost to write, an
// exact one winning unless it costs two characters more; then the nearest.
bool better(const Choice& a, const Choice& b) {
  if (!b.valid) return a.valid;
  if (!a.valid) return false;
  const bool a_near = a.tier < 2;
  const bool b_near = b.tier < 2;
  if (a_near != b_near) return a_near;
  if (a_near) {
    const int a_score = a.cost + (a.tier == 1 ? 2 : 0);
    const int b_score = b.cost + (b.tier == 1 ? 2 : 0);
    if (a_score != b_score) return a_score < b_score;
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.tempo_distance != b.tempo_distance) return a.tempo_distance < b.tempo_distance;
    return a.error < b.error;
  }
  if (a.error != b.error) return a.error < b.error;
  return a.cost != b.cost ? a.cost < b.cost : a.tempo_distance < b.tempo_distance;
}

void LineWriter::weigh(const Want& want, PitClocks now, Choice c, Choice& best) {
  const bool rest = want.kind == Kind::Rest;
  const PlayNoteClocks clocks =
      timer_({rest ? state_.octave : want.octave, rest ? state_.semitone : want.semitone, c.length, c.tempo,
              c.articulation, c.dots, c.multiplier});
  c.sounding = clocks.sounding;
  c.total = clocks.total;
  switch (want.kind) {
    case Kind::Articulated:
    case Kind::Rest:
      c.error = std::chrono::abs(now + c.total - want.next);
      break;
    case Kind::BeforeRest:
      // Its silent part must not run into the next onset.
      if (now + c.total > want.next + kGood) return;
      c.error = std::chrono::abs(now + c.sounding - want.off);
      break;
    case Kind::Last:
      c.error = std::chrono::abs(now + c.sounding - want.off);
      break;
  }
  int cost = 0;
  // Where the file's tempo changes (and at its start) the file's tempo is
  // written at no cost: the music reads in its own tempo.
  const bool natural = file_tempo_fresh_ && c.tempo == file_tempo_;
  if (c.tempo != state_.tempo && !natural) cost += 1 + digits(c.tempo);
  if (c.length != state_.length) cost += digits(c.length);
  // The lengths of written music read best; a 9th or a 27th only where
  // nothing else comes as near.
  if ((c.length & (c.length - 1)) != 0) ++cost;
  cost += c.dots;
  if (c.multiplier > 0) cost += 1 + digits(c.multiplier);
  if (c.legato_suffix) ++cost;
  if (c.articulation_command != 0) cost += 2;
  c.cost = cost;
  c.tempo_distance = std::abs(c.tempo - file_tempo_);
  // Plain lengths come short by up to a period of their tone, and the
  // next note makes up for it: three periods keep them plain, half a 64th
  // note keeps every onset well within one.
  const PitClocks near = std::min(3 * clocks.period, sixty_fourth_ / 2) + kGood;
  c.tier = c.error <= kGood ? 0 : c.error <= near ? 1 : 2;
  c.valid = true;
  if (better(c, best)) best = c;
}

void LineWriter::consider(const Want& want, PitClocks now, int tempo, Choice& best) {
  // The articulations a note may be timed with, and what each costs: a
  // dot always times a note legato, "&" this note only, an M command from
  // this note on.
  struct Way {
    int articulation;
    bool suffix;
    int command;
    bool dotted;
  };
  std::vector<Way> ways;
  const int current = state_.articulation;
  switch (want.kind) {
    case Kind::Articulated:
      if (want.articulation == kLegato && want.same_key_next) {
        // Held to the next onset but let go there, so that the key
        // sounds again: never under ML, where the tone would run on.
        const int command = current == kLegato ? kNormal : 0;
        ways.push_back({kLegato, false, command, true});
        ways.push_back({kLegato, true, command, false});
      } else {
        if (want.articulation == kLegato) ways.push_back({kLegato, false, 0, true});
        ways.push_back({want.articulation, false, want.articulation != current ? want.articulation : 0, false});
      }
      break;
    case Kind::BeforeRest:
    case Kind::Last:
      ways.push_back({current, false, 0, false});
      if (current != kLegato) ways.push_back({kLegato, true, 0, false});
      ways.push_back({kLegato, false, 0, true});
      break;
    case Kind::Rest:
      ways.push_back({kLegato, false, 0, false});
      ways.push_back({kLegato, false, 0, true});
      break;
  }
  const PitClocks target = want.kind == Kind::Articulated || want.kind == Kind::Rest ? want.next - now : want.off - now;
  for (const Way& way : ways) {
    for (int length = 1; length <= kShortestLength; ++length) {
      const int first_dots = way.dotted ? 1 : 0;
      const int last_dots = way.dotted ? kMostDots : 0;
      for (int dots = first_dots; dots <= last_dots; ++dots) {
        Choice c;
        c.tempo = tempo;
        c.length = length;
        c.dots = dots;
        c.articulation = way.dotted ? kLegato : way.articulation;
        c.legato_suffix = way.suffix;
        c.articulation_command = way.command;
        weigh(want, now, c, best);
        // A longer value by the multiplier, near the target.
        const bool rest = want.kind == Kind::Rest;
        const PlayNoteClocks plain =
            timer_({rest ? state_.octave : want.octave, rest ? state_.semitone : want.semitone, length, tempo,
                    c.articulation, dots, 0});
        const PitClocks unit = want.kind == Kind::Articulated || rest ? plain.total : plain.sounding;
        if (unit <= PitClocks{0} || target < unit + unit / 2) continue;
        const std::int64_t times = target / unit;
        for (std::int64_t m = std::max<std::int64_t>(times, 2); m <= times + 1 && m <= 32767; ++m) {
          c.multiplier = static_cast<int>(m);
          weigh(want, now, c, best);
        }
      }
    }
  }
}

bool LineWriter::fits(const Ahead& note, int tempo) const {
  // Only as written music would time it: a plain length, perhaps dotted.
  for (int length = 1; length <= kShortestLength; length *= 2) {
    for (int dots = 0; dots <= kMostDots; ++dots) {
      const PitClocks total = timer_({note.octave, note.semitone, length, tempo, kNormal, dots, 0}).total;
      if (std::chrono::abs(total - note.span) <= kGood) return true;
    }
  }
  return false;
}

Choice LineWriter::choose(const Want& want, PitClocks now) {
  Choice best;
  consider(want, now, state_.tempo, best);
  if (file_tempo_fresh_ && file_tempo_ != state_.tempo) consider(want, now, file_tempo_, best);
  if (best.valid && best.tier == 0) return best;
  // The tempos used before, when the current one comes nowhere near.
  std::vector<int> near;
  if (file_tempo_ != state_.tempo) near.push_back(file_tempo_);
  if (!best.valid || best.tier == 2) {
    for (const int tempo : recent_) {
      if (tempo != state_.tempo && std::find(near.begin(), near.end(), tempo) == near.end()) near.push_back(tempo);
    }
  }
  for (const int tempo : near) consider(want, now, tempo, best);
  if (best.valid && best.tier == 0) return best;
  if (full_searches_ <= 0) return best;
  --full_searches_;
  // A new tempo that times this note exactly is taken when it times most
  // of the notes after it as well: a song written at one tempo comes back
  // at that tempo, and a file that no tempo fits keeps its own.
  Choice chosen;
  int chosen_fits = -1;
  const int wanted_fits = static_cast<int>(ahead_.size() + 1) / 2;
  for (int tempo = kLowestTempo; tempo <= kHighestTempo; ++tempo) {
    // The tempos near were weighed already, by what they cost.
    if (tempo == state_.tempo || std::find(near.begin(), near.end(), tempo) != near.end()) continue;
    // The notes ahead first: they rule out most tempos cheaply.
    int fitting = 0;
    for (const Ahead& note : ahead_) fitting += fits(note, tempo) ? 1 : 0;
    if (fitting < wanted_fits || fitting < chosen_fits) continue;
    Choice at_tempo;
    consider(want, now, tempo, at_tempo);
    if (!at_tempo.valid || at_tempo.tier != 0) continue;
    if (fitting > chosen_fits || better(at_tempo, chosen)) {
      chosen = at_tempo;
      chosen_fits = fitting;
    }
  }
  return chosen.valid ? chosen : best;
}

void LineWriter::remember(int tempo) {
  recent_.erase(std::remove(recent_.begin(), recent_.end(), tempo), recent_.end());
  recent_.insert(recent_.begin(), tempo);
  if (recent_.size() > kRecentTempos) recent_.pop_back();
}

std::string LineWriter::emit(const Want& want, const Choice& c) {
  std::string text;
  file_tempo_fresh_ = false;
  if (c.tempo != state_.tempo) {
    text += "T" + std::to_string(c.tempo);
    state_.tempo = c.tempo;
    remember(c.tempo);
  }
  const bool rest = want.kind == Kind::Rest;
  if (!rest && want.octave != state_.octave) {
    if (want.octave == state_.octave + 1) {
      text += ">";
    } else if (want.octave == state_.octave - 1) {
      text += "<";
    } else {
      text += "O" + std::to_string(want.octave);
    }
    state_.octave = want.octave;
  }
  if (c.articulation_command != 0) {
    text += articulationCommand(c.articulation_command);
    state_.articulation = c.articulation_command;
  }
  // A second note of a length in a row makes it the string's length.
  bool digits_on_note = false;
  if (c.length != state_.length) {
    if (c.length == last_length_) {
      text += "L" + std::to_string(c.length);
      state_.length = c.length;
    } else {
      digits_on_note = true;
    }
  }
  last_length_ = c.length;
  if (rest) {
    text += "P";
  } else {
    text += kNoteNames[static_cast<std::size_t>(want.semitone)];
    state_.semitone = want.semitone;
  }
  if (digits_on_note) text += std::to_string(c.length);
  text.append(static_cast<std::size_t>(c.dots), '.');
  if (c.multiplier > 0) text += "*" + std::to_string(c.multiplier);
  if (c.legato_suffix) text += "&";
  return text;
}

std::string LineWriter::unit(const Want& note, PitClocks& now, int file_tempo, PitClocks sixty_fourth) {
  file_tempo_fresh_ = file_tempo_fresh_ || file_tempo != file_tempo_;
  file_tempo_ = file_tempo;
  sixty_fourth_ = sixty_fourth;
  std::string text;
  const Choice chosen = choose(note, now);
  if (!chosen.valid) return text;
  text += emit(note, chosen);
  now += chosen.total;
  if (note.kind == Kind::BeforeRest || note.kind == Kind::Rest) {
    // What is left to the next onset, as one rest when one comes nearer.
    Want rest;
    rest.kind = Kind::Rest;
    rest.next = note.next;
    if (note.kind == Kind::BeforeRest && note.next - now > PitClocks{0}) {
      const Choice filler = choose(rest, now);
      if (filler.valid && filler.error < note.next - now) {
        text += emit(rest, filler);
        now += filler.total;
      }
    }
  }
  return text;
}

int quarterUsAt(const MidiFileEvents& file, std::int64_t pulse) {
  int us = kDefaultQuarterUs;
  for (const MidiTempo& tempo : file.tempos) {
    if (tempo.pulse > pulse) break;
    us = tempo.quarter_us;
  }
  return us;
}

PitClocks sixtyFourthAt(const MidiFileEvents& file, std::int64_t pulse) {
  return pitFromMicroseconds(quarterUsAt(file, pulse) / 16);
}

// The file's tempo in force at a pulse, as a PLAY tempo: quarter notes a
// minute, halved or doubled into 32..255.
int playTempoAt(const MidiFileEvents& file, std::int64_t pulse) {
  const int us = quarterUsAt(file, pulse);
  double bpm = 60e6 / us;
  while (bpm > kHighestTempo) bpm /= 2;
  while (bpm < kLowestTempo) bpm *= 2;
  return std::clamp(static_cast<int>(bpm + 0.5), kLowestTempo, kHighestTempo);
}

std::string titleWithNumber(std::string_view title, int number) {
  const std::string suffix = number > 1 ? " (" + std::to_string(number) + ")" : "";
  std::string base(title.substr(0, kMaxTitleLength - suffix.size()));
  return base + suffix;
}

bool inLine(const MidiFileEvents& file, const MidiLine& line, std::size_t track, const MidiNote& note) {
  if (note.channel == kDrumChannel) return false;
  if (file.format == 0) return line.channel == note.channel;
  return static_cast<int>(track) == line.track;
}

}  // namespace

int KeyInPlayOctaves(int key) {
  while (key < kLowestPlayKey) key += 12;
  while (key > kHighestPlayKey) key -= 12;
  return key;
}

MidiLineList ListMidiLines(const MidiFileEvents& file) {
  MidiLineList list;
  if (file.format == 0) {
    std::array<int, 16> counts{};
    for (const MidiTrack& track : file.tracks) {
      for (const MidiNote& note : track.notes) ++counts[static_cast<std::size_t>(note.channel & 15)];
    }
    for (int channel = 0; channel < 16; ++channel) {
      const int count = counts[static_cast<std::size_t>(channel)];
      if (channel == kDrumChannel || count == 0) continue;
      list.lines.push_back({"Channel " + std::to_string(channel + 1), count, -1, channel, false});
    }
  } else {
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
      const MidiTrack& track = file.tracks[t];
      const int count = static_cast<int>(std::count_if(track.notes.begin(), track.notes.end(),
                                                       [](const MidiNote& n) { return n.channel != kDrumChannel; }));
      if (count == 0) continue;
      list.lines.push_back({track.name.empty() ? "Track " + std::to_string(t + 1) : track.name, count,
                            static_cast<int>(t), -1, !track.name.empty()});
    }
  }
  for (std::size_t i = 0; i < list.lines.size(); ++i) {
    if (list.lines[i].notes > list.lines[static_cast<std::size_t>(list.default_line)].notes) {
      list.default_line = static_cast<int>(i);
    }
  }
  return list;
}

PitClocks MidiClocksAt(const MidiFileEvents& file, std::int64_t pulse) {
  const long double ppq = std::max(file.pulses_per_quarter, 1);
  long double us = 0;
  std::int64_t at = 0;
  int quarter = kDefaultQuarterUs;
  for (const MidiTempo& tempo : file.tempos) {
    if (tempo.pulse >= pulse) break;
    us += static_cast<long double>(tempo.pulse - at) * quarter / ppq;
    at = tempo.pulse;
    quarter = tempo.quarter_us;
  }
  us += static_cast<long double>(pulse - at) * quarter / ppq;
  return PitClocks{static_cast<std::int64_t>(us * kPitClocksPerSecond.count() / 1e6L + 0.5L)};
}

std::vector<MidiOnset> MidiLineOnsets(const MidiFileEvents& file, const MidiLine& line) {
  // Highest key per onset pulse, with the pulse its key is let go.
  std::map<std::int64_t, MidiNote> onsets;
  for (std::size_t t = 0; t < file.tracks.size(); ++t) {
    for (const MidiNote& note : file.tracks[t].notes) {
      if (!inLine(file, line, t, note)) continue;
      auto [at, fresh] = onsets.try_emplace(note.on, note);
      if (!fresh && note.key > at->second.key) at->second = note;
    }
  }
  std::vector<MidiOnset> out;
  out.reserve(onsets.size());
  // The tempo map is walked once, as the pulses only grow.
  for (const auto& [pulse, note] : onsets) {
    out.push_back({MidiClocksAt(file, pulse), MidiClocksAt(file, std::max(note.off, note.on)), note.key});
  }
  return out;
}

std::vector<MidiSong> MidiLineToSongs(const MidiFileEvents& file, const MidiLine& line, std::string_view title,
                                      const PlayNoteTimer& timer) {
  std::vector<MidiOnset> onsets = MidiLineOnsets(file, line);
  if (onsets.size() > kMostOnsets) onsets.resize(kMostOnsets);
  std::vector<std::int64_t> pulses;
  for (std::size_t t = 0; t < file.tracks.size(); ++t) {
    for (const MidiNote& note : file.tracks[t].notes) {
      if (inLine(file, line, t, note)) pulses.push_back(note.on);
    }
  }
  std::sort(pulses.begin(), pulses.end());
  pulses.erase(std::unique(pulses.begin(), pulses.end()), pulses.end());

  std::vector<MidiSong> songs;
  std::string play;
  LineWriter writer(timer, playTempoAt(file, 0));
  PitClocks now{0};
  auto append = [&](const std::string& unit, const PlayState& before) {
    if (play.size() + unit.size() + 1 > kMaxPlayLength) {
      songs.push_back({titleWithNumber(title, static_cast<int>(songs.size()) + 1), play + "J"});
      play = "T" + std::to_string(before.tempo) + "O" + std::to_string(before.octave) + "L" +
             std::to_string(before.length) + articulationCommand(before.articulation);
    }
    play += unit;
  };

  if (!onsets.empty() && onsets.front().on > PitClocks{0}) {
    Want lead;
    lead.kind = Kind::Rest;
    lead.next = onsets.front().on;
    const PlayState before = writer.state();
    std::string unit = writer.unit(lead, now, playTempoAt(file, 0), sixtyFourthAt(file, 0));
    append(unit, before);
  }
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    const MidiOnset& onset = onsets[i];
    const int key = KeyInPlayOctaves(onset.key);
    Want want;
    want.octave = (key - kLowestPlayKey) / 12;
    want.semitone = (key - kLowestPlayKey) % 12;
    want.off = onset.off;
    if (i + 1 == onsets.size()) {
      want.kind = Kind::Last;
      want.next = onset.off;
    } else {
      want.next = onsets[i + 1].on;
      const PitClocks span = want.next - onset.on;
      const PitClocks gap = std::max(want.next - onset.off, PitClocks{0});
      // Staccato lets go a quarter of the span, give or take the period
      // its sounding part is rounded to and the file's pulses.
      const PitClocks period = timer({want.octave, want.semitone, 4, kDefaultTempo, kNormal, 0, 0}).period;
      if (gap <= span / 4 + period + kGood) {
        want.kind = Kind::Articulated;
        // Nearest of 0, 1/8 and 2/8 of the span.
        const std::int64_t eighths2 = (gap * 16 + span / 2) / std::max(span, PitClocks{1});
        want.articulation = eighths2 <= 1 ? kLegato : eighths2 <= 3 ? kNormal : kStaccato;
        want.same_key_next = KeyInPlayOctaves(onsets[i + 1].key) == key;
      } else {
        want.kind = Kind::BeforeRest;
      }
    }
    std::vector<LineWriter::Ahead> ahead;
    for (std::size_t j = i + 1; j + 1 < onsets.size() && ahead.size() < kLookAhead; ++j) {
      const int next_key = KeyInPlayOctaves(onsets[j].key);
      ahead.push_back({(next_key - kLowestPlayKey) / 12, (next_key - kLowestPlayKey) % 12,
                       onsets[j + 1].on - onsets[j].on});
    }
    writer.setAhead(std::move(ahead));
    const PlayState before = writer.state();
    const std::int64_t pulse = i < pulses.size() ? pulses[i] : 0;
    const std::string unit = writer.unit(want, now, playTempoAt(file, pulse), sixtyFourthAt(file, pulse));
    append(unit, before);
  }
  songs.push_back({titleWithNumber(title, static_cast<int>(songs.size()) + 1), play});
  if (songs.size() == 1) songs.front().title = std::string(title.substr(0, kMaxTitleLength));
  return songs;
}

}  // namespace tarvik
