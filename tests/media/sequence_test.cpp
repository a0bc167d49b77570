// Files played one after another as one recording: the switch at a boundary, positions and
// seeks across the parts.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "media/playback_engine.h"
#include "media_fixture.h"

namespace nv {
namespace {

using test::Recording;
using test::TestSink;

struct StepTime {
    std::atomic<std::int64_t> ns{1'000'000'000};
    TimeSource Source() {
        return [this] { return ns.load(); };
    }
};

recgen::RecordingSpec Coloured(std::uint32_t colour, int ms) {
    recgen::RecordingSpec s;
    s.cameras = 2;
    s.durationMs = ms;
    s.cameraColour[0] = colour;
    s.cameraColour[1] = colour ^ 0xFFFFFF;
    return s;
}

bool Reddish(const QImage& i) {
    return !i.isNull() && QColor(i.pixel(80, 45)).red() > 150;
}
bool Greenish(const QImage& i) {
    return !i.isNull() && QColor(i.pixel(80, 45)).green() > 150;
}

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

class SequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.SetParserOption(1);
        engine.SetTimeSource(time.Source());
        engine.AttachWindows(&first, &second);
    }
    std::string red = Recording("seq_red.mp4", Coloured(0xD02020, 2000));
    std::string green = Recording("seq_green.mp4", Coloured(0x20D020, 2000));
    StepTime time;
    TestSink first, second;
    PlaybackEngine engine;
};

TEST_F(SequenceTest, SwitchesAtTheBoundaryWithinTwoPictures) {
    // The second file from its half second on, as after an overlap.
    ASSERT_EQ(engine.OpenSequence({{{red}, 0, 2000}, {{green}, 500, 2000}}), 1);
    EXPECT_EQ(engine.GetDurationMs(), 3500);
    ASSERT_TRUE(WaitUntil([&] { return Reddish(first.Last()); }));
    engine.Play();
    const std::int64_t interval = engine.FrameInterval();
    ASSERT_GT(interval, 0);
    std::int64_t last = 0;
    std::int64_t greenAt = -1;
    // 5 ms steps of the clock, each waited out as a real clock would be.
    for (std::int64_t ms = 0; ms <= 2600; ms += 5) {
        time.ns += 5'000'000;
        engine.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 1900 && ms < 2200 ? 4 : 1));
        const std::int64_t at = engine.GetPosition();
        EXPECT_GE(at, last) << "position went back at " << ms << " ms";
        last = at;
        if (greenAt < 0 && Greenish(first.Last())) greenAt = at;
    }
    EXPECT_EQ(engine.CurrentPart(), 1);
    ASSERT_GE(greenAt, 0) << "the second file never showed";
    // The boundary is at 2 s of the sequence.
    EXPECT_LE(greenAt - 20'000'000, 2 * interval);
    EXPECT_GE(greenAt, 20'000'000 - interval);
}

TEST_F(SequenceTest, SeeksAcrossPartsAndBack) {
    ASSERT_EQ(engine.OpenSequence({{{red}, 0, 2000}, {{green}, 500, 2000}}), 1);
    engine.Pause();
    EXPECT_EQ(engine.SeekTo(25'000'000), kResultOk);  // 2.5 s: the second file at 1 s
    EXPECT_EQ(engine.CurrentPart(), 1);
    EXPECT_EQ(engine.GetPosition(), 25'000'000);
    EXPECT_TRUE(WaitUntil([&] { return Greenish(first.Last()); }));
    EXPECT_EQ(engine.GetState(), kStatePaused);
    engine.SeekTo(10'000'000);
    EXPECT_EQ(engine.CurrentPart(), 0);
    EXPECT_EQ(engine.GetPosition(), 10'000'000);
    EXPECT_TRUE(WaitUntil([&] { return Reddish(first.Last()); }));
    // Past the end: the end of the last part.
    engine.SeekTo(90'000'000);
    EXPECT_EQ(engine.CurrentPart(), 1);
    EXPECT_EQ(engine.GetPosition(), 35'000'000);
}

TEST_F(SequenceTest, AFileThatDoesNotOpen) {
    EXPECT_EQ(engine.OpenSequence({{{"/nonexistent/a.mp4"}, 0, 2000}}), 0);
    EXPECT_EQ(engine.GetState(), -1);
    // A missing file in the middle is skipped when its turn comes.
    ASSERT_EQ(engine.OpenSequence(
                  {{{red}, 0, 2000}, {{"/nonexistent/b.mp4"}, 0, 2000}, {{green}, 0, 2000}}),
              1);
    engine.Play();
    for (int ms = 0; ms < 2300; ms += 5) {
        time.ns += 5'000'000;
        engine.Tick();
    }
    EXPECT_TRUE(WaitUntil([&] { return Greenish(first.Last()); }));
    EXPECT_EQ(engine.CurrentPart(), 2);
    // The timeline keeps the missing file's place: what follows stays where the trip has it.
    EXPECT_EQ(engine.GetDurationMs(), 6000);
    EXPECT_GE(engine.GetPosition(), 40'000'000);
}

}  // namespace
}  // namespace nv
