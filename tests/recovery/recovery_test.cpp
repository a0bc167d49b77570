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

// The HEVC encoder the generator uses keeps a little memory for good when it is closed; none of
// it is ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace nv {
namespace {

namespace fs = std::filesystem;
using recgen::Audio;

recgen::RecordingSpec Spec(int cameras, Audio audio, int startMinute, bool hevc = false) {
    recgen::RecordingSpec s;
    s.hevc = hevc;
    s.cameras = cameras;
    s.audio = audio;
    s.start.minute = startMinute;
    return s;
}

std::string Write(const recgen::RecordingSpec& spec, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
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

class CutTest : public ::testing::TestWithParam<std::tuple<int, Audio, bool>> {
  protected:
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
    test::TempDir dir;
};

TEST_P(CutTest, WhollyWrittenSamplesComeBack) {
    const auto [cameras, audio, hevc] = GetParam();
    const std::string reference =
        Write(Spec(cameras, audio, 30, hevc), dir / "20261214_093000_N1.mp4");
    const std::string source = Write(Spec(cameras, audio, 31, hevc), dir / "source.mp4");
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
                         ::testing::Values(std::make_tuple(2, Audio::Aac, false),
                                           std::make_tuple(2, Audio::Pcm, false),
                                           std::make_tuple(2, Audio::None, false),
                                           std::make_tuple(1, Audio::Aac, false),
                                           std::make_tuple(2, Audio::Aac, true)));

}  // namespace
}  // namespace nv

namespace nv {
namespace {

class RecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
    // A recording of 2 cameras with AAC cut tenths / 10 into its media data.
    std::string CutFile(const std::string& folder, int minute = 31, int tenths = 4) {
        const std::string source = Write(Spec(2, Audio::Aac, minute), dir / "source.mp4");
        const std::string cut = folder + "/20261214_09" + std::to_string(minute) + "00_N1.mp4";
        fs::create_directories(folder);
        std::string error;
        EXPECT_TRUE(recgen::CutRecording(
            source, cut, static_cast<std::int64_t>(fs::file_size(source) * tenths / 10), &error))
            << error;
        fs::remove(source);
        return cut;
    }
    test::TempDir dir;
};

// A healthy file whose index comes first, its chunk offsets moved along.
std::string IndexFirst(const std::string& whole) {
    const auto be = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(whole[at + i]);
        return v;
    };
    const std::size_t ftyp = be(0), moov = whole.rfind("moov") - 4, moovSize = be(moov);
    std::string index = whole.substr(moov, moovSize);
    for (std::size_t at = 0; (at = index.find("stco", at)) != std::string::npos; at += 4) {
        const std::size_t box = moov + at - 4;
        const std::uint32_t count = be(box + 12);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = at - 4 + 16 + 4 * i;
            std::uint32_t v = be(moov + entry) + static_cast<std::uint32_t>(moovSize);
            for (int b = 3; b >= 0; --b, v >>= 8) index[entry + std::size_t(b)] = char(v & 0xFF);
        }
    }
    return whole.substr(0, ftyp) + index + whole.substr(ftyp, moov - ftyp);
}

TEST_F(RecoveryTest, DetectCutTellsCutFilesFromOthers) {
    const std::string healthy = Write(Spec(1, Audio::Aac, 30), dir / "healthy.mp4");
    const std::string whole = test::ReadFile(healthy);
    const std::size_t moov = whole.rfind("moov") - 4, mdat = whole.find("mdat") - 4;
    std::string placeholder = whole.substr(0, moov / 2);
    placeholder.replace(mdat, 8, std::string("\0\0\0\x08mdat", 8));
    std::string large = whole.substr(0, moov / 2);
    large.replace(mdat, 8, std::string("\0\0\0\x01mdat", 8) + std::string(8, '\0'));
    std::string badIndex = whole;
    badIndex.replace(moov + 8, 16, std::string(16, '\xFF'));
    const std::string first = IndexFirst(whole);
    const struct {
        const char* name;
        std::string bytes;
        CutKind kind;
    } cases[] = {
        {"healthy", whole, CutKind::NotCut},
        {"text", "not a recording\n", CutKind::NotCut},
        {"empty", "", CutKind::NotCut},
        {"no index, size of the media data written", whole.substr(0, moov), CutKind::MissingIndex},
        {"media data running past the end", whole.substr(0, moov / 2), CutKind::MissingIndex},
        {"placeholder size", placeholder, CutKind::MissingIndex},
        {"64-bit size never written", large, CutKind::MissingIndex},
        {"index damaged otherwise", badIndex, CutKind::NotCut},
        {"index first, whole", first, CutKind::NotCut},
        {"index first, cut", first.substr(0, first.size() * 3 / 4), CutKind::IndexPastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir / "f.mp4", c.bytes);
        EXPECT_EQ(DetectCut(dir / "f.mp4"), c.kind);
    }
    // A cut file with its index first is its own reference.
    test::WriteFile(dir / "first.mp4", first.substr(0, first.size() * 3 / 4));
    RecoveryRequest request;
    request.cutFile = request.referenceFile = dir / "first.mp4";
    request.outFolder = dir / "out";
    const RecoveryResult r = RecoverRecording(request);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_GT(r.picturesPerCamera.at(0), 30);
    EXPECT_EQ(test::PictureSums(r.outFile, 0).size(), std::size_t(r.picturesPerCamera[0]));
    // A healthy file is no work.
    request.cutFile = healthy;
    EXPECT_FALSE(RecoverRecording(request).ok);
}

