/*
 * Plays strings on a rig and compares the exact sound, the way the string ended and the state left
 * behind. Foreground strings are checked against computed note timings, and keys scheduled
 * beforehand show where playing is cut. Background strings are followed by moving the virtual
 * clock on after the string has returned. Further tests look at the note symbols on the screen,
 * the calls made to an attached debugger, and the language helpers, which need no rig. Because
 * music state survives between strings, the table-driven play tests build a new rig for every
 * case.
 */
#include "music/play_interpreter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "music/play_language.h"
#include "music_rig.h"

namespace tarvik::music_test {
namespace {

// Semitones run from 0 for C to 11 for B.
Expected note(int octave, int semitone, int length = 4) {
  return Expected{.octave = octave, .semitone = semitone, .length = length};
}
// The semitone is that of the note before the rest, which sets the period the rest is timed in; 0
// fits a rest that no note precedes.
Expected rest(int semitone = 0, int length = 4) {
  return Expected{.semitone = semitone, .length = length, .rest = true};
}
// Sets all three values, so dots and multiplier go back to 0 when left out.
Expected with(Expected e, int articulation, int dots = 0, int multiplier = 0) {
  e.articulation = articulation;
  e.dots = dots;
  e.multiplier = multiplier;
  return e;
}
Expected atTempo(Expected e, int tempo) {
  e.tempo = tempo;
  return e;
}
std::vector<Expected> times(std::vector<Expected> notes, int n) {
  std::vector<Expected> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), notes.begin(), notes.end());
  return out;
}

struct StringCase {
  const char* text;
  std::vector<Expected> sound;
};

// Pitch is the letter plus key signature, accidentals and transposition, and may cross an octave:
// in "KD>1C" the key makes C sharp and >1 lifts it to D, while "O0C-" lands in octave -1. N
// numbers count from 1 and ignore the transposition: N47 is 46 = 3 * 12 + 10, octave 3, semitone
// 10, in spite of ">2".
TEST(PlayStringTest, NotesAndCommands) {
  const Expected C = note(4, 0), D = note(4, 2), E = note(4, 4);
  // A group without a count, or with 0, plays twice. Eight nested pairs give 2^8 = 256 notes, and
  // a ninth pair adds no further doubling. An unclosed group plays once and a stray ")" is passed
  // over, as are unknown characters and commands cut short such as a final "M". An unclosed quote
  // hides the rest of the string.
  const StringCase cases[] = {
      {"CDE", {C, D, E}},
      {"cde", {C, D, E}},
      {"MLCDE", {with(C, 8), with(D, 8), with(E, 8)}},
      {"MSC MNC", {with(C, 6), C}},
      {"TC", {C}},
      {"T0C", {C}},
      {"T60C", {atTempo(C, 60)}},
      {"C#", {note(4, 1)}},
      {"C+", {note(4, 1)}},
      {"D-", {note(4, 1)}},
      {"C##", {D}},
      {"C#=", {C}},
      {"KF B", {note(4, 10)}},
      {"KF B=", {note(4, 11)}},
      {"KF B#", {note(4, 11)}},
      {"kf#f", {note(4, 6)}},
      {"K1B", {note(4, 10)}},
      {"K1+F", {note(4, 6)}},
      {"K20F", {note(4, 6)}},
      {"KDC", {note(4, 1)}},
      {">3C", {note(4, 3)}},
      {"<1C", {note(3, 11)}},
      {">5>0C", {C}},
      {"KD>1C", {D}},
      {"B#", {note(5, 0)}},
      {"O0C-", {note(-1, 11)}},
      {"o3c", {note(3, 0)}},
      {"O3C>C<<C", {note(3, 0), C, note(2, 0)}},
      {"N37", {note(3, 0)}},
      {"KF>2N47", {note(3, 10)}},
      {"N0", {rest()}},
      {"P", {rest()}},
      {"DP", {D, rest(2)}},
      {"P4.", {with(rest(), 8, 1)}},
      {"P8C", {rest(0, 8), C}},
      {"L8CD4E", {note(4, 0, 8), note(4, 2, 4), note(4, 4, 8)}},
      {"L0C", {note(4, 0, 0)}},
      {"C4.", {with(C, 8, 1)}},
      {"C4..", {with(C, 8, 2)}},
      {"C4/", {note(4, 0, 8)}},
      {"C8/", {note(4, 0, 16)}},
      {"C4*3", {with(C, 7, 0, 3)}},
      {"C*0", {C}},
      {"C, C& C!", {with(C, 6), with(C, 8), C}},
      {"MLC!", {C}},
      {"(CD)", times({C, D}, 2)},
      {"(CD)3", times({C, D}, 3)},
      {"(CD)0", times({C, D}, 2)},
      {"((C)3D)2", {C, C, C, D, C, C, C, D}},
      {"C)D", {C, D}},
      {"(C", {C}},
      {"((((((((C))))))))", times({C}, 256)},
      {"(((((((((C)))))))))", times({C}, 256)},
      {"C\"DE", {C}},
      {"\"\"CDE", {C, D, E}},
      {"C\"x\"D", {C, D}},
      {"CM", {C}},
      {"CK", {C}},
      {"XC 1;$ H D", {C, D}},
      {"CRD", {C, D}},
      {"CJD", {C, D}},
  };
  for (const StringCase& c : cases) {
    // A new rig per case, or the octave, length and mode set by one string would change the next.
    MusicRig rig;
    std::optional<PlayEnd> result;
    EXPECT_EQ(rig.play(c.text, &result), expectedSegments(c.sound)) << c.text;
    EXPECT_EQ(result, PlayEnd::Finished) << c.text;
  }
}

