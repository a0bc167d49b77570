// The playback engine on generated recordings: outputs per file kind, the state machine and its
// wrong-state results, rate clamping, rewinding at the end, brightness and mirroring in grabbed
// pictures, hidden views, sound on one engine only, and files that cannot be played.

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "media/playback_engine.h"
#include "media_fixture.h"

namespace nv {
namespace {

using recgen::Audio;
using test::Recording;
using test::Spec;
using test::TestSink;

// A clock the test moves by hand, so positions are exact.
struct ManualTime {
    std::atomic<std::int64_t> ns{1'000'000'000};
    TimeSource Source() {
        return [this] { return ns.load(); };
    }
    void AdvanceMs(int ms) { ns += static_cast<std::int64_t>(ms) * 1'000'000; }
};

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Average colour of a small square around a point.
QColor Around(const QImage& image, int x, int y) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(x + dx, y + dy);
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    }
    return QColor(r / n, g / n, b / n);
}

void ExpectColour(const QColor& c, int r, int g, int b) {
    EXPECT_NEAR(c.red(), r, 10);
    EXPECT_NEAR(c.green(), g, 10);
    EXPECT_NEAR(c.blue(), b, 10);
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.SetParserOption(0);
        engine.SetTimeSource(time.Source());
        engine.AttachWindows(&first, &second);
    }
    std::string twoCameras = Recording("two_aac.mp4", Spec(2, Audio::Aac));
    std::string oneCamera = Recording("one_pcm.mp4", Spec(1, Audio::Pcm));
    ManualTime time;
    TestSink first, second;
    PlaybackEngine engine;
};

TEST_F(EngineTest, OutputsFollowTheFile) {
    struct Case {
        const char* name;
        int cameras;
        Audio audio;
        std::uint8_t option;
        AudioKind branch;
    };
    const Case cases[] = {
        {"one_pcm.mp4", 1, Audio::Pcm, 0, AudioKind::Pcm},
        {"two_aac.mp4", 2, Audio::Aac, 0, AudioKind::Compressed},
        {"two_none.mp4", 2, Audio::None, 0, AudioKind::None},
        {"two_aac.mp4", 2, Audio::Aac, 1, AudioKind::None},  // the full-screen engine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " option " + std::to_string(c.option));
        engine.SetParserOption(c.option);
        ASSERT_EQ(engine.Open(Recording(c.name, Spec(c.cameras, c.audio))), 1);
        EXPECT_EQ(engine.GetState(), kStateStopped);
        EXPECT_EQ(engine.GetVideoCount(), c.cameras);
        EXPECT_EQ(engine.Graph()->AudioBranch(), c.branch);
        EXPECT_NEAR(static_cast<double>(engine.GetDurationMs()), 3000.0, 30.0);
        // The first picture is shown by the open itself.
        EXPECT_GE(first.Frames(), 1);
    }
}

TEST_F(EngineTest, StateMachineAndWrongStates) {
    PlaybackEngine bare;
    EXPECT_EQ(bare.GetState(), -1);
    EXPECT_EQ(bare.GetPosition(), 0);
    EXPECT_EQ(bare.GetDurationMs(), 0);
    EXPECT_EQ(bare.SetRate(2.0f), 0);
    EXPECT_EQ(bare.SeekToMs(1000), 1);
    EXPECT_EQ(bare.SetBrightness(1, 80), 1);
    EXPECT_EQ(bare.Open(twoCameras), 0);  // no window attached yet

    EXPECT_EQ(engine.GetState(), kStateInitialised);  // attached, nothing built
    EXPECT_EQ(engine.SeekToMs(1000), 1);              // no graph yet: nothing to do
    EXPECT_EQ(engine.GetDurationMs(), 0);
    EXPECT_EQ(engine.Play(), kWrongState);
    EXPECT_EQ(engine.Stop(), kWrongState);

    ASSERT_EQ(engine.Open(twoCameras), 1);
    EXPECT_EQ(engine.GetState(), kStateStopped);
    EXPECT_EQ(engine.Stop(), kWrongState);
    EXPECT_EQ(engine.Play(), kResultOk);
    EXPECT_EQ(engine.GetState(), kStateRunning);
    EXPECT_EQ(engine.Play(), kWrongState);
    EXPECT_EQ(engine.Pause(), kResultOk);
    EXPECT_EQ(engine.GetState(), kStatePaused);
    EXPECT_EQ(engine.Play(), kResultOk);
    EXPECT_EQ(engine.Stop(), kResultOk);
    EXPECT_EQ(engine.GetState(), kStateStopped);
    EXPECT_EQ(engine.Pause(), kResultOk);  // any state
    EXPECT_EQ(engine.GetState(), kStatePaused);

    engine.Close();
    EXPECT_EQ(engine.GetState(), -1);
    EXPECT_EQ(engine.GetVideoCount(), 0);
    EXPECT_EQ(engine.Play(), kResultOk);  // nothing to do
}

