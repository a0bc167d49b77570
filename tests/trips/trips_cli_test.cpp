// nuvoviewer-cli trips and telemetry --trip on a generated card of trips, run as a user would.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

nv::test::RunResult Cli(const nv::test::TempDir& home, std::vector<std::string> args) {
    args.insert(args.begin(), NV_CLI);
    // The user's own choices and settings stay out of it.
    return nv::test::Run(
        args, {"XDG_CONFIG_HOME=" + (home / "config"), "XDG_DATA_HOME=" + (home / "data")});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class TripsCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        card = new nv::test::TempDir;
        ASSERT_EQ(nv::test::Run({NV_GEN, "trip-card", card->path(), "--clock-ahead", "180"}).status,
                  0);
    }
    static void TearDownTestSuite() { delete card; }
    static nv::test::TempDir* card;
    nv::test::TempDir home;
};
nv::test::TempDir* TripsCli::card = nullptr;

TEST_F(TripsCli, OneLinePerTripOldestFirst) {
    const auto r = Cli(home, {"trips", card->path()});
    ASSERT_EQ(r.status, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // START END SECONDS RECORDINGS METRES INCIDENTS FIRST LAST; the event copy and the 10 s gap
    // are in the first trip, the 11 s gap starts the second, the 9 s gap stays inside it.
    EXPECT_EQ(lines[0].substr(0, 45), "2026-12-14T08:00:00\t2026-12-14T08:00:34\t34\t5\t");
    EXPECT_NE(lines[0].find("\t2\t20261214_080000_I1\t20261214_080028_I1"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].substr(0, 45), "2026-12-14T08:00:45\t2026-12-14T08:01:12\t27\t3\t");
    EXPECT_NE(lines[1].find("\t1\t20261214_080045_I1\t20261214_080106_I1"), std::string::npos);
    EXPECT_EQ(lines[2].substr(0, 19), "2026-12-14T08:20:00");
    // A driven trip has its metres; with --parked the parked one is listed too.
    EXPECT_EQ(lines[0].find("\t0\t"), std::string::npos);
    const auto parked = Lines(Cli(home, {"trips", card->path(), "--parked"}).out);
    ASSERT_EQ(parked.size(), 4u);
    EXPECT_NE(parked[2].find("20261214_081000_P1\t20261214_081006_P1\tparked"), std::string::npos);
}

TEST_F(TripsCli, TheGapIsASetting) {
    nv::test::WriteFile(home / "config/nuvoviewer/nuvoviewer.ini", "[TRIPS]\nGAP_SECONDS=11\n");
    EXPECT_EQ(Lines(Cli(home, {"trips", card->path()}).out).size(), 2u);
    nv::test::WriteFile(home / "config/nuvoviewer/nuvoviewer.ini", "[TRIPS]\nGAP_SECONDS=8\n");
    EXPECT_EQ(Lines(Cli(home, {"trips", card->path()}).out).size(), 5u);
}

TEST_F(TripsCli, TheWholeTripAsOneTrack) {
    const auto gpx =
        Cli(home, {"telemetry", "--trip", card->path(), "20261214_080012_I1", "--format", "gpx"});
    ASSERT_EQ(gpx.status, 0);
    // One track, a segment per recording played: 080000, 080006, 080012 and 080028.
    std::size_t segments = 0;
    for (std::size_t at = 0; (at = gpx.out.find("<trkseg>", at)) != std::string::npos; ++at)
        ++segments;
    EXPECT_EQ(segments, 4u);
    EXPECT_EQ(gpx.out.find("<trk>"), gpx.out.rfind("<trk>"));
    const auto csv =
        Cli(home, {"telemetry", "--trip", card->path(), "20261214_080000_I1", "--format", "csv"});
    ASSERT_EQ(csv.status, 0);
    // A header, a row for each second begun of the 24.06 played, the extra last second as a
    // recording has, and three totals.
    EXPECT_EQ(Lines(csv.out).size(), 1u + 25u + 1u + 3u) << csv.out;
}

TEST_F(TripsCli, Refusals) {
    EXPECT_EQ(Cli(home, {"trips"}).status, 2);
    EXPECT_EQ(Cli(home, {"trips", card->path(), "--bogus"}).status, 2);
    EXPECT_NE(Cli(home, {"trips", home / "missing"}).status, 0);
    EXPECT_NE(Cli(home, {"telemetry", "--trip", card->path(), "20990101_000000_I1"}).status, 0);
}

}  // namespace
