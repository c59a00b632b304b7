#include "music/play_interpreter.h"

#include <algorithm>
#include <limits>

#include "music/background_player.h"
#include "music/note_display.h"
#include "music/play_language.h"
#include "music/tone_generator.h"
#include "tui/keyboard_input.h"

namespace tarvik {
namespace {

// Floor division, so a semitone below 0 lowers the octave.
int floorDivide(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

std::int16_t wrap16(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

bool KeyNoteCut::cutNow() { return keys_.stoppingKeyWaiting(); }

void KeyNoteCut::sleepUntil(PitClocks when) { keys_.sleepUntilInput(when); }

PlayInterpreter::PlayInterpreter(MusicState& music, ConductorSettings& conductor, ToneGenerator& tone,
                                 BackgroundPlayer& background, KeyboardInput& keys, NoteDisplay& display)
    : music_(music),
      conductor_(conductor),
      tone_(tone),
      background_(background),
      keys_(keys),
      display_(display),
      note_cut_(keys),
      writer_(background.buffer()) {}

const BackgroundBuffer& PlayInterpreter::backgroundBuffer() const { return background_.buffer(); }

PlayEnd PlayInterpreter::PlayString(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);

  Run run;
  run.text = text;
  if (debugger_->Debugging()) {
    debugger_->SetUp(text);
    run.debugging = debugger_->Debugging();
  }
  for (;;) {
    startString(run);
    while (run.position < run.text.size()) {
      if (run.debugging && !debugger_->Step(run.position)) {
        run.stopped = true;
        break;
      }
      if (!performCommand(run)) break;
    }
    if (!run.debugging || !debugger_->EndOfString(run.stopped)) break;
  }
  finishString(run);
  return run.stopped ? PlayEnd::Stopped : PlayEnd::Finished;
}

void PlayInterpreter::startString(Run& run) {
  music_.playingFlag = true;
  run.position = 0;
  run.stopped = false;
  run.background = false;
  run.depth = 0;
  run.notes = 0;
  run.sounded = 0;
  run.timeless_repeats = 0;
  music_.dots = 0;
  music_.multiplier = 0;
  music_.backgroundCount = 0;
  writer_.reset();
  run.noteOctave = music_.octave;
  run.noteLength = music_.length;
  music_.legatoHold = music_.articulation == MusicState::kLegato;
  music_.chainFlag = false;
}

void PlayInterpreter::finishString(Run& run) {
  // The speaker goes off before the background music starts, so that the
  // player's first tone is not cut and the port it saves is silent.
  tone_.SpeakerOff();
  if (run.background) {
    background_.StopBackgroundMusic();
    writer_.finish();
    background_.StartBackgroundMusic(background_.buffer());
  }
  music_.legatoHold = false;
  music_.transposition = 0;
  music_.playingFlag = false;
  if (run.debugging) debugger_->Release();
}

std::uint16_t PlayInterpreter::readNumber(Run& run) {
  std::uint16_t value = 0;
  while (play::isDigit(run.peek())) {
    value = static_cast<std::uint16_t>(value * 10 + (run.peek() - '0'));
    ++run.position;
  }
  return value;
}

bool PlayInterpreter::performCommand(Run& run) {
  const char c = play::lower(run.text[run.position++]);
  switch (c) {
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
      letterNote(run, c);
      break;
    case 'n':
      numberedNote(run);
      break;
    case 'p':
      if (play::isDigit(run.peek())) run.noteLength = wrap16(readNumber(run));
      playNote(run, true);
      break;
    case 'o':
      music_.octave = wrap16(readNumber(run));
      run.noteOctave = music_.octave;
      break;
    case '>':
    case '<': {
      const int sign = c == '>' ? 1 : -1;
      if (play::isDigit(run.peek())) {
        const int n = readNumber(run);
        music_.transposition = n == 0 ? std::int16_t{0} : wrap16(music_.transposition + sign * n);
      } else {
        music_.octave = wrap16(music_.octave + sign);
        run.noteOctave = music_.octave;
      }
      break;
    }
    case 'l':
      music_.length = wrap16(readNumber(run));
      run.noteLength = music_.length;
      break;
    case 't':
      if (play::isDigit(run.peek())) {
        const std::uint16_t n = readNumber(run);
        if (n != 0) music_.tempo = wrap16(n);
      }
      break;
    case 'm':
      modeCommand(run);
      break;
    case 'k':
      keySignatureCommand(run);
      break;
    case 'j':
      music_.chainFlag = true;
      break;
    case 'r':
      if (run.background) {
        writer_.addGoBack();
        return false;
      }
      break;
    case '(':
      if (run.depth < kMaxOpenGroups) {
        run.groups[static_cast<std::size_t>(run.depth)] = Group{run.position, -1, run.notes, run.sounded};
      }
      ++run.depth;
      break;
    case ')':
      closeGroup(run);
      break;
    case '"': {
      const std::size_t close = run.text.find('"', run.position);
      run.position = close == std::string_view::npos ? run.text.size() : close + 1;
      break;
    }
    default:
      break;
  }
  return true;
}

void PlayInterpreter::letterNote(Run& run, char letter) {
  const int natural = play::kLetterSemitones[static_cast<std::size_t>(letter - 'a')];
  const auto& row = play::kKeySignatureTable[static_cast<std::size_t>(std::clamp<int>(music_.keySignature, 0, 14))];
  int accidental = row[static_cast<std::size_t>(natural)];
  for (;; ++run.position) {
    const char c = run.peek();
    if (c == '#' || c == '+') {
      ++accidental;
    } else if (c == '-') {
      --accidental;
    } else if (c == '=') {
      accidental = 0;
    } else {
      break;
    }
  }
  const int semitone = natural + accidental + music_.transposition;
  const int octaves = floorDivide(semitone, 12);
  run.semitone = semitone - 12 * octaves;
  run.noteOctave += octaves;
  if (play::isDigit(run.peek())) run.noteLength = wrap16(readNumber(run));
  playNote(run, false);
}

void PlayInterpreter::numberedNote(Run& run) {
  const int n = readNumber(run);
  if (n == 0) {
    playNote(run, true);
    return;
  }
  run.noteOctave = (n - 1) / 12;
  run.semitone = (n - 1) % 12;
  playNote(run, false);
}

void PlayInterpreter::modeCommand(Run& run) {
  music_.legatoHold = false;
  const char x = run.peek();
  if (x == '\0') return;
  ++run.position;
  switch (play::lower(x)) {
    case 'n':
      SetArticulationNormal();
      break;
    case 'l':
      SetArticulationLegato();
      music_.legatoHold = true;
      break;
    case 's':
      SetArticulationStaccato();
      break;
    case 'f':
      run.background = false;
      break;
    case 'b':
      if (!run.background) {
        // The player reads the buffer from the tick: stop it before the
        // buffer is written again.
        background_.StopBackgroundMusic();
        run.background = true;
        writer_.reset();
        music_.backgroundCount = 0;
      }
      break;
    default:
      break;
  }
}

void PlayInterpreter::keySignatureCommand(Run& run) {
  int k = music_.keySignature;
  const char c = run.peek();
  if (play::isDigit(c)) {
    k = wrap16(readNumber(run));
    const char sign = run.peek();
    if (sign == '-') {
      ++run.position;
    } else if (sign == '+' || sign == '#') {
      ++run.position;
      k += 7;
    }
  } else {
    const int found = play::KeySignatureForLetter(c, run.at(run.position + 1));
    if (found >= 0) {
      ++run.position;
      k = found;
    }
  }
  music_.keySignature = static_cast<std::int16_t>(std::clamp(k, 0, 14));
}

void PlayInterpreter::closeGroup(Run& run) {
  // Hot Keys are served while long groups run. A waiting key ends the
  // string: no group repeats after that, so even groups without a note
  // give way at once. Under the debugger the keys are its own.
  if (keys_.pollKey() && !run.debugging) run.stopped = true;
  if (run.depth == 0) return;
  if (run.depth > kMaxOpenGroups) {
    --run.depth;
    return;
  }
  Group& group = run.groups[static_cast<std::size_t>(run.depth - 1)];
  if (group.remaining < 0) {
    const int count = play::isDigit(run.peek()) ? readNumber(run) : 0;
    group.remaining = count == 0 ? 2 : count;
  }
  if (run.stopped && !run.debugging) {
    --run.depth;
    return;
  }
  if (--group.remaining > 0 && passRepeats(run, group)) {
    run.position = group.start;
    group.notes_before = run.notes;
    group.sounded_before = run.sounded;
  } else {
    --run.depth;
  }
}

bool PlayInterpreter::passRepeats(Run& run, const Group& group) {
  // A pass that sounded a note took time: it repeats as written.
  if (run.sounded != group.sounded_before) return true;
  // One that met no note, or met only a full background buffer, took no
  // time and changed nothing; repeating it would only spin, and nested
  // counts would spin for ever.
  if (run.notes == group.notes_before) return false;
  // Background music alone is written without time passing; a string that
  // starts it anew inside its groups could go on writing for ever.
  return ++run.timeless_repeats <= kMaxTimelessRepeats;
}

void PlayInterpreter::readSuffixes(Run& run, int& articulation) {
  for (;; ++run.position) {
    switch (run.peek()) {
      case '!':
        articulation = MusicState::kNormal;
        break;
      case '&':
        articulation = MusicState::kLegato;
        break;
      case ',':
        articulation = MusicState::kStaccato;
        break;
      case '.':
        if (music_.dots < std::numeric_limits<std::int16_t>::max()) ++music_.dots;
        break;
      case '/':
        // A length of 0 or less stays a whole note however often halved.
        if (run.noteLength > 0 && run.noteLength <= 16384) run.noteLength *= 2;
        break;
      case '*':
        ++run.position;
        music_.multiplier = wrap16(readNumber(run));
        --run.position;
        break;
      default:
        return;
    }
  }
}

void PlayInterpreter::playNote(Run& run, bool rest) {
  int articulation = music_.articulation;
  readSuffixes(run, articulation);

  const int saved_articulation = music_.articulation;
  music_.articulation = music_.dots > 0 ? MusicState::kLegato : articulation;
  if (music_.tempo < 1) music_.tempo = 1;
  if (run.background) {
    // Only what reaches the buffer counts: into a full buffer a group's
    // passes would add nothing, however often they were repeated.
    const std::uint64_t changes = writer_.changes();
    writeBackgroundEntry(run, rest);
    if (writer_.changes() != changes) ++run.notes;
  } else {
    ++run.notes;
    ++run.sounded;
    sound(run, rest);
  }
  music_.articulation = saved_articulation;
  run.noteOctave = music_.octave;
  run.noteLength = music_.length;
  music_.dots = 0;
  music_.multiplier = 0;
}

void PlayInterpreter::sound(Run& run, bool rest) {
  if (conductor_.clockUpdateOff == 0) keys_.idleTick();
  if (keys_.pollKey()) {
    // The key stays in the buffer: every later note is skipped the same way.
    run.stopped = true;
    return;
  }
  bool whole = true;
  if (rest) {
    tone_.SpeakerOff();
    const bool sound_flag = tone_.soundFlag();
    tone_.setSoundFlag(false);
    whole = tone_.PlayNote(run.noteOctave, run.semitone, run.noteLength, &note_cut_);
    tone_.setSoundFlag(sound_flag);
  } else {
    const bool show = conductor_.noteDisplayOff == 0;
    if (show) display_.ShowNote((run.noteOctave + conductor_.pitchVoice + 1) * 12 + run.semitone);
    whole = tone_.PlayNote(run.noteOctave, run.semitone, run.noteLength, &note_cut_);
    if (show) display_.HideNote();
  }
  // Cut short by a key: the string stops now, as at the next note it would
  // (Ctrl-Break ends the program here).
  if (!whole && keys_.pollKey()) run.stopped = true;
}

void PlayInterpreter::writeBackgroundEntry(Run& run, bool rest) {
  const std::uint64_t ticks = BackgroundTicks(run.noteLength, music_.dots, music_.tempo, music_.multiplier);
  if (rest) {
    writer_.addRest(ticks);
  } else {
    const std::uint32_t f = ToneGenerator::Frequency(run.noteOctave + conductor_.pitchVoice, run.semitone);
    writer_.addNote(ticks, music_.articulation, ToneGenerator::kDivisorConstant / f);
  }
  music_.backgroundCount = static_cast<std::int16_t>(writer_.entryCount());
}

}  // namespace tarvik