TEST_F(EngineTest, RateIsClampedWhenPlaying) {
    struct Case {
        float requested;
        float played;
    };
    for (const Case c :
         {Case{0.125f, 0.5f}, Case{4.0f, 2.0f}, Case{1.0f, 1.0f}, Case{1.5f, 1.5f}}) {
        SCOPED_TRACE(c.requested);
        ASSERT_EQ(engine.Open(twoCameras), 1);
        ASSERT_EQ(engine.Play(), kResultOk);
        EXPECT_EQ(engine.SetRate(c.requested), 1);
        EXPECT_EQ(engine.GetRate(), c.played);
        const std::int64_t before = engine.GetPosition();
        time.AdvanceMs(1000);
        EXPECT_EQ(engine.GetPosition() - before, static_cast<std::int64_t>(10'000'000 * c.played));
    }
    // A paused graph keeps the requested rate until its next Play.
    ASSERT_EQ(engine.Pause(), kResultOk);
    engine.SetRate(0.25f);
    EXPECT_EQ(engine.GetRate(), 0.25f);
    EXPECT_EQ(engine.GetState(), kStatePaused);
    engine.Play();
    EXPECT_EQ(engine.GetRate(), 0.5f);
}

TEST_F(EngineTest, PositionStopsAtTheEndAndPlayRewinds) {
    ASSERT_EQ(engine.Open(twoCameras), 1);
    const std::int64_t end = engine.GetDurationMs() * 10'000;
    ASSERT_EQ(engine.Play(), kResultOk);
    time.AdvanceMs(10'000);
    EXPECT_EQ(engine.GetPosition(), end);
    EXPECT_EQ(engine.GetState(), kStateRunning);  // the end changes no state
    engine.Pause();
    ASSERT_EQ(engine.Play(), kResultOk);
    EXPECT_EQ(engine.GetPosition(), 0);

    engine.Stop();
    EXPECT_EQ(engine.SeekToMs(1500), 1);
    EXPECT_EQ(engine.GetPosition(), 15'000'000);
    const int shown = first.Frames();
    EXPECT_EQ(engine.SeekToMs(999'999), 1);  // beyond the end: at the end, last picture shown
    EXPECT_EQ(engine.GetPosition(), end);
    ASSERT_TRUE(WaitFor([&] { return first.Frames() > shown; }));
    QImage last;
    ASSERT_EQ(engine.GrabFrame(0, &last), 1);
    EXPECT_GT(qGray(last.pixel(315, 3)), 200);  // the band is full
}

TEST_F(EngineTest, GrabShowsEachCameraAtItsOwnSize) {
    ASSERT_EQ(engine.Open(twoCameras), 1);
    QImage front, rear;
    ASSERT_EQ(engine.GrabFrame(0, &front), 1);
    ASSERT_EQ(engine.GrabFrame(1, &rear), 1);
    EXPECT_EQ(front.size(), QSize(320, 180));  // the views are 160 x 90
    EXPECT_EQ(first.Last().size(), QSize(160, 90));
    ExpectColour(Around(front, 160, 90), 0xC8, 0x32, 0x32);
    ExpectColour(Around(rear, 160, 90), 0x32, 0x32, 0xC8);
    ExpectColour(Around(first.Last(), 80, 45), 0xC8, 0x32, 0x32);

    ASSERT_EQ(engine.Open(oneCamera), 1);
    EXPECT_EQ(engine.GrabFrame(1, &rear), 0);
    EXPECT_EQ(engine.GrabFrame(0, &front), 1);
    engine.Close();
    EXPECT_EQ(engine.GrabFrame(0, &front), 1);  // no file graph: nothing to do
}

TEST_F(EngineTest, BrightnessShiftsLumaAndMirrorFlips) {
    ASSERT_EQ(engine.Open(twoCameras), 1);
    struct Case {
        int level, offset, red, green;
    };
    for (const Case c : {Case{50, 0, 200, 50}, Case{0, -150, 50, 0}, Case{99, 147, 255, 197},
                         Case{100, 150, 255, 200}}) {
        SCOPED_TRACE(c.level);
        engine.SetBrightness(1, c.level);
        EXPECT_EQ(engine.Graph()->BrightnessOffset(1), c.offset);
        QImage image;
        ASSERT_EQ(engine.GrabFrame(0, &image), 1);
        const QColor centre = Around(image, 160, 90);
        EXPECT_NEAR(centre.red(), c.red, 10);
        EXPECT_NEAR(centre.green(), c.green, 10);
    }
    EXPECT_EQ(engine.Graph()->BrightnessOffset(2), 0);  // per camera
    engine.SetBrightness(1, 50);

    // The progress band at the top is filled from the left; two thirds in at 2 s.
    const int shown = first.Frames();
    engine.SeekToMs(2000);
    ASSERT_TRUE(WaitFor([&] { return first.Frames() > shown; }));
    QImage plain, mirrored;
    ASSERT_EQ(engine.GrabFrame(0, &plain), 1);
    EXPECT_GT(qGray(plain.pixel(20, 3)), 200);
    EXPECT_LT(qGray(plain.pixel(300, 3)), 60);
    engine.SetMirror(1, 1);
    ASSERT_EQ(engine.GrabFrame(0, &mirrored), 1);
    EXPECT_LT(qGray(mirrored.pixel(20, 3)), 60);
    EXPECT_GT(qGray(mirrored.pixel(300, 3)), 200);
    EXPECT_EQ(mirrored.mirrored(true, false), plain);
    EXPECT_EQ(engine.SetMirror(2, 1), 0);
}

TEST_F(EngineTest, HiddenViewDecodesNothingAndCatchesUpWhenShown) {
    second.SetVisible(false);
    ASSERT_EQ(engine.Open(twoCameras), 1);
    ASSERT_EQ(engine.Play(), kResultOk);
    time.AdvanceMs(1000);
    ASSERT_TRUE(WaitFor([&] { return engine.Graph()->Stats(0).decoded >= 31; }));
    EXPECT_EQ(engine.Graph()->Stats(1).decoded, 0u);
    EXPECT_EQ(second.Frames(), 0);

    second.SetVisible(true);
    engine.Reposition();
    ASSERT_TRUE(WaitFor([&] { return second.Frames() > 0; }));
    // It joins at the clock's position, not at the start.
    EXPECT_GT(engine.Graph()->Stats(1).decoded, 0u);
    QImage rear;
    ASSERT_EQ(engine.GrabFrame(1, &rear), 1);
    EXPECT_GT(qGray(rear.pixel(60, 3)), 200);  // a third of the band: about 1 s in
}

TEST_F(EngineTest, CamerasFollowOneClock) {
    ASSERT_EQ(engine.Open(twoCameras), 1);
    ASSERT_EQ(engine.Play(), kResultOk);
    time.AdvanceMs(1000);
    // Both cameras decode up to the first picture after the clock's position and wait there
    // (pictures 0 to 31 of 30 per second); pictures the clock has passed are skipped unseen.
    const auto decoded = [&](int camera) { return engine.Graph()->Stats(camera).decoded; };
    ASSERT_TRUE(WaitFor([&] { return decoded(0) >= 32 && decoded(1) >= 32; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(decoded(0), 32u);
    EXPECT_EQ(decoded(1), 32u);
    engine.Pause();
    QImage front, rear;
    ASSERT_EQ(engine.GrabFrame(0, &front), 1);
    ASSERT_EQ(engine.GrabFrame(1, &rear), 1);
    for (const QImage& image : {front, rear}) {  // the band is a third full at 1 s
        EXPECT_GT(qGray(image.pixel(100, 3)), 200);
        EXPECT_LT(qGray(image.pixel(113, 3)), 60);
    }
}

TEST_F(EngineTest, OnlyTheFirstEngineHasSound) {
    PlaybackEngine fullScreen;  // parser option 1 after construction
    TestSink a, b;
    fullScreen.AttachWindows(&a, &b);
    ASSERT_EQ(engine.Open(twoCameras), 1);
    ASSERT_EQ(fullScreen.Open(twoCameras), 1);
    EXPECT_EQ(engine.Graph()->AudioBranch(), AudioKind::Compressed);
    EXPECT_EQ(fullScreen.Graph()->AudioBranch(), AudioKind::None);
    EXPECT_FALSE(fullScreen.Graph()->SoundOpen());
    const bool device = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(engine.Graph()->SoundOpen(), device);
    // With or without a device, playing runs on the clock and closing never hangs.
    ASSERT_EQ(engine.Play(), kResultOk);
    time.AdvanceMs(500);
    ASSERT_TRUE(WaitFor([&] { return engine.Graph()->Stats(0).decoded >= 15; }));
    engine.Close();
    fullScreen.Close();
}

TEST_F(EngineTest, BadFilesFailOrOpenUnplayable) {
    test::TempDir dir;
    test::WriteFile(dir / "empty.mp4", "");
    std::string random(20000, '\0');
    std::uint32_t x = 12345;
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    test::WriteFile(dir / "random.mp4", random);
    const std::string whole = test::ReadFile(twoCameras);
    test::WriteFile(dir / "truncated.mp4", whole.substr(0, whole.size() / 2));
    for (const char* name : {"empty.mp4", "random.mp4", "truncated.mp4", "missing.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(engine.Open(dir / name), 0);
        EXPECT_EQ(engine.GetState(), -1);
        EXPECT_EQ(engine.GetPosition(), 0);
    }
    // No camera: the file opens without a playable graph, and still has its length.
    ASSERT_EQ(engine.Open(Recording("cams0.mp4", Spec(0, Audio::Aac))), 1);
    EXPECT_EQ(engine.GetVideoCount(), 0);
    EXPECT_EQ(engine.GetState(), kStateInitialised);
    EXPECT_NEAR(static_cast<double>(engine.GetDurationMs()), 3000.0, 30.0);
    EXPECT_EQ(engine.Play(), kWrongState);
    QImage image;
    EXPECT_EQ(engine.GrabFrame(0, &image), 0);
    EXPECT_EQ(engine.SeekToMs(1000), 0);

    // Lengths no recorder writes: more than a day, and so much that the length in 100-ns units
    // would overflow (found by the open fuzzer). Both are damaged files and do not open.
    for (const std::uint64_t seconds : {std::uint64_t{86'401}, std::uint64_t{1} << 42}) {
        SCOPED_TRACE(seconds);
        const std::string path = dir / ("long" + std::to_string(seconds) + ".mp4");
        test::WriteFile(path, test::ClaimDuration(oneCamera, seconds));
        EXPECT_EQ(engine.Open(path), 0);
        EXPECT_EQ(engine.GetState(), -1);
    }
    // Exactly one day is still a recording.
    const std::string day = dir / "day.mp4";
    test::WriteFile(day, test::ClaimDuration(oneCamera, 86'400));
    ASSERT_EQ(engine.Open(day), 1);
    EXPECT_EQ(engine.GetDurationMs(), 86'400'000);
}

// The picture index painted into a generated frame: its progress band's bright columns.
int PictureIndex(const QImage& image, int total) {
    int filled = 0;
    while (filled < image.width() && qGray(image.pixel(filled, 2)) > 140) ++filled;
    return static_cast<int>(std::lround(static_cast<double>(filled) * total / image.width()));
}

TEST_F(EngineTest, SeekBetweenTwoPicturesShowsTheNearest) {
    recgen::RecordingSpec spec = Spec(1, Audio::None);
    spec.fps = 30000;
    spec.fpsDenominator = 1001;  // 29.97: pictures 33.367 ms apart
    const int total = 90;        // pictures in 3 s
    ASSERT_EQ(engine.Open(Recording("ntsc.mp4", spec)), 1);
    engine.Stop();
    // Picture 45 starts at 1501.5 ms and picture 46 at 1534.9 ms.
    const struct {
        int ms, picture;
    } cases[] = {{1501, 45}, {1515, 45}, {1519, 46}, {1534, 46}, {1550, 46}, {1552, 47}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        const int shown = first.Frames();
        ASSERT_EQ(engine.SeekToMs(c.ms), 1);
        ASSERT_TRUE(WaitFor([&] { return first.Frames() > shown; }));
        QImage picture;
        ASSERT_EQ(engine.GrabFrame(0, &picture), 1);
        EXPECT_EQ(PictureIndex(picture, total), c.picture);
    }
}

TEST_F(EngineTest, ThirdCameraIsNotShown) {
    // The first two video tracks in file order are the cameras; the file plays.
    ASSERT_EQ(engine.Open(Recording("cams3.mp4", Spec(3, Audio::Aac))), 1);
    EXPECT_EQ(engine.GetVideoCount(), 2);
    EXPECT_EQ(engine.GetState(), kStateStopped);
    QImage front, rear;
    ASSERT_EQ(engine.GrabFrame(0, &front), 1);
    ASSERT_EQ(engine.GrabFrame(1, &rear), 1);
    ExpectColour(Around(front, 160, 90), 0xC8, 0x32, 0x32);
    ExpectColour(Around(rear, 160, 90), 0x32, 0x32, 0xC8);
    EXPECT_EQ(engine.Play(), kResultOk);
}

// A camera that writes each channel to its own file: the files play as one recording on one
// clock, channels that cannot play are left out, and camera 2 can show each further channel.
TEST_F(EngineTest, ChannelFilesPlayAsOneRecording) {
    auto channel = [](const std::string& name, std::uint32_t colour, int durationMs, int fps) {
        recgen::RecordingSpec spec = Spec(1, Audio::None);
        spec.cameraColour[0] = colour;
        spec.durationMs = durationMs;
        spec.fps = fps;
        spec.explicitRecords = true;  // no records: only camera 1's file carries them
        return Recording(name, spec);
    };
    recgen::RecordingSpec frontSpec = Spec(1, Audio::Aac);
    const std::string front = Recording("ch_front.mp4", frontSpec);
    const std::string rear = channel("ch_rear.mp4", 0x3232C8, 3000, 30);
    const std::string inside = channel("ch_inside.mp4", 0x32C832, 2000, 15);  // shorter, slower
    test::TempDir dir;
    test::WriteFile(dir / "damaged.mp4", std::string(5000, '\x5A'));
    const std::string missing = dir / "missing.mp4";

    std::int64_t frontMs = 0;
    {
        PlaybackEngine alone;
        TestSink view;
        alone.AttachWindows(&view, nullptr);
        ASSERT_EQ(alone.Open(front), 1);
        frontMs = alone.GetDurationMs();
    }
    ASSERT_EQ(engine.OpenChannels({front, missing, rear, dir / "damaged.mp4", inside}), 1);
    EXPECT_EQ(engine.GetChannelCount(), 3);
    EXPECT_EQ(engine.GetVideoCount(), 2);
    EXPECT_EQ(engine.GetSecondChannel(), 1);
    EXPECT_EQ(engine.GetDurationMs(), frontMs);  // camera 1's file sets the length
    EXPECT_EQ(engine.Graph()->AudioBranch(), AudioKind::Compressed);
    QImage picture;
    ASSERT_EQ(engine.GrabFrame(1, &picture), 1);
    ExpectColour(Around(picture, 160, 90), 0x32, 0x32, 0xC8);

    ASSERT_EQ(engine.Play(), kResultOk);
    time.AdvanceMs(1000);
    const auto decoded = [&](int camera) { return engine.Graph()->Stats(camera).decoded; };
    ASSERT_TRUE(WaitFor([&] { return decoded(0) >= 32 && decoded(1) >= 32; }));
    engine.Pause();
    for (int camera : {0, 1}) {  // both at 1 s: the band is a third full
        ASSERT_EQ(engine.GrabFrame(camera, &picture), 1);
        EXPECT_GT(qGray(picture.pixel(100, 3)), 200) << camera;
        EXPECT_LT(qGray(picture.pixel(113, 3)), 60) << camera;
    }

    // The next channel takes over camera 2 at the clock's position, with camera 2's brightness;
    // paused, its one picture is the current second's.
    engine.SetBrightness(2, 60);
    const int offset = engine.Graph()->BrightnessOffset(2);
    ASSERT_NE(offset, 0);
    const int shown = second.Frames();
    EXPECT_EQ(engine.SelectSecondChannel(2), 1);
    EXPECT_EQ(engine.SelectSecondChannel(3), 0);
    ASSERT_TRUE(WaitFor([&] { return second.Frames() > shown; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(second.Frames(), shown + 1);
    EXPECT_EQ(engine.Graph()->BrightnessOffset(2), offset);
    ASSERT_EQ(engine.GrabFrame(1, &picture), 1);
    const QColor green = Around(picture, 160, 90);
    EXPECT_GT(green.green(), 0xC8 + 15);  // brightened
    EXPECT_LT(green.red(), 0x80);
    // At 1 s of its 2 s, the band is half full.
    EXPECT_GT(qGray(picture.pixel(150, 3)), 200);
    EXPECT_LT(qGray(picture.pixel(172, 3)), 80);
    engine.SetBrightness(2, 50);

    // Past the shorter channel's end it keeps its last picture; camera 1 plays on to the end.
    ASSERT_EQ(engine.SeekToMs(2500), 1);
    ASSERT_EQ(engine.Play(), kResultOk);
    time.AdvanceMs(600);
    ASSERT_TRUE(WaitFor([&] { return engine.Graph()->Stats(0).finished; }));
    EXPECT_EQ(engine.GetPosition(), frontMs * 10'000);
    ASSERT_EQ(engine.GrabFrame(1, &picture), 1);
    ExpectColour(Around(picture, 160, 90), 0x32, 0xC8, 0x32);

    // A second file that is missing leaves one channel; a two-camera file as the first channel
    // gives its front camera, and the channel file is camera 2.
    PlaybackEngine alone;
    TestSink view1, view2;
    alone.AttachWindows(&view1, &view2);
    ASSERT_EQ(alone.OpenChannels({front, missing}), 1);
    EXPECT_EQ(alone.GetChannelCount(), 1);
    EXPECT_EQ(alone.GetVideoCount(), 1);
    ASSERT_EQ(alone.OpenChannels({twoCameras, inside}), 1);
    EXPECT_EQ(alone.GetChannelCount(), 2);
    EXPECT_EQ(alone.GetVideoCount(), 2);
    ASSERT_EQ(alone.GrabFrame(0, &picture), 1);
    ExpectColour(Around(picture, 160, 90), 0xC8, 0x32, 0x32);
    ASSERT_EQ(alone.GrabFrame(1, &picture), 1);
    ExpectColour(Around(picture, 160, 90), 0x32, 0xC8, 0x32);
}

}  // namespace
}  // namespace nv

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