TEST(PlayStringTest, LegatoNeverSilencesTheSpeakerBetweenNotes) {
  MusicRig rig;
  const std::vector<Segment> sound = rig.play("MLCDE");
  // Three stretches for three notes means each tone changed straight into the next; a gap would
  // have added a silent one.
  ASSERT_EQ(sound.size(), 3u);
  for (const Segment& s : sound) EXPECT_NE(s.divisor, 0);
  // The speaker has to be off by the end of the string, since nothing follows that would end the
  // last legato note.
  EXPECT_FALSE(rig.speaker.sounding());
  EXPECT_FALSE(rig.music.legatoHold);
}

TEST(PlayStringTest, TheConductorMovesPitchAndTempo) {
  MusicRig rig;
  // The voice counts in octaves on top of the string's own: 4 + 1 = 5 here, and 4 - 2 = 2 below.
  rig.conductor.pitchVoice = 1;
  EXPECT_EQ(rig.play("C"), expectedSegments({note(5, 0)}));
  rig.conductor.pitchVoice = -2;
  rig.conductor.setTempoStep(8);
  Expected low = note(2, 0);
  low.percentage = 200;
  EXPECT_EQ(rig.play("C"), expectedSegments({low}));
}

TEST(PlayStringTest, StateCarriesOverButTranspositionDoesNot) {
  MusicRig rig;
  // The string holds no note, so only its effect on the state is seen. ">3" is gone when the
  // string ends; otherwise the C played below would come out as semitone 3.
  rig.play("O3L8T60>3");
  EXPECT_EQ(rig.music.octave, 3);
  EXPECT_EQ(rig.music.length, 8);
  EXPECT_EQ(rig.music.tempo, 60);
  EXPECT_EQ(rig.music.transposition, 0);
  EXPECT_EQ(rig.play("C"), expectedSegments({atTempo(note(3, 0, 8), 60)}));
}

TEST(PlayStringTest, FlagsForTheCaller) {
  MusicRig rig;
  rig.play("CJ");
  // J raises the flag for the caller to act on after the string has ended. The next string clears
  // it again, so it has to be read before another play.
  EXPECT_TRUE(rig.music.chainFlag);
  EXPECT_FALSE(rig.music.playingFlag);
  rig.play("C");
  EXPECT_FALSE(rig.music.chainFlag);
}

TEST(PlayStringTest, AKeyCutsTheSoundingNoteAndStopsTheString) {
  MusicRig rig;
  // Typed while C sounds: C ends there.
  rig.keys.keyAt(rig.clock.now() + 1000, test::ScriptedKeys::keyWordFor('x'));
  std::optional<PlayEnd> result;
  // 1000 clocks is less than one 1137-clock period of C, so the note is cut inside a period and
  // not at its end.
  EXPECT_EQ(rig.play("CDE", &result), (std::vector<Segment>{{1137, 1000}}));
  EXPECT_EQ(result, PlayEnd::Stopped);
  // The key is left for the caller.
  EXPECT_EQ(rig.input.readKeyNoWait() & 0xFF, 'x');
}

