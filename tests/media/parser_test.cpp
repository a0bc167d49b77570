// The stream parser: outputs in file order, the records back byte-exact and in time order with
// 38 after the last, records read without reading the video, and files it must refuse.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "media/stream_parser.h"
#include "media_fixture.h"

namespace nv {
namespace {

using recgen::Audio;
using recgen::Record;

std::vector<Record> ReadAll(StreamParser& parser) {
    std::vector<Record> out;
    std::uint8_t buffer[kRecordBufferSize];
    for (;;) {
        std::int32_t length = kRecordBufferSize, time = -1;
        const int result = parser.ReadRecord(buffer, &length, &time);
        if (result == kRecordReadEnd) break;
        EXPECT_EQ(result, kRecordReadOk);
        out.push_back({time, std::string(reinterpret_cast<char*>(buffer), length)});
        if (out.size() > 100000) break;
    }
    return out;
}

TEST(StreamParser, RecordsComeBackByteExactInTimeOrder) {
    recgen::RecordingSpec spec = test::Spec(1, Audio::None);
    spec.explicitRecords = true;
    std::string binary("M\0\0\0\x03\x02\x01", 7);
    spec.records = {
        {2500, "G$GPRMC,123519.00,A,3730.1234,N,12647.3599,E,022.4,084.4,230394,003.1,W*6A"},
        {0, binary},
        {12, std::string(1023, '\xff')},  // the largest record
        {12, "X same time, kept in order"},
        {2999, std::string("M\0\xff\x80\xc8\0\0", 7)},
    };
    StreamParser parser;
    ASSERT_TRUE(parser.Load(test::Recording("explicit.mp4", spec)));
    const std::vector<Record> expected = {spec.records[1], spec.records[2], spec.records[3],
                                          spec.records[0], spec.records[4]};
    EXPECT_EQ(ReadAll(parser), expected);
    std::uint8_t buffer[kRecordBufferSize];
    std::int32_t length = kRecordBufferSize, time = 0;
    EXPECT_EQ(parser.ReadRecord(buffer, &length, &time), kRecordReadEnd);  // and stays there
    parser.RewindRecords();
    EXPECT_EQ(ReadAll(parser).size(), expected.size());
}

TEST(StreamParser, GeneratedRecordsAndOutputs) {
    recgen::RecordingSpec spec = test::Spec(2, Audio::Aac);
    spec.rmcTimeChars = 9;
    spec.invalidFixSeconds = {1};
    std::vector<Record> expected;
    ASSERT_TRUE(recgen::BuildRecords(spec, &expected, nullptr));
    StreamParser parser;
    parser.SetOption(0);
    ASSERT_TRUE(parser.Load(test::Recording("generated.mp4", spec)));
    EXPECT_EQ(ReadAll(parser), expected);
    // 10 G-sensor samples and one fix per second; the second fix is invalid.
    int fixes = 0;
    for (const Record& r : expected) {
        if (r.bytes[0] != 'G') continue;
        EXPECT_GT(r.bytes.size(), 50u);
        EXPECT_EQ(r.bytes.compare(0, 7, "G$GPRMC"), 0);
        EXPECT_EQ(r.bytes[18], fixes == 1 ? 'V' : 'A');
        ++fixes;
    }
    EXPECT_EQ(fixes, 3);
    ASSERT_EQ(parser.Outputs().size(), 3u);
    EXPECT_EQ(parser.Outputs()[0].name, "Video 1");
    EXPECT_EQ(parser.Outputs()[1].name, "Video 2");
    EXPECT_EQ(parser.Outputs()[2].name, "Audio");
    EXPECT_LT(parser.Outputs()[0].streamIndex, parser.Outputs()[1].streamIndex);

    // Only the first two video tracks are cameras.
    StreamParser three;
    ASSERT_TRUE(three.Load(test::Recording("three.mp4", test::Spec(3, Audio::None))));
    EXPECT_EQ(three.VideoOutputCount(), 2);
    ASSERT_EQ(three.Outputs().size(), 2u);
    EXPECT_EQ(three.Outputs()[1].name, "Video 2");

    StreamParser silent;  // option 1 (the default): no audio output
    ASSERT_TRUE(silent.Load(test::Recording("generated.mp4", spec)));
    EXPECT_EQ(silent.VideoOutputCount(), 2);
    EXPECT_EQ(silent.AudioOutputKind(), AudioKind::None);
    EXPECT_EQ(silent.FileAudioKind(), AudioKind::Compressed);
}

TEST(StreamParser, RecordsAreReadWithoutTheVideo) {
    recgen::RecordingSpec spec = test::Spec(2, Audio::Aac);
    spec.width = 640;
    spec.height = 360;
    spec.durationMs = 4000;
    const std::string path = test::Recording("larger.mp4", spec);
    StreamParser parser;
    ASSERT_TRUE(parser.Load(path));
    EXPECT_EQ(ReadAll(parser).size(), 44u);
    EXPECT_LT(parser.BytesRead(), std::filesystem::file_size(path) / 5);
}

TEST(StreamParser, ForeignOrMissingMetadataGivesNoRecords) {
    recgen::RecordingSpec foreign = test::Spec(1, Audio::None);
    foreign.metadataHandler = "Other maker telemetry";
    recgen::RecordingSpec none = test::Spec(1, Audio::None);
    none.metadataTrack = false;
    for (const auto& [name, spec] :
         {std::pair{"foreign.mp4", foreign}, std::pair{"none.mp4", none}}) {
        SCOPED_TRACE(name);
        StreamParser parser;
        ASSERT_TRUE(parser.Load(test::Recording(name, spec)));
        EXPECT_FALSE(parser.HasMetadataTrack());
        EXPECT_TRUE(ReadAll(parser).empty());
        EXPECT_EQ(parser.VideoOutputCount(), 1);
    }
}

TEST(StreamParser, RefusesWhatIsNotARecording) {
    test::TempDir dir;
    test::WriteFile(dir / "empty.mp4", "");
    test::WriteFile(dir / "text.mp4", "this is not a video\n");
    const std::string whole =
        test::ReadFile(test::Recording("generated.mp4", test::Spec(2, Audio::Aac)));
    test::WriteFile(dir / "cut.mp4", whole.substr(0, whole.size() / 2));  // index lost
    std::filesystem::create_directory(dir / "folder.mp4");
    ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);  // would block an open for reading
    test::WriteFile(
        dir / "long.mp4",
        test::ClaimDuration(test::Recording("generated.mp4", test::Spec(2, Audio::Aac)), 86'401));
    for (const char* name : {"empty.mp4", "text.mp4", "cut.mp4", "folder.mp4", "missing.mp4",
                             "fifo.mp4", "long.mp4"}) {
        SCOPED_TRACE(name);
        StreamParser parser;
        std::string error;
        EXPECT_FALSE(parser.Load(dir / name, &error));
        EXPECT_FALSE(error.empty());
        std::uint8_t buffer[kRecordBufferSize];
        std::int32_t length = kRecordBufferSize, time = 0;
        EXPECT_EQ(parser.ReadRecord(buffer, &length, &time), kRecordReadEnd);
    }
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST(Generator, SameSpecSameBytes) {
    test::TempDir dir;
    recgen::RecordingSpec spec = test::Spec(2, Audio::Aac);
    spec.shockAtMs = 1500;
    spec.gapSeconds = {2};
    std::string error;
    ASSERT_TRUE(recgen::WriteRecording(spec, dir / "a.mp4", &error)) << error;
    ASSERT_TRUE(recgen::WriteRecording(spec, dir / "b.mp4", &error)) << error;
    EXPECT_EQ(test::ReadFile(dir / "a.mp4"), test::ReadFile(dir / "b.mp4"));

    // Records given in a file: one "TIME_MS<TAB>HEX" per line, comments allowed.
    test::WriteFile(dir / "records.txt", "# time\tbytes\n250\t4d00000001020304\n\n100\t47\n");
    std::vector<recgen::Record> records;
    ASSERT_TRUE(recgen::ReadRecordsFile(dir / "records.txt", &records, &error)) << error;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (recgen::Record{250, std::string("M\0\0\0\1\2\3\4", 8)}));
    test::WriteFile(dir / "bad.txt", "100\t4z\n");
    EXPECT_FALSE(recgen::ReadRecordsFile(dir / "bad.txt", &records, &error));
}

}  // namespace
}  // namespace nv
