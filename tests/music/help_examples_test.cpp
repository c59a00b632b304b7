// The PLAY examples of the help pages play what the pages say they play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_pages.h"
#include "music/play_language.h"
#include "music_rig.h"

namespace tarvik::music_test {
namespace {

// Semitones count from 0 for C to 11 for B. Fields that are not named keep the defaults of
// Expected.
Expected note(int octave, int semitone, int length = 4) {
  return Expected{.octave = octave, .semitone = semitone, .length = length};
}
Expected rest(int length = 4) { return Expected{.length = length, .rest = true}; }
Expected sounding(Expected e, int articulation) {
  e.articulation = articulation;
  return e;
}
// A dot changes two things in what is expected: the length grows, and the note sounds for all of
// it, as a legato one does.
Expected dotted(Expected e) {
  e.articulation = 8;
  e.dots = 1;
  return e;
}
Expected times(Expected e, int multiplier) {
  e.multiplier = multiplier;
  return e;
}
Expected atTempo(Expected e, int tempo) {
  e.tempo = tempo;
  return e;
}
// The seven notes from C to B of one octave. The closing C belongs to the next octave, so the
// examples that end in ">C" join it on.
std::vector<Expected> scale(int octave, int length = 4) {
  std::vector<Expected> notes;
  for (int semitone : {0, 2, 4, 5, 7, 9, 11}) notes.push_back(note(octave, semitone, length));
  return notes;
}
std::vector<Expected> join(std::vector<std::vector<Expected>> parts) {
  std::vector<Expected> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// The share of a note's length that sounds, in eighths; at 8 no silence is left before the next
// note.
constexpr int kStaccato = 6;
constexpr int kNormal = 7;
constexpr int kLegato = 8;

// A page's text as the viewer shows it, one line after another.
std::string pageText(int topic) {
  const HelpPages pages;
  const auto page = pages.HelpPage(topic);
  // A topic without a page gives an empty text, so the search for the example fails and is
  // reported under its topic.
  if (!page) return {};
  std::string text;
  std::string line;
  // The loop has no step of its own: ExpandHelpLine fills in the line and returns where the next
  // one begins.
  for (std::size_t at = pages.firstLine(*page); !pages.pageEnd(at);) {
    at = pages.ExpandHelpLine(at, line);
    text += line + "\n";
  }
  return text;
}

// The text is used twice, searched for on the page and then played, so it must match the page to
// the last space, as in "P  P2" with its two blanks.
struct Example {
  int topic;
  const char* text;
  std::vector<Expected> sound;
  // Played as the Brief version plays it.
  bool brief = false;
};

constexpr int kIndex = 0;
constexpr int kCard = 10;
constexpr int kIntroduction = 20;
constexpr int kExtensions = 30;
constexpr int kEditor = 70;

TEST(HelpExamples, EveryExampleStandsOnItsPageAndPlaysWhatThePageSays) {
  const Expected C = note(4, 0), D = note(4, 2), E = note(4, 4);
  // Rows with the same text come in pairs where the Brief version differs: "A}B{C" gives A, B, C
  // in full but A, C in Brief. Repeats nest, so "((C)3D)2" is three Cs and a D, twice over. A
  // shift made inside a repeat carries into the next round: ">2" lets the second C D E C sound as
  // D E F# D.
  const std::vector<Example> examples = {
      // The index's quick start.
      {kIndex, "O3 CDEFGAB>C", join({scale(3), {note(4, 0)}})},
      // The PLAY card.
      {kCard, "CDE", {C, D, E}},
      {kCard, "O2 CDEFGAB>C", join({scale(2), {note(3, 0)}})},
      {kCard, "C# F+ B-", {note(4, 1), note(4, 6), note(4, 10)}},
      {kCard, "KF B=", {note(4, 11)}},
      {kCard, "C1 C2 C4 C8", {note(4, 0, 1), note(4, 0, 2), C, note(4, 0, 8)}},
      {kCard, "C4. C/ C*3", {dotted(C), note(4, 0, 8), times(C, 3)}},
      {kCard, "P  P2", {rest(), rest(2)}},
      {kCard, "N25", {note(2, 0)}},
      {kCard, "N0", {rest()}},
      {kCard, "O2 C", {note(2, 0)}},
      {kCard, "C>C<C", {C, note(5, 0), C}},
      {kCard, "L8 CDE", {note(4, 0, 8), note(4, 2, 8), note(4, 4, 8)}},
      {kCard, "T60 CDE", {atTempo(C, 60), atTempo(D, 60), atTempo(E, 60)}},
      {kCard, "ML CDE", {sounding(C, kLegato), sounding(D, kLegato), sounding(E, kLegato)}},
      {kCard, "MS CDE", {sounding(C, kStaccato), sounding(D, kStaccato), sounding(E, kStaccato)}},
      {kCard, "MN CDE", {C, D, E}},
      {kCard, "C, D& E!", {sounding(C, kStaccato), sounding(D, kLegato), sounding(E, kNormal)}},
      {kCard, "KG F", {note(4, 6)}},
      {kCard, "K2- B", {note(4, 10)}},
      {kCard, ">2 C", {D}},
      {kCard, "(CD)3", {C, D, C, D, C, D}},
      {kCard, "((C)3D)2", {C, C, C, D, C, C, C, D}},
      {kCard, "\"verse two\" CDE", {C, D, E}},
      {kCard, "A}B{C", {note(4, 9), note(4, 11), C}},
      {kCard, "A}B{C", {note(4, 9), C}, true},
      {kCard, "CDE J", {C, D, E}},
      // Introduction to PLAY.
      {kIntroduction, "CDEFGAB>C", join({scale(4), {note(5, 0)}})},
      {kIntroduction, "O2 C C# D D# E", {note(2, 0), note(2, 1), note(2, 2), note(2, 3), note(2, 4)}},
      {kIntroduction, "O2 C2 D4 E8 E8 F1", {note(2, 0, 2), note(2, 2), note(2, 4, 8), note(2, 4, 8), note(2, 5, 1)}},
      {kIntroduction, "O2 C12 D12 E12 F4", {note(2, 0, 12), note(2, 2, 12), note(2, 4, 12), note(2, 5)}},
      {kIntroduction, "ML C!C", {C, sounding(C, kLegato)}},
      // Extensions of PLAY.
      {kExtensions, "(O2 CDEC >2)2",
       {note(2, 0), note(2, 2), note(2, 4), note(2, 0), note(2, 2), note(2, 4), note(2, 6), note(2, 2)}},
      {kExtensions, "O2 L2 C, D& E! F",
       {sounding(note(2, 0, 2), kStaccato), sounding(note(2, 2, 2), kLegato), note(2, 4, 2), note(2, 5, 2)}},
      {kExtensions, "O2 A}B{C", {note(2, 9), note(2, 11), note(2, 0)}},
      {kExtensions, "O2 A}B{C", {note(2, 9), note(2, 0)}, true},
      {kExtensions, "O2 }({CD}){ E", {note(2, 0), note(2, 2), note(2, 0), note(2, 2), note(2, 4)}},
      {kExtensions, "O2 }({CD}){ E", {note(2, 0), note(2, 2), note(2, 4)}, true},
      // The editor's first song.
      {kEditor, "T120 O3 L4 CDEC CDEC EFG2 EFG2",
       join({{note(3, 0), note(3, 2), note(3, 4), note(3, 0)},
             {note(3, 0), note(3, 2), note(3, 4), note(3, 0)},
             {note(3, 4), note(3, 5), note(3, 7, 2)},
             {note(3, 4), note(3, 5), note(3, 7, 2)}})},
  };
  for (const Example& example : examples) {
    // Only an expectation, so an example missing from its page is still played and both results
    // are seen.
    EXPECT_NE(pageText(example.topic).find(example.text), std::string::npos)
        << "topic " << example.topic << " does not show " << example.text;
    // A new rig for each example, since octave, tempo, key or note length set by one would
    // otherwise carry over into the next.
    MusicRig rig;
    const std::string played = example.brief ? play::BriefVersion(example.text) : std::string(example.text);
    EXPECT_EQ(rig.play(played), expectedSegments(example.sound))
        << "topic " << example.topic << ": " << example.text << (example.brief ? " (Brief)" : "");
  }
}

// The card's examples of what is no sound of its own: a chain, and music
// that goes on in the background, over and over.
TEST(HelpExamples, TheCardsChainAndBackgroundExamplesDoWhatItSays) {
  const std::string card = pageText(kCard);
  // These stop the test if the card no longer shows the two examples, as the rest would then check
  // something the reader is never told.
  ASSERT_NE(card.find("CDE J"), std::string::npos);
  ASSERT_NE(card.find("MB CEG R"), std::string::npos);
  MusicRig chain;
  chain.play("CDE J");
  // J makes no sound, so "CDE J" plays the same three notes as "CDE" and only this flag shows that
  // it was read.
  EXPECT_TRUE(chain.music.chainFlag);

  MusicRig background;
  EXPECT_TRUE(background.play("MB CEG R").empty()) << "background music leaves the foreground silent";
  // Thirty seconds are far longer than one round of three notes, so music still playing by then
  // must have gone back to its start.
  background.clock.waitUntil(background.clock.now() + 30 * kPitClocksPerSecond);
  EXPECT_TRUE(background.background.playing()) << "R plays it again and again";
  // Repeating music does not end by itself, so it is stopped here; 1 says that there was music to
  // stop.
  EXPECT_EQ(background.background.StopBackgroundMusic(), 1);
}

}  // namespace
}  // namespace tarvik::music_test