TEST(PlayStringTest, KeysThatArriveDuringALongNoteCutItAtOnce) {
  // Thrown by the break handler to stand for the program's end; it unwinds out of PlayString.
  struct ProgramEnd {};
  constexpr PitClocks kSecond = kPitClocksPerSecond;
  constexpr std::uint16_t kAltF = 0x2100;
  // T1 L1 MS C sounds 188,370 periods of 1137 clocks (three minutes).
  constexpr PitClocks kStaccatoSound = 188370 * 1137;
  struct Case {
    const char* what;
    const char* text;
    PitClocks at;
    std::uint16_t key_word;
    std::vector<Segment> sound;
    std::optional<PlayEnd> result;  // none: the program ended
  };
  const Case cases[] = {
      {"Esc in a four-minute note", "T1 L1 C", 10 * kSecond, test::keys::kEsc, {{1137, 10 * kSecond}},
       PlayEnd::Stopped},
      {"x in a four-minute rest", "T1 L1 P1 C", 10 * kSecond, test::ScriptedKeys::keyWordFor('x'), {{0, 10 * kSecond}},
       PlayEnd::Stopped},
      {"x in the silent part", "T1 L1 MS C D", 200 * kSecond, test::ScriptedKeys::keyWordFor('x'),
       {{1137, kStaccatoSound}, {0, 200 * kSecond - kStaccatoSound}}, PlayEnd::Stopped},
      {"Ctrl-Break ends the program", "T1 L1 C D", 10 * kSecond, test::keys::kCtrlBreak, {{1137, 10 * kSecond}},
       std::nullopt},
      {"a Hot Key waits for the note's end", "T60 C D", kSecond / 2, kAltF,
       expectedSegments({atTempo(note(4, 0), 60), atTempo(note(4, 2), 60)}), PlayEnd::Finished},
  };
  for (const Case& c : cases) {
    MusicRig rig;
    // The two hooks divide the work: isHotKey only recognizes the key, and hotKey takes it out of
    // the buffer and reports it handled. Both compare the scan code in the high byte, as this
    // key's character is 0.
    rig.hooks.isHotKey = [](int character, int scan) { return character == 0 && scan == (kAltF >> 8); };
    rig.hooks.hotKey = [&](int character, int scan) {
      if (character != 0 || scan != (kAltF >> 8)) return false;
      rig.input.readKeyNoWait();
      return true;
    };
    rig.hooks.breakHandler = [] { throw ProgramEnd{}; };
    // Scheduled before the play starts, at a time relative to the clock then, so it arrives while
    // the string is running.
    rig.keys.keyAt(rig.clock.now() + c.at, c.key_word);
    std::optional<PlayEnd> result;
    std::vector<Segment> sound;
    try {
      sound = rig.play(c.text, &result);
    } catch (const ProgramEnd&) {
      // play() never returned, but it had cleared the record and noted the start before the throw,
      // so the stretches up to the break can still be read.
      sound = rig.segments();
      result = std::nullopt;
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(sound, c.sound) << c.what;
  }
}

TEST(PlayStringTest, AKeyEndsRepeatsAtOnceEvenWithoutNotes) {
  MusicRig rig;
  // The key is waiting before the string starts, so the very first check has to find it.
  rig.keyboard.pushKey(test::ScriptedKeys::keyWordFor('x'));
  std::string text;
  for (int i = 0; i < 8; ++i) text += "(";
  text += "T120";
  // Eight levels of 65535 passes could never be run through; the test ends only because the key,
  // or the lack of notes, breaks off the repeats.
  for (int i = 0; i < 8; ++i) text += ")65535";
  const PitClocks before = rig.clock.now();
  std::optional<PlayEnd> result;
  EXPECT_TRUE(rig.play(text, &result).empty());
  EXPECT_EQ(result, PlayEnd::Stopped);
  // No clock has passed, so the string neither sounded nor waited.
  EXPECT_EQ(rig.clock.now(), before);
}

TEST(PlayStringTest, AGroupPassWithoutNotesIsNotRepeated) {
  const Expected C = note(4, 0), D = note(4, 2);
  // The table below keeps only a pointer into this string, so it must be complete before the table
  // is built and must outlive it.
  std::string nested;
  for (int i = 0; i < 8; ++i) nested += "(";
  nested += "T120 O4";
  for (int i = 0; i < 8; ++i) nested += ")65535";
  nested += "C";
  // A pass counts as having notes if it plays a note or a rest. "(>)3C" therefore raises the
  // octave once, to 5 and not 7, whereas "(P)3" rests three times. An empty inner group does not
  // stop the outer one from repeating when D sounds in it.
  const StringCase cases[] = {
      {nested.c_str(), {C}},
      {"()65535C", {C}},
      {"(()65535D)3", times({D}, 3)},
      {"(>)3C", {note(5, 0)}},
      {"(P)3", times({rest()}, 3)},
  };
  for (const StringCase& c : cases) {
    MusicRig rig;
    std::optional<PlayEnd> result;
    EXPECT_EQ(rig.play(c.text, &result), expectedSegments(c.sound)) << c.text;
    EXPECT_EQ(result, PlayEnd::Finished) << c.text;
  }
}

// Into a full background buffer a pass stores nothing, so it is not
// repeated either: the string ends and the music starts.
TEST(PlayStringTest, PassesIntoAFullBackgroundBufferAreNotRepeated) {
  MusicRig rig;
  std::optional<PlayEnd> result;
  // Every pass stores one note until the buffer has no room left; from then on a pass adds nothing
  // and the repeats end at both levels.
  rig.play("((MBa)65535)65535", &result);
  EXPECT_EQ(result, PlayEnd::Finished);
  EXPECT_EQ(rig.music.backgroundCount, BackgroundBuffer::kMaxEntries);
  // Background music begun anew in every pass is written a bounded number
  // of times, however the counts multiply.
  rig.play("(((MBaMF)65535)65535)65535", &result);
  EXPECT_EQ(result, PlayEnd::Finished);
}

TEST(PlayStringTest, AKeyInsideALongRepeatEndsIt) {
  MusicRig rig;
  rig.keys.keyAt(rig.clock.now() + 1000, test::ScriptedKeys::keyWordFor('x'));
  std::optional<PlayEnd> result;
  // The repeat is left altogether: neither another C nor the D after the group is heard.
  EXPECT_EQ(rig.play("(C)65535D", &result), (std::vector<Segment>{{1137, 1000}}));
  EXPECT_EQ(result, PlayEnd::Stopped);
}

// Note display.

int cellsWith(const ScreenImage& image, std::uint8_t ch) {
  int n = 0;
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) n += image.character(r, c) == ch ? 1 : 0;
  }
  return n;
}