TEST_F(RecoveryTest, ReferenceOfAnotherLayoutIsRefused) {
    const std::string cut = CutFile(dir / "card");
    const struct {
        int cameras;
        Audio audio;
        bool metadata;
        const char* says;  // empty: accepted
    } cases[] = {
        {2, Audio::Aac, true, ""},
        {1, Audio::Aac, true, "another track layout"},
        {2, Audio::None, true, "another track layout"},
        {2, Audio::Pcm, true, "another kind of file"},
        {2, Audio::Aac, false, "another track layout"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        recgen::RecordingSpec spec = Spec(c.cameras, c.audio, 20);
        spec.metadataTrack = c.metadata;
        const std::string reference = Write(spec, dir / ("ref" + std::to_string(n++) + ".mp4"));
        std::string message;
        EXPECT_EQ(CheckReference(cut, reference, &message), !*c.says) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        if (!*c.says) continue;
        RecoveryRequest request;
        request.cutFile = cut;
        request.referenceFile = reference;
        request.outFolder = dir / "out";
        const RecoveryResult r = RecoverRecording(request);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, message);
        EXPECT_TRUE(test::FolderEmpty(dir / "out"));
    }
}

TEST_F(RecoveryTest, CopiesGoOutsideTheCardAndAreFoundAgain) {
    const std::string data = dir / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string card = dir / "card";
    Write(Spec(2, Audio::Aac, 30), card + "/20261214_093000_N1.mp4");
    Write(Spec(2, Audio::Aac, 35), card + "/20261214_093500_N1.mp4");
    const std::string cut = CutFile(card + "/sub");
    const std::string before = test::FolderPrint(card);

    std::string message;
    EXPECT_EQ(FindReferenceNear(cut, &message), card + "/20261214_093000_N1.mp4") << message;
    RecoveryRequest request;
    request.cutFile = cut;
    const RecoveryResult r = RecoverRecording(request);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outFile, data + "/nuvoviewer/recovered/20261214_093100_N1-recovered.mp4");
    EXPECT_EQ(test::FolderPrint(card), before);
    EXPECT_EQ(RecoveredCopyOf(cut), r.outFile);
    EXPECT_EQ(RecoveredOriginalOf(r.outFile), cut);
    EXPECT_EQ(RecoveredOriginalOf(card + "/20261214_093000_N1.mp4"), "");
    // Again: the same copy is replaced.
    EXPECT_EQ(DefaultRecoveredPath(cut), r.outFile);

    // Another original of the same name gets a name of its own.
    const std::string other = CutFile(dir / "other", 31, 6);
    EXPECT_EQ(RecoveredCopyOf(other), "");
    request.cutFile = other;
    request.referenceFile = card + "/20261214_093500_N1.mp4";
    const RecoveryResult second = RecoverRecording(request);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.outFile, data + "/nuvoviewer/recovered/20261214_093100_N1-recovered-2.mp4");
    EXPECT_EQ(RecoveredCopyOf(other), second.outFile);
    EXPECT_EQ(RecoveredCopyOf(cut), r.outFile);
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(RecoveryTest, CancelAndFullDiskLeaveNothing) {
    const std::string cut = CutFile(dir / "card");
    const std::string reference = Write(Spec(2, Audio::Aac, 30), dir / "card/ref.mp4");
    RecoveryRequest request;
    request.cutFile = cut;
    request.referenceFile = reference;
    request.outFolder = dir / "out";
    std::int64_t lastTotal = 0;
    request.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_LE(done, total);
        lastTotal = total;
        return false;
    };
    RecoveryResult r = RecoverRecording(request);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "Recovery cancelled; nothing was written.");
    EXPECT_GT(lastTotal, 0);
    EXPECT_TRUE(test::FolderEmpty(dir / "out"));

    // A disk that fills up: the file size limit stands in for it.
    request.progress = {};
    fs::create_directories(dir / "out");
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    for (const rlim_t limit : {rlim_t(20), rlim_t(fs::file_size(cut) / 2)}) {
        SCOPED_TRACE(limit);
        struct rlimit small = old;
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
        r = RecoverRecording(request);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("nothing was written"), std::string::npos) << r.message;
        EXPECT_TRUE(test::FolderEmpty(dir / "out"));
    }
    ::signal(SIGXFSZ, previous);
}

