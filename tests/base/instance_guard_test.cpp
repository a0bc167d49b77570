/*
 * Tests the lock that keeps one viewer running per folder, and the message a second start sends to
 * the first. The guard tests spawn the probe on a fresh temporary folder, read its first line to
 * learn whether it got the lock, then end it by a signal or let it run out. The message tests stay
 * in this process: they encode, damage and decode requests, and time a send that nobody hears.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/instance_channel.h"
#include "base/instance_guard.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

using test::Child;
using test::ReadLine;
using test::Spawn;
using test::WaitExit;

TEST(InstanceGuardTest, SecondProcessIsRefusedWhileFirstRuns) {
    TempDir dir;
    Child first = Spawn({NV_GUARD_PROBE, dir.path(), "20000"});
    // Waiting for this line puts the two processes in order: without it the second could start
    // faster and take the lock. The hold of 20000 ms outlasts the checks, so the test ends the
    // process itself.
    ASSERT_EQ(ReadLine(first.out), "acquired");

    Child second = Spawn({NV_GUARD_PROBE, dir.path(), "0"});
    EXPECT_EQ(ReadLine(second.out), "busy");
    EXPECT_EQ(WaitExit(second.pid, 5s), 3);

    // In this process too: the live holder keeps it.
    InstanceGuard here(dir.path());
    EXPECT_FALSE(here.tryAcquire());

    ::kill(first.pid, SIGTERM);
    WaitExit(first.pid, 5s);
    ::close(first.out);
    ::close(second.out);
}

TEST(InstanceGuardTest, GuardOfACrashedProcessDoesNotBlock) {
    TempDir dir;
    Child crashed = Spawn({NV_GUARD_PROBE, dir.path(), "20000"});
    ASSERT_EQ(ReadLine(crashed.out), "acquired");
    ::kill(crashed.pid, SIGKILL);  // no clean-up runs
    // WaitExit reports a death by signal as 128 plus the signal number, 137 for SIGKILL.
    EXPECT_EQ(WaitExit(crashed.pid, 5s), 128 + SIGKILL);
    // The lock file outlives its owner, so its presence alone must not count as a running
    // instance: the next probe has to acquire it all the same.
    EXPECT_TRUE(std::filesystem::exists(dir / "MERIVEX_SOLTIS.lock"));

    Child next = Spawn({NV_GUARD_PROBE, dir.path(), "0"});
    EXPECT_EQ(ReadLine(next.out), "acquired");
    EXPECT_EQ(WaitExit(next.pid, 5s), 0);
    ::close(crashed.out);
    ::close(next.out);
}

TEST(InstanceGuardTest, ReleasedOnDestruction) {
    TempDir dir;
    {
        InstanceGuard guard(dir.path());
        ASSERT_TRUE(guard.tryAcquire());
        EXPECT_TRUE(guard.tryAcquire());  // asking again keeps it
    }
    InstanceGuard again(dir.path());
    EXPECT_TRUE(again.tryAcquire());
}

// What a second start hands over survives the trip; anything else is refused whole.
TEST(InstanceChannelTest, RequestsRoundTripAndDamagedOnesAreRefused) {
    const OpenRequest requests[] = {
        {},
        {"/media/card/NORMAL", "20261214_093000_N1", 12, true},
        {QString::fromUtf8("/home/김/드라이브 1.mp4"), "", -1, false},
    };
    for (const OpenRequest& r : requests) {
        const QByteArray bytes = EncodeOpenRequest(r);
        EXPECT_EQ(DecodeOpenRequest(bytes), r);
        EXPECT_FALSE(DecodeOpenRequest(bytes.left(bytes.size() - 1)));
        EXPECT_FALSE(DecodeOpenRequest(bytes + "x"));
        QByteArray other = bytes;
        // One flipped bit keeps the length right, so only a look at the content can refuse these
        // bytes.
        other[5] = char(other[5] ^ 0x40);  // inside the magic number
        EXPECT_FALSE(DecodeOpenRequest(other));
    }
    EXPECT_FALSE(DecodeOpenRequest(QByteArray()));
    EXPECT_FALSE(DecodeOpenRequest(QByteArray(70 * 1024, 'a')));
}

TEST(InstanceChannelTest, NoViewerListeningIsReported) {
    TempDir dir;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(InstanceChannel::Send(dir.path(), {}, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
}

#ifdef NV_VIEWER
TEST(InstanceGuardTest, SecondViewerExitsAtOnceAndSilently) {
    TempDir dir;
    // Both viewers get the same runtime folder and so compete for one lock; the offscreen platform
    // needs no display.
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir.path(),
                                          "XDG_CONFIG_HOME=" + (dir / "cfg"),
                                          "QT_QPA_PLATFORM=offscreen"};
    Child first = Spawn({NV_VIEWER}, env);
    const std::string lock = dir / "nuvoviewer/MERIVEX_SOLTIS.lock";
    // Polls for at most 300 x 20 ms, about 6 s.
    for (int i = 0; i < 300 && !std::filesystem::exists(lock); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(lock));

    Child second = Spawn({NV_VIEWER}, env);
    EXPECT_EQ(WaitExit(second.pid, 10s), 0);
    EXPECT_EQ(ReadLine(second.out), "");  // nothing said
    // WaitExit gives -1 when the time runs out before the process ends.
    EXPECT_EQ(WaitExit(first.pid, 100ms), -1) << "the first viewer must keep running";

    ::kill(first.pid, SIGKILL);
    WaitExit(first.pid, 5s);
    ::close(first.out);
    ::close(second.out);
}
#endif

}  // namespace
}  // namespace nv