TEST(NoteDisplayTest, TheSymbolStandsByPitchWhileTheNoteSounds) {
  MusicRig rig;
  // A copy of the whole screen, so that the comparison below catches any cell left changed.
  const ScreenImage before = rig.video.memory();
  rig.play("C");
  // Shown while C sounded: (4 + 1) * 12 = 60, row 24 - 60 mod 25 = 14.
  EXPECT_EQ(rig.display.shown().character(14, 0), NoteDisplay::kSingleNote);
  // Put back afterwards, and the next note goes one column on.
  EXPECT_EQ(rig.video.memory(), before);
  EXPECT_EQ(rig.notes.column(), 1);
  rig.play("C#");
  // C sharp is one higher, 61, so its row is 24 - 61 mod 25 = 13.
  EXPECT_EQ(rig.display.shown().character(13, 1), NoteDisplay::kDoubleNote);
}

TEST(NoteDisplayTest, ColoursComeFromTheCellUnderneath) {
  MusicRig rig;
  rig.screen.setMonitorKind(7);
  rig.screen.gotoCell(14, 0);
  rig.screen.putCell('x', 0x02);
  // The cursor is parked away from the symbol's cell to show that drawing and removing the symbol
  // put it back.
  rig.screen.gotoCell(3, 3);
  rig.play("C");
  // The old foreground, 2, has become the background of the symbol.
  EXPECT_EQ(rig.display.shown().attribute(14, 0), 0x25);
  EXPECT_EQ(rig.video.memory().character(14, 0), 'x');
  EXPECT_EQ(rig.video.memory().attribute(14, 0), 0x02);
  EXPECT_EQ(rig.screen.cursorRow(), 3);
  EXPECT_EQ(rig.screen.cursorColumn(), 3);

  rig.screen.setMonitorKind(3);
  // Repeated because the foreground may differ from one symbol to the next; each one has to stay
  // clear of the white background.
  for (int i = 0; i < 20; ++i) {
    rig.notes.ShowNote(60);
    // Read before HideNote, while column() still names the cell the symbol stands in.
    const std::uint8_t attribute = rig.video.memory().attribute(14, rig.notes.column());
    // On a blank cell in white: a white background, any other colour.
    EXPECT_EQ(attribute >> 4, 0x07);
    EXPECT_LT(attribute & 0x0F, 0x07);
    rig.notes.HideNote();
  }
}

