// Recordings in other containers (Matroska, AVI, MPEG-TS) play like the recorder's own, told by
// their content whatever their names; their telemetry comes from a file beside them; playlists
// reach no other file; and a file that cannot be played says why.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "media/open_problem.h"
#include "media/playback_engine.h"
#include "media_fixture.h"
#include "telemetry/foreign_telemetry.h"

namespace nv {
namespace {

using recgen::Audio;
using test::Recording;
using test::Spec;
using test::TestSink;

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The generated picture's progress band: how many of total pictures it shows.
int ShownPicture(const QImage& image, int total) {
    int filled = 0;
    while (filled < image.width() && qGray(image.pixel(filled, 2)) > 140) ++filled;
    return static_cast<int>(std::lround(static_cast<double>(filled) * total / image.width()));
}

std::string Remuxed(const std::string& source, const std::string& path, const char* format) {
    std::string error;
    EXPECT_TRUE(recgen::RemuxRecording(source, path, format, &error)) << format << ": " << error;
    return path;
}

class ContainerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.SetParserOption(0);
        engine.SetTimeSource([this] { return ns.load(); });
        engine.AttachWindows(&first, &second);
    }
    void AdvanceMs(int ms) { ns += std::int64_t(ms) * 1'000'000; }

    std::string recording = Recording("remux_source.mp4", Spec(2, Audio::Aac));
    test::TempDir dir;
    std::atomic<std::int64_t> ns{1'000'000'000};
    TestSink first, second;
    PlaybackEngine engine;
};

TEST_F(ContainerTest, OtherContainersPlayLikeTheRecording) {
    // MPEG-TS starts its clock well above 0: its pictures still show from second 0.
    const struct {
        const char* format;
        const char* name;
    } cases[] = {{"matroska", "clip.mkv"}, {"avi", "clip.avi"}, {"mpegts", "clip.ts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = Remuxed(recording, dir / c.name, c.format);
        ASSERT_EQ(engine.Open(path), 1);
        EXPECT_EQ(engine.GetVideoCount(), 2);
        EXPECT_EQ(engine.Graph()->AudioBranch(), AudioKind::Compressed);
        EXPECT_NEAR(double(engine.GetDurationMs()), 3000.0, 80.0);
        QImage front, rear;
        ASSERT_EQ(engine.GrabFrame(0, &front), 1);
        ASSERT_EQ(engine.GrabFrame(1, &rear), 1);
        EXPECT_EQ(ShownPicture(front, 90), 0);
        EXPECT_GT(qRed(front.pixel(160, 90)), 150);  // camera 1 red, camera 2 blue
        EXPECT_GT(qBlue(rear.pixel(160, 90)), 150);

        const int shown = first.Frames();
        ASSERT_EQ(engine.SeekToMs(1500), 1);
        ASSERT_TRUE(WaitUntil([&] { return first.Frames() > shown; }));
        ASSERT_EQ(engine.GrabFrame(0, &front), 1);
        EXPECT_NEAR(ShownPicture(front, 90), 45, 1);

        // Played on: the pictures follow the clock from where it is.
        ASSERT_EQ(engine.Play(), kResultOk);
        AdvanceMs(1000);
        ASSERT_TRUE(WaitUntil([&] {
            QImage now;
            return engine.GrabFrame(0, &now) == 1 && ShownPicture(now, 90) >= 74;
        }));
        engine.Pause();
        // No records of ours in these containers.
        std::uint8_t buffer[kRecordBufferSize];
        std::int32_t length = kRecordBufferSize, time = 0;
        ASSERT_NE(engine.MetadataReader(), nullptr);
        EXPECT_EQ(engine.MetadataReader()->ReadRecord(buffer, &length, &time), kRecordReadEnd);
    }
}

TEST_F(ContainerTest, TheContentDecidesNotTheName) {
    const std::string mkv = Remuxed(recording, dir / "named.mp4", "matroska");
    const std::string ts = Remuxed(recording, dir / "named.mkv", "mpegts");
    const std::string mp4 = dir / "named.avi";
    std::filesystem::copy_file(recording, mp4);
    const std::string bare = dir / "no_extension";
    std::filesystem::copy_file(Remuxed(recording, dir / "tmp.avi", "avi"), bare);
    for (const std::string& path : {mkv, ts, mp4, bare}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(engine.Open(path), 1);
        EXPECT_EQ(engine.GetVideoCount(), 2);
    }
    // The recorder's records still come from an ISO file, whatever its name.
    std::uint8_t buffer[kRecordBufferSize];
    std::int32_t length = kRecordBufferSize, time = 0;
    ASSERT_EQ(engine.Open(mp4), 1);
    EXPECT_EQ(engine.MetadataReader()->ReadRecord(buffer, &length, &time), kRecordReadOk);
}

TEST_F(ContainerTest, PlaylistsReachNoOtherFile) {
    std::filesystem::copy_file(recording, dir / "real.mp4");
    test::WriteFile(dir / "list.ffconcat", "ffconcat version 1.0\nfile 'real.mp4'\n");
    test::WriteFile(dir / "list.m3u8",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\nreal.mp4\n#EXT-X-ENDLIST\n");
    test::WriteFile(dir / "list.sdp",
                    "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
                    "m=video 5004 RTP/AVP 96\na=rtpmap:96 H264/90000\n");
    for (const char* name : {"list.ffconcat", "list.m3u8", "list.sdp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(engine.Open(dir / name), 0);
        EXPECT_EQ(engine.GetState(), -1);
        EXPECT_NE(OpenFailureReason(dir / name), kProblemEmpty);
    }
}

TEST_F(ContainerTest, SoundAloneIsNoRecording) {
    const std::string song =
        Remuxed(Recording("remux_cams0.mp4", Spec(0, Audio::Aac)), dir / "song.mkv", "matroska");
    EXPECT_EQ(engine.Open(song), 0);
    EXPECT_EQ(OpenFailureReason(song), kProblemNotVideo);
}

TEST(ContainerTelemetry, AFileBesideAnotherContainerCarriesTheRoute) {
    test::TempDir dir;
    av_log_set_level(AV_LOG_QUIET);
    recgen::RecordingSpec spec = Spec(1, Audio::None);
    std::string error;
    ASSERT_TRUE(recgen::WriteCarrierRecording(spec, "sidecar-nmea", dir / "drive.mp4", &error))
        << error;
    Remuxed(dir / "drive.mp4", dir / "drive.mkv", "matroska");
    std::filesystem::remove(dir / "drive.mp4");
    const ForeignTelemetry t = ReadForeignTelemetry(dir / "drive.mkv", 3);
    EXPECT_EQ(t.carrier, "sidecar-nmea");
    ASSERT_GE(t.telemetry.positions.size(), 2u);
    EXPECT_NEAR(t.telemetry.positions[1].latitude, spec.routeLat, 0.01);
}

// Why a file does not open, from the file alone.
TEST(OpenFailureReason, SaysWhy) {
    test::TempDir dir;
    av_log_set_level(AV_LOG_QUIET);
    const std::string whole = test::ReadFile(Recording("reason.mp4", Spec(1, Audio::Aac)));
    const std::size_t moov = whole.rfind("moov") - 4;  // the generator writes it last
    ASSERT_LT(moov, whole.size());

    test::WriteFile(dir / "empty.mp4", "");
    test::WriteFile(dir / "one_byte.mp4", "x");
    test::WriteFile(dir / "text.mp4", "this is not a video\nbut a note\n");
    // Cut while recording: no index; the media data's size already written, or not yet.
    test::WriteFile(dir / "no_index.mp4", whole.substr(0, moov));
    test::WriteFile(dir / "cut_half.mp4", whole.substr(0, moov / 2));
    std::string open = whole.substr(0, moov / 2);
    const std::size_t mdat = open.find("mdat") - 4;
    open.replace(mdat, 4, std::string(4, '\0'));  // size 0: up to the end of the file
    test::WriteFile(dir / "cut_open.mp4", open);
    // Pictures of a kind no decoder here reads.
    std::string unknown = whole;
    for (std::size_t at = 0; (at = unknown.find("avc1", at)) != std::string::npos; at += 4)
        unknown.replace(at, 4, "nvx1");
    test::WriteFile(dir / "unknown_codec.mp4", unknown);
    // Damaged otherwise: a length no recorder writes.
    test::WriteFile(dir / "long.mp4",
                    test::ClaimDuration(Recording("reason.mp4", Spec(1, Audio::Aac)), 86'401));
    std::filesystem::create_directory(dir / "folder.mp4");

    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"empty.mp4", "empty file"},
        {"one_byte.mp4", "not a video file"},
        {"text.mp4", "not a video file"},
        {"no_index.mp4", "cut short \u2014 can be recovered"},
        {"cut_half.mp4", "cut short \u2014 can be recovered"},
        {"cut_open.mp4", "cut short \u2014 can be recovered"},
        {"unknown_codec.mp4", "codec not supported: nvx1"},
        {"long.mp4", "cannot be read"},
        {"folder.mp4", "cannot be read"},
        {"missing.mp4", "file not found"},
    };
    PlaybackEngine engine;
    TestSink view;
    engine.AttachWindows(&view, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.Open(dir / c.name), 0);  // each is a file that does not open
        EXPECT_EQ(OpenFailureReason(dir / c.name), c.reason);
    }
}

}  // namespace
}  // namespace nv
