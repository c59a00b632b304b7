#include "platform/pc/speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

constexpr PitClocks kMs = kPitClocksPerSecond / 1000;

// A real machine's main flow: each wait returns some time after it was due,
// and time passes between waits (the next wait's lateness, the pause before
// it).
class LateClock final : public Clock {
 public:
  PitClocks now() const override { return now_->load(); }
  TimeOrigin origin() const override { return TimeOrigin::counted(now_); }
  void sleepUntil(PitClocks when) override {
    if (when > now()) now_->store(when);
    now_->store(now_->load() + oversleep);
  }
  bool isVirtual() const override { return false; }
  void setAlarm(ClockAlarm*) override {}
  void pass(PitClocks by) { now_->store(now_->load() + by); }

  PitClocks oversleep{0};

 private:
  std::shared_ptr<std::atomic<PitClocks>> now_ = std::make_shared<std::atomic<PitClocks>>(PitClocks{0});
};

// One note: the speaker on at `divisor` for `on`, off for `off`.
void playNote(Speaker& speaker, std::uint32_t divisor, PitClocks on, PitClocks off) {
  speaker.programDivisor(divisor);
  speaker.writePort61(speaker.readPort61() | 0x03);
  speaker.waitClocks(on);
  speaker.writePort61(speaker.readPort61() & ~0x02);
  speaker.waitClocks(off);
}

std::vector<PitClocks> changeTimes(const RecordingAudio& out) {
  std::vector<PitClocks> times;
  for (const ToneChange& c : out.changes()) times.push_back(c.when);
  return times;
}

TEST(SpeakerTimeline, NotesKeepTheirTimesWhenTheFlowWakesALittleLate) {
  LateClock clock;
  clock.oversleep = 7 * kMs;
  RecordingAudio out;
  Speaker speaker(clock, out);
  for (int i = 0; i < 3; ++i) playNote(speaker, 1137, 400 * kMs, 100 * kMs);
  EXPECT_EQ(changeTimes(out), (std::vector<PitClocks>{PitClocks{0}, 400 * kMs, 500 * kMs, 900 * kMs, 1000 * kMs, 1400 * kMs}));
  EXPECT_TRUE(out.lateWakes().empty());
}

TEST(SpeakerTimeline, WakingTooLateStartsTheNextNoteLateAndIsTold) {
  LateClock clock;
  RecordingAudio out;
  Speaker speaker(clock, out);
  playNote(speaker, 1137, 400 * kMs, PitClocks{0});
  clock.oversleep = 30 * kMs;
  playNote(speaker, 1137, 400 * kMs, PitClocks{0});
  clock.oversleep = PitClocks{0};
  playNote(speaker, 1137, 400 * kMs, PitClocks{0});
  // The second note's wait ended 30 ms late: it sounds that much longer and
  // the third starts from there.
  EXPECT_EQ(changeTimes(out), (std::vector<PitClocks>{PitClocks{0}, 400 * kMs, 400 * kMs, 830 * kMs, 830 * kMs, 1230 * kMs}));
  EXPECT_EQ(out.lateWakes(), (std::vector<PitClocks>{30 * kMs}));
}

TEST(SpeakerTimeline, APauseBetweenNotesStartsANewRunWithoutComplaint) {
  LateClock clock;
  RecordingAudio out;
  Speaker speaker(clock, out);
  playNote(speaker, 1137, 400 * kMs, PitClocks{0});
  clock.pass(2000 * kMs);  // the program waited for a key
  playNote(speaker, 1137, 400 * kMs, PitClocks{0});
  EXPECT_EQ(changeTimes(out), (std::vector<PitClocks>{PitClocks{0}, 400 * kMs, 2400 * kMs, 2800 * kMs}));
  EXPECT_TRUE(out.lateWakes().empty());
}

TEST(SpeakerPort61, ModifyClearsThenSetsAndReturnsThePortAsItWas) {
  struct Case {
    std::uint8_t before, clear_bits, set_bits, after;
    bool sounding;
  };
  const Case cases[] = {
      {0x30, 0x00, 0x03, 0x33, true},   // a tone starts
      {0x33, 0x02, 0x00, 0x31, false},  // speaker data off, the gate kept
      {0x31, 0x03, 0x02, 0x32, false},  // data without the gate is silent
      {0x33, 0x00, 0x00, 0x33, true},   // nothing changes
  };
  for (const Case& c : cases) {
    LateClock clock;
    RecordingAudio out;
    Speaker speaker(clock, out);
    speaker.writePort61(c.before);
    EXPECT_EQ(speaker.modifyPort61(c.clear_bits, c.set_bits), c.before);
    EXPECT_EQ(speaker.readPort61(), c.after) << int{c.before} << " " << int{c.clear_bits} << " " << int{c.set_bits};
    EXPECT_EQ(speaker.sounding(), c.sounding) << int{c.after};
  }
}

TEST(SpeakerInterrupt, WritesInsideTheScopeAreStampedAtTheTickAndAfterItOnTheTimeline) {
  LateClock clock;
  RecordingAudio out;
  Speaker speaker(clock, out);
  clock.pass(100 * kMs);
  speaker.programDivisor(1137);
  {
    const Speaker::InterruptScope held(&speaker, 95 * kMs);
    speaker.modifyPort61(0, 0x03);
  }
  speaker.modifyPort61(0x02, 0);
  EXPECT_EQ(out.changes(), (std::vector<ToneChange>{{95 * kMs, 1137}, {100 * kMs, 0}}));
  // A scope without a speaker holds nothing.
  const Speaker::InterruptScope none(nullptr, PitClocks{0});
}

}  // namespace
}  // namespace tarvik