TEST(NoteDisplayTest, NotesBelowTheScreenAreNotShown) {
  MusicRig rig;
  // Three steps below octave 0 is octave -3, and (-3 + 1) * 12 = -24. The row is then 24 + 24 =
  // 48, past the last one, so nothing is drawn, though the column still moves on.
  rig.play("O0<<<C");
  EXPECT_EQ(cellsWith(rig.display.shown(), NoteDisplay::kSingleNote), 0);
  EXPECT_EQ(rig.notes.column(), 1);
  EXPECT_EQ(NoteDisplay::rowFor(-24), 48);
}

TEST(NoteDisplayTest, TheColumnWrapsAndTheDisplayCanBeOff) {
  MusicRig rig;
  // Eighty notes use up the eighty columns and bring the column back to 0.
  rig.play("L64T255(C)80");
  EXPECT_EQ(rig.notes.column(), 0);
  rig.conductor.noteDisplayOff = 1;
  rig.play("L4T120C");
  EXPECT_EQ(rig.notes.column(), 0);
  EXPECT_EQ(cellsWith(rig.display.shown(), NoteDisplay::kSingleNote), 0);
}

// Background mode.

TEST(BackgroundStringTest, AQuarterNoteIsTenTicks) {
  MusicRig rig;
  std::optional<PlayEnd> result;
  // No time passes while a background string is read: its notes go into the buffer and sound
  // later, as the clock moves on.
  EXPECT_TRUE(rig.play("MBC", &result).empty());
  EXPECT_EQ(result, PlayEnd::Finished);
  const std::vector<std::uint8_t> entry(rig.interpreter.backgroundBuffer().bytes.begin(),
                                        rig.interpreter.backgroundBuffer().bytes.begin() + 6);
  EXPECT_EQ(entry, (std::vector<std::uint8_t>{0x01, 0x09, 0x71, 0x04, 0xFF, 0xFF}));
  EXPECT_EQ(rig.music.backgroundCount, 1);
  EXPECT_TRUE(rig.background.playing());
  rig.clock.waitUntil(tickStart(20));
  // The music begins at the first tick after the string and C sounds for nine of its ten ticks,
  // from 1 to 10.
  EXPECT_EQ(rig.segments(),
            (std::vector<Segment>{
                {0, tickStart(1)}, {1137, tickStart(10) - tickStart(1)}, {0, tickStart(20) - tickStart(10)}}));
  EXPECT_FALSE(rig.background.playing());
}

TEST(BackgroundStringTest, RepeatsUntilStoppedOrPlaysOnce) {
  MusicRig rig;
  rig.play("MBCDER");
  // One pass of C, D and E takes 30 ticks, so music still playing at tick 200 has repeated several
  // times.
  rig.clock.waitUntil(tickStart(200));
  EXPECT_TRUE(rig.background.playing());
  EXPECT_EQ(rig.background.StopBackgroundMusic(), 1);

  rig.play("MBCDE");
  // About 40 ticks, enough for the 30 of a single pass.
  rig.clock.waitUntil(rig.clock.now() + 40 * kPitClocksPerSecond / 18);
  EXPECT_FALSE(rig.background.playing());
}

TEST(BackgroundStringTest, ForegroundAfterMF) {
  MusicRig rig;
  // C and D were only written to the buffer. The string ends in foreground mode, so they are never
  // started, and E and F are the whole sound.
  EXPECT_EQ(rig.play("MBCD MFEF"), expectedSegments({note(4, 4), note(4, 5)}));
  EXPECT_FALSE(rig.background.playing());
}

