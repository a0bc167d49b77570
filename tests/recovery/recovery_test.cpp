// Recordings cut at many points and recovered with a reference: the pictures, sound and records
// that were wholly written come back, in their places and bit for bit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "media/iso_cut.h"
#include "recgen.h"
#include "recovery/recovery.h"
#include "recovery_support.h"
#include "support/temp_dir.h"
#include "telemetry/foreign_telemetry.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {
namespace {

namespace fs = std::filesystem;
using recgen::Audio;

recgen::RecordingSpec Spec(int cameras, Audio audio, int startMinute) {
    recgen::RecordingSpec s;
    s.cameras = cameras;
    s.audio = audio;
    s.start.minute = startMinute;
    return s;
}

std::string Write(const recgen::RecordingSpec& spec, const std::string& path) {
    std::string error;
    EXPECT_TRUE(recgen::WriteRecording(spec, path, &error)) << error;
    return path;
}

// Where the media data starts in a healthy file and in its cut copy ("ftyp", then "mdat").
std::int64_t PayloadShift(const std::string& healthy) {
    const int fd = ::open(healthy.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    const IsoTopLevel top = InspectIsoTopLevel(fd, st.st_size);
    ::close(fd);
    return top.mdatPayload - static_cast<std::int64_t>(top.ftyp.size() + 8);
}

struct CutCase {
    const char* where;
    AVMediaType inside;  // the kind of sample cut through; unknown: see keep
    double share;        // which of those samples, by its place among them
    std::int64_t keep;   // without a sample kind: bytes kept (> 0), or cut off the end (< 0)
};

const CutCase kCuts[] = {
    {"right after ftyp", AVMEDIA_TYPE_UNKNOWN, 0, 44},
    {"inside a picture", AVMEDIA_TYPE_VIDEO, 0.45, 0},
    {"inside a sound chunk", AVMEDIA_TYPE_AUDIO, 0.6, 0},
    {"inside the records", AVMEDIA_TYPE_DATA, 0.7, 0},
    {"one byte short", AVMEDIA_TYPE_UNKNOWN, 0, -1},
};

class CutTest : public ::testing::TestWithParam<std::tuple<int, Audio>> {
  protected:
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
    test::TempDir dir;
};

TEST_P(CutTest, WhollyWrittenSamplesComeBack) {
    const auto [cameras, audio] = GetParam();
    const std::string reference = Write(Spec(cameras, audio, 30), dir / "20261214_093000_N1.mp4");
    const std::string source = Write(Spec(cameras, audio, 31), dir / "source.mp4");
    const std::vector<test::IndexedSample> samples = test::IndexedSamples(source);
    ASSERT_FALSE(samples.empty());
    const std::int64_t shift = PayloadShift(source);
    const std::int64_t sourceEnd = samples.back().pos + samples.back().size;
    std::vector<std::vector<std::uint64_t>> sourcePictures;
    for (int c = 0; c < cameras; ++c) sourcePictures.push_back(test::PictureSums(source, c));
    const std::string sourceSound = test::SoundBytes(source);
    const std::vector<test::TimedRecord> sourceRecords = test::ParsedRecords(source);

    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(c.where);
        std::int64_t cutAt = 0;  // in the healthy file's offsets
        if (c.inside != AVMEDIA_TYPE_UNKNOWN) {
            std::vector<const test::IndexedSample*> of;
            for (const auto& s : samples) {
                if (s.type == c.inside) of.push_back(&s);
            }
            if (of.empty()) continue;  // no sound in this recording
            const auto* s = of[static_cast<std::size_t>(c.share * double(of.size()))];
            cutAt = s->pos + s->size / 2;
        } else {
            cutAt = c.keep > 0 ? c.keep + shift : sourceEnd + c.keep;
        }
        const std::string cut = dir / "20261214_093100_N1.mp4";
        std::string error;
        ASSERT_TRUE(recgen::CutRecording(source, cut, cutAt - shift, &error)) << error;
        ASSERT_EQ(DetectCut(cut), CutKind::MissingIndex);

        RecoveryRequest request;
        request.cutFile = cut;
        request.referenceFile = reference;
        request.outFolder = dir / "out";
        const RecoveryResult r = RecoverRecording(request);

        std::vector<int> whole(static_cast<std::size_t>(cameras), 0);
        int wholeRecords = 0;
        for (const auto& s : samples) {
            if (s.pos + s.size > cutAt) continue;
            if (s.type == AVMEDIA_TYPE_VIDEO) ++whole[std::size_t(s.stream)];
            if (s.type == AVMEDIA_TYPE_DATA) ++wholeRecords;
        }
        if (whole[0] == 0) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.message.find("nothing was written"), std::string::npos) << r.message;
            EXPECT_TRUE(test::FolderEmpty(dir / "out"));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outFile, dir / "out/20261214_093100_N1-recovered.mp4");
        ASSERT_EQ(r.picturesPerCamera.size(), std::size_t(cameras));
        for (int k = 0; k < cameras; ++k) {
            SCOPED_TRACE(k);
            const int got = r.picturesPerCamera[std::size_t(k)];
            EXPECT_LE(got, whole[std::size_t(k)]);
            EXPECT_GE(got, std::ceil(0.95 * whole[std::size_t(k)]));
            // Every picture decodes as the source's picture at its place.
            const std::vector<std::uint64_t> pictures = test::PictureSums(r.outFile, k);
            ASSERT_EQ(pictures.size(), std::size_t(got));
            EXPECT_TRUE(std::equal(pictures.begin(), pictures.end(),
                                   sourcePictures[std::size_t(k)].begin()));
        }
        const std::string sound = test::SoundBytes(r.outFile);
        EXPECT_EQ(sound, sourceSound.substr(0, sound.size()));
        if (audio != Audio::None) {
            EXPECT_GT(sound.size(), 0u);
        }
        const std::vector<test::TimedRecord> records = test::ParsedRecords(r.outFile);
        EXPECT_EQ(r.records, static_cast<int>(records.size()));
        EXPECT_GE(records.size(), std::floor(0.95 * wholeRecords));
        EXPECT_LE(records.size(), std::size_t(wholeRecords));
        EXPECT_TRUE(std::equal(records.begin(), records.end(), sourceRecords.begin()));
        EXPECT_NEAR(r.seconds, whole[0] / 30.0, 0.05);
        EXPECT_EQ(RecoveredOriginalOf(r.outFile), cut);
        fs::remove_all(dir / "out");
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutTest,
                         ::testing::Values(std::make_tuple(2, Audio::Aac),
                                           std::make_tuple(2, Audio::Pcm),
                                           std::make_tuple(2, Audio::None),
                                           std::make_tuple(1, Audio::Aac)));

}  // namespace
}  // namespace nv
