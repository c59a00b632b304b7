/*
 * Checks background music in three steps: turning note lengths into timer ticks, writing notes
 * into the buffer, and playing a buffer from the timer tick. An entry is four bytes: the silent
 * ticks that follow the tone, the sounding ticks, and the divisor with its low byte first. FF FF
 * ends the music, and FF 00 goes back to its start. The writer's results are compared as raw bytes
 * and the player is fed raw bytes, so neither is tested through the other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "music/background_buffer.h"
#include "music/background_player.h"
#include "music_rig.h"

namespace tarvik::music_test {
namespace {

// The count comes from the expected bytes, so whatever lies behind the end marker is not compared.
std::vector<std::uint8_t> bytesOf(const BackgroundBuffer& buffer, std::size_t count) {
  return {buffer.bytes.begin(), buffer.bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

TEST(BackgroundTicksTest, FromLengthDotsTempoAndFactor) {
  struct Case {
    int length, dots, tempo, multiplier;
    std::uint64_t ticks;
  };
  // The values agree with a whole note of 128 units and units * 36 / tempo, rounded: a quarter at
  // 120 is 32 * 36 / 120 = 9.6, so 10. The factor comes after the rounding, 3 * 10 = 30, and 0
  // means no factor. Dots on a quarter run out at 32 + 16 + 8 + 4 + 2 + 1 = 63 units, which gives
  // 19.
  const Case cases[] = {
      {4, 0, 120, 0, 10},   // a quarter note: about half a second
      {1, 0, 120, 0, 38},   // a whole note
      {0, 0, 120, 0, 38},   // length 0 is a whole note
      {4, 1, 120, 0, 14},   // dotted quarter: 32 + 16 of 128
      {4, 2, 120, 0, 17},   // 32 + 16 + 8
      {4, 0, 120, 3, 30},   // times three
      {64, 0, 255, 0, 1},   // at least one tick
      {4, 0, 1, 0, 1152},   // far beyond a byte
      {4, 40, 120, 0, 19},  // dots beyond the resolution add nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackgroundTicks(c.length, c.dots, c.tempo, c.multiplier), c.ticks)
        << c.length << " " << c.dots << " " << c.tempo << " " << c.multiplier;
  }
}

// The writing step is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct WriterCase {
  const char* what;
  void (*write)(BackgroundWriter&);
  std::vector<std::uint8_t> bytes;
};

// addNote takes the ticks, the eighths of them that sound, and the divisor. 10 ticks at 7 eighths
// are 8.75, rounded to 9 on and 1 off, and 1137 is 0x0471, stored as 71 04.
TEST(BackgroundWriterTest, EntriesAsTheBufferHoldsThem) {
  const WriterCase cases[] = {
      {"quarter C: off 1, on 9, divisor 1137",
       [](BackgroundWriter& w) { w.addNote(10, 7, 1137); },
       {0x01, 0x09, 0x71, 0x04, 0xFF, 0xFF}},
      {"a rest lengthens the last entry's silence",
       [](BackgroundWriter& w) {
         w.addNote(10, 7, 1137);
         // The rest is added to the silence already there: 1 + 10 = 11, or 0x0B.
         w.addRest(10);
       },
       {0x0B, 0x09, 0x71, 0x04, 0xFF, 0xFF}},
      {"a rest first is an entry of its own, its divisor unused",
       [](BackgroundWriter& w) { w.addRest(10); },
       {0x0A, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
      {"a pure rest of 255 ticks is not taken for a marker",
       [](BackgroundWriter& w) { w.addRest(255); },
       {0xFE, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
      {"a rest never carries into the on ticks",
       [](BackgroundWriter& w) {
         w.addNote(10, 7, 1137);
         // Silence stops at 254 in an entry, because 255 with no sounding ticks would read as the
         // go-back marker. Of 1 + 300 ticks, 254 stay with the note and 47 (0x2F) go into a pure
         // rest.
         w.addRest(300);
       },
       {0xFE, 0x09, 0x71, 0x04, 0x2F, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
      {"a long tone goes on through continuation entries",
       [](BackgroundWriter& w) { w.addNote(1152, 7, 1137); },
       {0x00, 0xFF, 0x71, 0x04, 0x00, 0xFF, 0x71, 0x04, 0x00, 0xFF, 0x71, 0x04, 0x90, 0xF3, 0x71, 0x04, 0xFF, 0xFF}},
      {"a long silence after a tone becomes pure rests",
       [](BackgroundWriter& w) { w.addNote(1200, 6, 100); },
       {0x00, 0xFF, 0x64, 0x00, 0x00, 0xFF, 0x64, 0x00, 0x00, 0xFF, 0x64,
        0x00, 0xFE, 0x87, 0x64, 0x00, 0x2E, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
      {"divisors are held within 16 bits",
       [](BackgroundWriter& w) { w.addNote(8, 8, 743750); },
       {0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"the go-back marker, then the end marker",
       [](BackgroundWriter& w) {
         w.addNote(10, 8, 1137);
         w.addGoBack();
       },
       {0x00, 0x0A, 0x71, 0x04, 0xFF, 0x00, 0xFF, 0xFF}},
  };
  for (const WriterCase& c : cases) {
    BackgroundBuffer buffer;
    BackgroundWriter writer(buffer);
    c.write(writer);
    writer.finish();
    EXPECT_EQ(bytesOf(buffer, c.bytes.size()), c.bytes) << c.what;
  }
}

TEST(BackgroundWriterTest, NotesBeyondTheLastEntryAreDropped) {
  BackgroundBuffer buffer;
  BackgroundWriter writer(buffer);
  for (int i = 0; i < 1100; ++i) writer.addNote(10, 7, 1137);
  EXPECT_EQ(writer.entryCount(), BackgroundBuffer::kMaxEntries);
  // No new entry fits, so only the last one's silence can grow, from 1 to 254. The other 347 ticks
  // are lost.
  writer.addRest(600);
  writer.finish();
  EXPECT_EQ(writer.entryCount(), BackgroundBuffer::kMaxEntries);
  // 1023 entries of four bytes end at byte 4092, where the end marker has its reserved place.
  EXPECT_EQ(buffer.word(4092), BackgroundBuffer::kEndMarker);
  // The last entry took what silence it could hold.
  EXPECT_EQ(buffer.word(4088), 0x09FE);
}

TEST(BackgroundWriterTest, ANoteThatDoesNotFitWholeIsDropped) {
  BackgroundBuffer buffer;
  BackgroundWriter writer(buffer);
  for (int i = 0; i < 1021; ++i) writer.addNote(10, 7, 1137);
  // 1152 ticks at 7 eighths sound for 1008, which is 3 * 255 + 243. Only two entries are free, so
  // nothing of the note is written, and the short note after it still finds room.
  writer.addNote(1152, 7, 1000);  // needs four entries
  EXPECT_EQ(writer.entryCount(), 1021);
  writer.addNote(10, 7, 1000);
  EXPECT_EQ(writer.entryCount(), 1022);
}

// The player on the rig's tick: the rig starts at time 0, so tick n of the
// music falls at tickStart(n).
class BackgroundPlayerTest : public ::testing::Test {
 protected:
  void load(const std::vector<std::uint8_t>& bytes) { std::copy(bytes.begin(), bytes.end(), buffer.bytes.begin()); }
  // n is a tick counted from the start of the rig, not a number of further ticks: runTicks(3) and
  // then runTicks(5) lets two more pass.
  void runTicks(int n) { rig.clock.waitUntil(tickStart(n)); }

  MusicRig rig;
  BackgroundBuffer buffer;
};

TEST_F(BackgroundPlayerTest, NineTicksOnAndOneOff) {
  // The first entry is taken up at tick 1, sounds for 9 ticks until 10 and is silent for 1, so the
  // second starts at 11 and ends at 13.
  load({0x01, 0x09, 0x71, 0x04, 0x00, 0x02, 0x39, 0x05, 0xFF, 0xFF});
  rig.background.StartBackgroundMusic(buffer);
  runTicks(20);
  const std::vector<ToneChange> expected = {
      {tickStart(1), 1137}, {tickStart(10), 0}, {tickStart(11), 0x0539}, {tickStart(13), 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
  EXPECT_FALSE(rig.background.playing());
  // About half a second of tone.
  EXPECT_NEAR(static_cast<double>((tickStart(10) - tickStart(1)).count()) / kPitClocksPerSecond.count(), 0.494, 0.001);
}

TEST_F(BackgroundPlayerTest, APureRestDoesNotUseItsDivisor) {
  load({0x03, 0x00, 0x34, 0x12, 0x00, 0x01, 0x71, 0x04, 0xFF, 0xFF});
  rig.background.StartBackgroundMusic(buffer);
  runTicks(10);
  const std::vector<ToneChange> expected = {{tickStart(4), 1137}, {tickStart(5), 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
}

TEST_F(BackgroundPlayerTest, TheEndPutsBackThePortAndThePreviousHandler) {
  int previous_calls = 0;
  // Must be set before the music starts, since the player puts back the handler it found then.
  rig.vectors.set(Vector::TimerTick, [&previous_calls] { ++previous_calls; });
  rig.speaker.writePort61(0x31);
  load({0x00, 0x02, 0x71, 0x04, 0xFF, 0xFF});
  rig.background.StartBackgroundMusic(buffer);
  // The tone lasts from tick 1 to 3, where the music ends. Only ticks 4 and 5 reach the earlier
  // handler, hence the 2 below.
  runTicks(3);
  EXPECT_EQ(previous_calls, 0);
  EXPECT_FALSE(rig.background.playing());
  EXPECT_EQ(rig.speaker.readPort61(), 0x31);
  runTicks(5);
  EXPECT_EQ(previous_calls, 2);
}

TEST_F(BackgroundPlayerTest, GoBackRepeatsUntilStopped) {
  // Two ticks on and one off make a round of three, so the tone starts at ticks 1, 4, 7 and 10.
  load({0x01, 0x02, 0x71, 0x04, 0xFF, 0x00});
  rig.background.StartBackgroundMusic(buffer);
  runTicks(9);
  const std::vector<ToneChange> expected = {{tickStart(1), 1137}, {tickStart(3), 0},    {tickStart(4), 1137},
                                            {tickStart(6), 0},    {tickStart(7), 1137}, {tickStart(9), 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
  EXPECT_TRUE(rig.background.playing());

  runTicks(10);  // sounding again
  const PitClocks before = rig.clock.now();
  EXPECT_EQ(rig.background.StopBackgroundMusic(), 1);
  // Acknowledged at the next tick, with the speaker off.
  EXPECT_EQ(rig.clock.now(), tickStart(11));
  EXPECT_GT(rig.clock.now(), before);
  EXPECT_FALSE(rig.background.playing());
  EXPECT_FALSE(rig.speaker.sounding());
  EXPECT_FALSE(static_cast<bool>(rig.vectors.get(Vector::TimerTick)));
}

TEST_F(BackgroundPlayerTest, GoBackWithNothingBeforeItEndsTheMusic) {
  // There is no entry to repeat, so going back would meet the marker again without end; the player
  // has to stop instead.
  load({0xFF, 0x00});
  rig.background.StartBackgroundMusic(buffer);
  runTicks(2);
  EXPECT_FALSE(rig.background.playing());
  EXPECT_TRUE(rig.audio.changes().empty());
}

TEST_F(BackgroundPlayerTest, StopWithNothingPlayingReturnsAtOnce) {
  const PitClocks before = rig.clock.now();
  EXPECT_EQ(rig.background.StopBackgroundMusic(), 0);
  EXPECT_EQ(rig.clock.now(), before);
}

TEST_F(BackgroundPlayerTest, StopWithoutARunningTickStillStops) {
  load({0x01, 0x02, 0x71, 0x04, 0xFF, 0x00});
  rig.background.StartBackgroundMusic(buffer);
  runTicks(2);
  // With the tick stopped nobody acknowledges the request, so the stop must finish without waiting
  // for it.
  rig.tick.stop();
  EXPECT_EQ(rig.background.StopBackgroundMusic(), 1);
  EXPECT_FALSE(rig.background.playing());
  EXPECT_FALSE(rig.speaker.sounding());
}

TEST_F(BackgroundPlayerTest, BiosTicksAndSetVector) {
  runTicks(5);
  EXPECT_EQ(rig.background.BiosTicks(), 5u);
  int calls = 0;
  rig.background.SetVector(Vector::CtrlBreak, [&calls] { ++calls; });
  EXPECT_TRUE(rig.vectors.call(Vector::CtrlBreak));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tarvik::music_test