TEST(BackgroundStringTest, NotesAfterTheLastEntryAreNotHeard) {
  MusicRig rig;
  rig.play("MB" + std::string(1100, 'C'));
  EXPECT_EQ(rig.music.backgroundCount, 1023);
  // Entries take four bytes each, so the marker directly after 1023 of them is at byte 1023 * 4 =
  // 4092. The remaining 77 notes are dropped without ending the string early.
  EXPECT_EQ(rig.interpreter.backgroundBuffer().word(4092), BackgroundBuffer::kEndMarker);
}

TEST(BackgroundStringTest, LongNotesAndRestsPlayAsWritten) {
  MusicRig rig;
  // 1152 ticks of C, 1008 of them sounding, then 1152 more of rest.
  rig.play("MBT1CP");
  rig.clock.waitUntil(tickStart(2304));
  EXPECT_TRUE(rig.background.playing());
  // Starting at tick 1, the note and the rest end at 1 + 1152 + 1152 = 2305, so one tick earlier
  // the music must still be playing.
  rig.clock.waitUntil(tickStart(2305));
  EXPECT_FALSE(rig.background.playing());
  const std::vector<ToneChange> expected = {{tickStart(1), 1137}, {tickStart(1009), 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
}

TEST(BackgroundStringTest, ARestOf255TicksIsARest) {
  MusicRig rig;
  // T230 makes a quarter 5 ticks: the rest is 255, the C 5.
  rig.play("MBT230P4*51C");
  rig.clock.waitUntil(tickStart(300));
  const std::vector<ToneChange> expected = {{tickStart(256), 1137}, {tickStart(261), 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
  EXPECT_FALSE(rig.background.playing());
}

TEST(BackgroundStringTest, ANewBackgroundStringStopsTheOldMusicFirst) {
  MusicRig rig;
  rig.play("MBCR");
  rig.clock.waitUntil(tickStart(5));
  // This clears the record as well, so the list below begins with the old C being silenced and not
  // with its start.
  rig.play("MBD");
  rig.clock.waitUntil(tickStart(40));
  // C until the next tick acknowledged the stop, then D alone.
  const std::vector<ToneChange> expected = {{tickStart(6), 0}, {tickStart(7), 1013}, {tickStart(16), 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
}

TEST(BackgroundStringTest, MusicAfterALegatoNoteEndsInSilence) {
  MusicRig rig;
  rig.play("MLC MBD");
  // One second is about 18 ticks, more than the ten that D needs.
  rig.clock.waitUntil(rig.clock.now() + kPitClocksPerSecond);
  EXPECT_FALSE(rig.background.playing());
  EXPECT_FALSE(rig.speaker.sounding());
}

// The debugger's call points.

class RecordingDebugger final : public PlayDebugger {
 public:
  bool Debugging() const override { return on; }
  void SetUp(std::string_view text) override { setups.emplace_back(text); }
  // Returning false ends the string before the command at this position is carried out.
  bool Step(std::size_t position) override {
    steps.push_back(position);
    return stop_at < 0 || static_cast<int>(position) != stop_at;
  }
  // Records whether the string was stopped, then clears the flag. Returning true has the string
  // played again; a `restarts` of 1 gives one extra pass.
  bool EndOfString(bool& stopped) override {
    ends.push_back(stopped);
    stopped = false;
    return restarts-- > 0;
  }
  void Release() override { ++releases; }

  bool on = true;
  int stop_at = -1;
  int restarts = 0;
  std::vector<std::string> setups;
  std::vector<std::size_t> steps;
  std::vector<bool> ends;
  int releases = 0;
};

TEST(DebuggerHookTest, EveryCommandIsAStep) {
  MusicRig rig;
  RecordingDebugger debugger;
  rig.interpreter.setDebugger(&debugger);
  std::optional<PlayEnd> result;
  rig.play("C D E", &result);
  EXPECT_EQ(result, PlayEnd::Finished);
  EXPECT_EQ(debugger.setups, std::vector<std::string>{"C D E"});
  // The blanks at positions 1 and 3 are steps too.
  EXPECT_EQ(debugger.steps, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(debugger.ends, std::vector<bool>{false});
  EXPECT_EQ(debugger.releases, 1);
}

TEST(DebuggerHookTest, RestartKeepsTheStateAndStopEndsTheString) {
  MusicRig rig;
  RecordingDebugger debugger;
  debugger.restarts = 1;
  rig.interpreter.setDebugger(&debugger);
  // The debugger asks for one restart, so the string sounds twice within a single play.
  EXPECT_EQ(rig.play("O3C"), expectedSegments({note(3, 0), note(3, 0)}));

  RecordingDebugger stopping;
  stopping.stop_at = 1;
  rig.interpreter.setDebugger(&stopping);
  std::optional<PlayEnd> result;
  // Position 1 is the D, so only C is heard, still in the octave 3 that the string before left
  // behind. A stop made by the debugger ends as Finished, unlike one made by a key.
  EXPECT_EQ(rig.play("CD", &result), expectedSegments({note(3, 0)}));
  EXPECT_EQ(stopping.ends, std::vector<bool>{true});
  EXPECT_EQ(result, PlayEnd::Finished);
}

TEST(DebuggerHookTest, NoDebuggerWhenTheFlagIsOff) {
  MusicRig rig;
  RecordingDebugger debugger;
  debugger.on = false;
  rig.interpreter.setDebugger(&debugger);
  rig.play("C");
  EXPECT_TRUE(debugger.setups.empty());
  EXPECT_TRUE(debugger.steps.empty());
  // With the flag off the debugger gets no calls for the string, not even the closing Release.
  EXPECT_EQ(debugger.releases, 0);
}

// The pure helpers.

TEST(PlayLanguageTest, KeySignatureTable) {
  // Row 0 has no accidentals, rows 1 to 7 have that many flats, and rows 8 to 14 have one to seven
  // sharps. Columns are semitones from C.
  const auto& table = play::kKeySignatureTable;
  for (int s = 0; s < 12; ++s) EXPECT_EQ(table[0][static_cast<std::size_t>(s)], 0);
  // One flat: B. Seven flats: all but none natural.
  EXPECT_EQ(table[1][11], -1);
  EXPECT_EQ(table[1][4], 0);
  EXPECT_EQ(table[7][5], -1);
  // One sharp: F; seven sharps: B too.
  EXPECT_EQ(table[8][5], 1);
  EXPECT_EQ(table[8][0], 0);
  EXPECT_EQ(table[14][11], 1);
  for (int k = 1; k <= 7; ++k) {
    int flats = 0;
    int sharps = 0;
    for (int s = 0; s < 12; ++s) {
      flats += table[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)] == -1 ? 1 : 0;
      sharps += table[static_cast<std::size_t>(7 + k)][static_cast<std::size_t>(s)] == 1 ? 1 : 0;
    }
    EXPECT_EQ(flats, k);
    EXPECT_EQ(sharps, k);
  }
}

TEST(PlayLanguageTest, KeyLetters) {
  struct Case {
    const char* key;
    int signature;
  };
  const Case cases[] = {{"C", 0},  {"F", 1},   {"G", 8},   {"D", 9},   {"A", 10}, {"E", 11},
                        {"B", 12}, {"F#", 13}, {"C#", 14}, {"B-", 2},  {"E-", 3}, {"A-", 4},
                        {"D-", 5}, {"G-", 6},  {"C-", 7},  {"f+", 13}, {"X", -1}};
  for (const Case& c : cases) {
    // For a one-letter key the second character is the string's terminator, which counts as no
    // accidental.
    EXPECT_EQ(play::KeySignatureForLetter(c.key[0], c.key[1]), c.signature) << c.key;
  }
}

TEST(PlayLanguageTest, BriefVersion) {
  struct Case {
    const char* full;
    const char* brief;
  };
  // Text from a "}" up to the next "{" is cut, both braces included, and a "}" with no later "{"
  // cuts to the end. A "{" outside a cut stays, as in "A{B"; a second "}" inside a cut is dropped
  // with the rest.
  const Case cases[] = {{"A}B{C", "AC"}, {"ABC", "ABC"},     {"A{B}C", "A{B"},
                        {"A}B", "A"},    {"}B{C}D{E", "CE"}, {"A}B}C{D", "AD"}};
  for (const Case& c : cases) EXPECT_EQ(play::BriefVersion(c.full), c.brief) << c.full;
  EXPECT_EQ(play::BriefVersion(std::string(3000, 'C')).size(), 2047u);
}

}  // namespace
}  // namespace tarvik::music_test
