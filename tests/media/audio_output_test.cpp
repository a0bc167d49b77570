// Sound written into the test's PulseAudio null sink (skipped without a sound device): nothing is
// written before play or while paused, writing goes on after a pause, and a silent rate drops
// what the clock passes so the thread that decodes the sound never stalls.

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "media/audio_output.h"

namespace nv {
namespace {

struct ManualTime {
    std::atomic<std::int64_t> ns{1'000'000'000};
    TimeSource Source() {
        return [this] { return ns.load(); };
    }
    void AdvanceMs(int ms) { ns += static_cast<std::int64_t>(ms) * 1'000'000; }
};

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 5 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class AudioOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QMediaDevices::defaultAudioOutput().isNull()) GTEST_SKIP() << "no sound device";
        ASSERT_TRUE(out.Open(48000, 2));
    }
    std::int64_t Bytes(int ms) const {
        return static_cast<std::int64_t>(out.SampleRate()) * out.Channels() * 2 * ms / 1000;
    }
    // ms of sound starting at startMs; false when the test gave up waiting for room.
    bool Push(int startMs, int ms) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(Bytes(ms) / 2),
                                          static_cast<std::int16_t>(1000));
        return out.Push(static_cast<std::int64_t>(startMs) * 10'000, std::move(samples),
                        [this] { return giveUp.load(); });
    }
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    std::atomic<bool> giveUp{false};
    ManualTime time;
    PlaybackClock clock{time.Source()};
    AudioOutput out{&clock};
};

// How fast the device takes what is written is up to the sound server (the null sink takes it
// in bursts), so this looks only at whether writing happens, never at how much.
TEST_F(AudioOutputTest, WritesWhileThePlayingClockReachesChunksAndNotWhenPaused) {
    std::thread producer([&] {
        for (int ms = 0; ms < 10'000 && Push(ms, 100); ms += 100) {
        }
    });
    // The clock moves with real time while it runs.
    const auto playing = [&](const std::function<bool()>& done) {
        return WaitFor([&] {
            time.AdvanceMs(5);
            return done();
        });
    };
    Settle();
    EXPECT_EQ(out.Written(), 0) << "written before play";

    clock.Start(1.0);
    out.SetPlaying(true);
    EXPECT_TRUE(playing([&] { return out.Written() > 0; })) << "not written";

    clock.Stop();
    out.SetPlaying(false);
    Settle();
    const std::int64_t paused = out.Written();
    Settle();
    EXPECT_EQ(out.Written(), paused) << "written while paused";

    clock.Start(1.0);
    out.SetPlaying(true);
    EXPECT_TRUE(playing([&] { return out.Written() > paused; })) << "not written after play";
    giveUp = true;
    producer.join();
}

TEST_F(AudioOutputTest, SilentRateDropsWhatTheClockPasses) {
    clock.Start(2.0);
    out.SetPlaying(false);
    // Three seconds of sound, far more than the queue holds: the producer goes on only because
    // what the clock passes is dropped.
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int ms = 0; ms < 3000 && Push(ms, 100); ms += 100) {
        }
        done = true;
    });
    const bool finished = WaitFor([&] {
        time.AdvanceMs(20);
        return done.load();
    });
    giveUp = true;  // a stuck producer gives up, so the test ends
    producer.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(out.Written(), 0);
}

}  // namespace
}  // namespace nv