// Another camera's channel files: each cut file with a reference of its own channel, the GPS
// boxes among its samples kept where the telemetry reader finds them.
TEST_F(RecoveryTest, AnotherFamilysChannelFiles) {
    const std::string card = dir / "card";
    std::string error;
    ASSERT_TRUE(recgen::WriteForeignCard(card, "year_monthday", &error)) << error;
    for (const char* name : {"2024_0315_091500_0003F.MP4", "2024_0315_091500_0004R.MP4"}) {
        const std::string path = card + "/DCIM/Movie/RO/" + name;
        fs::rename(path, path + ".whole");
        ASSERT_TRUE(recgen::CutRecording(path + ".whole", path, -2000, &error)) << error;
        fs::remove(path + ".whole");
    }
    const std::string before = test::FolderPrint(card);
    ScanOptions options;
    options.readOnly = true;
    const CatalogueScan scan = ScanCatalogue(card + "/", options);
    std::size_t index = scan.entries.size();
    for (std::size_t i = 0; i < scan.entries.size(); ++i) {
        if (scan.entries[i].folder == "DCIM/Movie/RO/") index = i;
    }
    ASSERT_LT(index, scan.entries.size());
    const std::vector<ReferenceChoice> choices = FindReference(card + "/", scan.entries, index);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(fs::path(choices[0].reference).filename(), "2024_0315_090000_0001F.MP4");
    EXPECT_EQ(fs::path(choices[1].reference).filename(), "2024_0315_090001_0002R.MP4");

    const std::vector<RecoveryResult> results =
        RecoverEntry(card + "/", scan.entries, index, dir / "out");
    ASSERT_EQ(results.size(), 2u);
    for (const RecoveryResult& r : results) {
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_GT(r.picturesPerCamera.at(0), 0);
    }
    EXPECT_EQ(fs::path(results[0].outFile).filename(), "2024_0315_091500_0003F-recovered.MP4");
    const ForeignTelemetry t = ReadForeignTelemetry(results[0].outFile, 3);
    EXPECT_EQ(t.carrier, "gps-boxes");
    ASSERT_FALSE(t.telemetry.positions.empty());
    EXPECT_GT(t.telemetry.positions[0].latitude, 1.0);
    EXPECT_EQ(test::FolderPrint(card), before);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

// A cut through a large key picture that follows sound: the sound's end is found at the
// picture the cut went through, however far the cut lies.
TEST(RecoveryCut, ThroughALargePictureAfterSound) {
    av_log_set_level(AV_LOG_QUIET);
    test::TempDir dir;
    recgen::RecordingSpec spec = Spec(2, Audio::Aac, 30);
    spec.width = 960;
    spec.height = 540;
    spec.detailed = true;
    const std::string reference = Write(spec, dir / "reference.mp4");
    spec.start.minute = 31;
    const std::string source = Write(spec, dir / "source.mp4");
    const auto samples = test::IndexedSamples(source);
    // Camera 1's largest picture after the first second, with sound just before it.
    const test::IndexedSample* key = nullptr;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto& s = samples[i];
        if (s.type == AVMEDIA_TYPE_VIDEO && s.stream == 0 && s.pos > samples.back().pos / 3 &&
            samples[i - 1].type == AVMEDIA_TYPE_AUDIO && (!key || s.size > key->size)) {
            key = &s;
        }
    }
    ASSERT_NE(key, nullptr);
    ASSERT_GT(key->size, 20000);  // farther from the sound than any run of it reaches
    const std::int64_t cutAt = key->pos + key->size - 100;
    std::string error;
    ASSERT_TRUE(recgen::CutRecording(source, dir / "cut.mp4", cutAt - PayloadShift(source), &error))
        << error;
    RecoveryRequest request;
    request.cutFile = dir / "cut.mp4";
    request.referenceFile = reference;
    request.outFolder = dir / "out";
    const RecoveryResult r = RecoverRecording(request);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.stopReason, "a picture cut short");
    int whole = 0;
    for (const auto& s : samples) whole += s.type == AVMEDIA_TYPE_VIDEO && s.pos + s.size <= cutAt;
    EXPECT_EQ(r.picturesPerCamera.at(0) + r.picturesPerCamera.at(1), whole);
    const std::string sound = test::SoundBytes(r.outFile);
    EXPECT_EQ(sound, test::SoundBytes(source).substr(0, sound.size()));
}

}  // namespace
}  // namespace nv
