// Where cameras and overlays go, the names the command line takes, the clip's own facts (clock,
// tags, name), which recordings make a trip, and which output paths are refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "export/clip_layout.h"
#include "export/clip_metadata.h"
#include "export/clip_writer.h"
#include "export/trip_span.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

// The plan gives cells, which may have another shape than the camera. This fits each picture into
// its cell, as the export shows it, so that the tests compare pictures and not cells. The sizes
// are looked up by channel and must cover each channel in the plan.
std::vector<ClipRect> Placed(const ClipGeometry& g, std::vector<PictureSize> sizes) {
    std::vector<ClipRect> out;
    for (const CameraCell& c : g.cameras) out.push_back(FitInto(c.cell, sizes[c.channel]));
    return out;
}

TEST(ClipLayout, CamerasGoWhereTheLayoutSays) {
    const PictureSize hd{1920, 1080}, small{320, 180}, narrow{1440, 1080};
    struct Case {
        const char* name;
        ClipLayout layout;
        ClipSize size;
        std::vector<PictureSize> cameras;
        int width, height;
        // The layout really used, which differs from the one asked for when there are too few
        // cameras: a grid of two becomes side by side.
        ClipLayout laidOut;
        std::vector<int> channels;
        std::vector<ClipRect> pictures;
    };
    // Pictures keep their shape and are centred: at side 1080 a camera gets 960x540 at y = (1080 -
    // 540) / 2 = 270, and the 4:3 camera is 1440 wide at x = (1920 - 1440) / 2 = 240. The pip
    // inset is 1920 / 4 = 480 wide with a margin of 24, so x = 1920 - 480 - 24 = 1416.
    const Case cases[] = {
        {"side 1080",
         ClipLayout::Side,
         ClipSize::P1080,
         {hd, hd},
         1920,
         1080,
         ClipLayout::Side,
         {0, 1},
         {{0, 270, 960, 540}, {960, 270, 960, 540}}},
        {"side 720",
         ClipLayout::Side,
         ClipSize::P720,
         {hd, hd},
         1280,
         720,
         ClipLayout::Side,
         {0, 1},
         {{0, 180, 640, 360}, {640, 180, 640, 360}}},
        {"side source",
         ClipLayout::Side,
         ClipSize::Source,
         {small, small},
         640,
         180,
         ClipLayout::Side,
         {0, 1},
         {{0, 0, 320, 180}, {320, 0, 320, 180}}},
        {"front, a 4:3 camera",
         ClipLayout::Front,
         ClipSize::P1080,
         {narrow, hd},
         1920,
         1080,
         ClipLayout::Front,
         {0},
         {{240, 0, 1440, 1080}}},
        {"rear at its own size",
         ClipLayout::Rear,
         ClipSize::Source,
         {hd, small},
         320,
         180,
         ClipLayout::Rear,
         {1},
         {{0, 0, 320, 180}}},
        {"pip: camera 2 a quarter as wide at the top right",
         ClipLayout::Pip,
         ClipSize::P1080,
         {hd, hd},
         1920,
         1080,
         ClipLayout::Pip,
         {0, 1},
         {{0, 0, 1920, 1080}, {1416, 24, 480, 270}}},
        {"grid of four",
         ClipLayout::Grid,
         ClipSize::P720,
         {hd, hd, hd, hd},
         1280,
         720,
         ClipLayout::Grid,
         {0, 1, 2, 3},
         {{0, 0, 640, 360}, {640, 0, 640, 360}, {0, 360, 640, 360}, {640, 360, 640, 360}}},
        {"grid of three",
         ClipLayout::Grid,
         ClipSize::Source,
         {small, small, small},
         640,
         360,
         ClipLayout::Grid,
         {0, 1, 2},
         {{0, 0, 320, 180}, {320, 0, 320, 180}, {0, 180, 320, 180}}},
        {"grid of two is side by side",
         ClipLayout::Grid,
         ClipSize::Source,
         {small, small},
         640,
         180,
         ClipLayout::Side,
         {0, 1},
         {{0, 0, 320, 180}, {320, 0, 320, 180}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipGeometry g = PlanGeometry(c.layout, c.size, c.cameras);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.layout, c.laidOut);
        std::vector<int> channels;
        for (const CameraCell& cell : g.cameras) channels.push_back(cell.channel);
        // Compared in order as well, so camera 1 has to come before the inset or its neighbours.
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(Placed(g, c.cameras), c.pictures);
    }
}

TEST(ClipLayout, WithoutCameraTwoOnlyCameraOneIsShown) {
    for (ClipLayout layout :
         {ClipLayout::Rear, ClipLayout::Side, ClipLayout::Pip, ClipLayout::Grid}) {
        // A single camera size means that there is no second channel. Even Rear then falls back to
        // camera 1, and the plan names Front as its layout, so callers should read the layout from
        // the plan and not from the request.
        const ClipGeometry g = PlanGeometry(layout, ClipSize::Source, {{320, 180}});
        EXPECT_EQ(g.layout, ClipLayout::Front) << LayoutName(layout);
        ASSERT_EQ(g.cameras.size(), 1u);
        EXPECT_EQ(g.cameras[0].channel, 0);
        EXPECT_EQ(g.width, 320);
    }
}

TEST(ClipLayout, SourceSizeIsCappedAt8192ASide) {
    // Two 4096-wide cameras side by side just fit; two pixels more and the picture shrinks.
    const ClipGeometry fits =
        PlanGeometry(ClipLayout::Side, ClipSize::Source, {{4096, 2160}, {4096, 2160}});
    EXPECT_EQ(fits.width, 8192);
    EXPECT_EQ(fits.height, 2160);
    const ClipGeometry shrunk =
        PlanGeometry(ClipLayout::Side, ClipSize::Source, {{4098, 2160}, {4098, 2160}});
    EXPECT_EQ(shrunk.width, 8192);
    // 8196 pixels of width shrink to 8192, which takes the height from 2160 to 2158.9; it is then
    // rounded down to an even number.
    EXPECT_EQ(shrunk.height, 2158);
}

TEST(ClipLayout, OverlayBoxesLieInsideThePictureApartFromEachOther) {
    for (ClipSize size : {ClipSize::Source, ClipSize::P720, ClipSize::P1080}) {
        for (ClipLayout layout : {ClipLayout::Front, ClipLayout::Side, ClipLayout::Pip}) {
            // The front layout at source size, 320x180, is the tightest case for fitting five
            // boxes.
            const ClipGeometry g = PlanGeometry(layout, size, {{320, 180}, {320, 180}});
            const ClipRect boxes[] = {g.time, g.gsensor, g.speed, g.position, g.map};
            for (std::size_t i = 0; i < std::size(boxes); ++i) {
                const ClipRect& a = boxes[i];
                SCOPED_TRACE(std::to_string(g.width) + "x" + std::to_string(g.height) + " box " +
                             std::to_string(i));
                EXPECT_FALSE(a.empty());
                // Even positions and sizes keep a box on whole chroma samples, which are shared by
                // two pixels each way.
                EXPECT_TRUE(a.x % 2 == 0 && a.y % 2 == 0 && a.w % 2 == 0 && a.h % 2 == 0);
                EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= g.width && a.y + a.h <= g.height);
                // Starts after i, so each pair is compared once and no box with itself.
                for (std::size_t j = i + 1; j < std::size(boxes); ++j) {
                    const ClipRect& b = boxes[j];
                    // Two boxes are apart when one ends before the other begins, across or down.
                    // Touching edges count as apart.
                    const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
                                       b.y + b.h <= a.y;
                    EXPECT_TRUE(apart) << "overlaps box " << j;
                }
            }
            // The time at the top left, the map at the bottom right.
            EXPECT_LT(g.time.y, g.height / 4);
            EXPECT_GT(g.map.x, g.width / 2);
            EXPECT_GT(g.map.y, g.height / 2);
        }
    }
}

TEST(ClipNames, CommandLineWords) {
    EXPECT_EQ(ParseLayout("pip"), ClipLayout::Pip);
    // The words are matched by case, as the upper case overlay name below also shows.
    EXPECT_EQ(ParseLayout("Side"), std::nullopt);
    EXPECT_EQ(ParseSize("720"), ClipSize::P720);
    EXPECT_EQ(ParseSize("source"), ClipSize::Source);
    EXPECT_EQ(ParseSize("480"), std::nullopt);
    const auto some = ParseOverlays("time,g,map");
    ASSERT_TRUE(some);
    EXPECT_TRUE(some->time && some->gsensor && some->map);
    EXPECT_FALSE(some->speed || some->position);
    const auto none = ParseOverlays("none");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->any());
    // An empty list is refused rather than taken as no overlays, and "none" can't be combined with
    // other names.
    for (const char* bad : {"", "time,fog", "none,time", "TIME"}) {
        EXPECT_FALSE(ParseOverlays(bad)) << bad;
    }
}

TEST(ClipFacts, CameraClock) {
    EXPECT_EQ(FormatCameraClock(*CameraClockSeconds(261214093005)), "2026-12-14 09:30:05");
    // The clock is turned into plain seconds, so adding 1 carries over the end of the year, and on
    // the next line into 29 February of a leap year.
    EXPECT_EQ(FormatCameraClock(*CameraClockSeconds(261231235959) + 1), "2027-01-01 00:00:00");
    EXPECT_EQ(FormatCameraClock(*CameraClockSeconds(240228235959) + 1), "2024-02-29 00:00:00");
    // Besides zero, a negative number and one with a digit too many, these are 30 February, hour
    // 24 and minute 60. A field out of range is refused and not carried into the next one.
    for (double bad : {0.0, -1.0, 1e12, 260230120000.0, 261214240000.0, 261214126000.0}) {
        EXPECT_FALSE(CameraClockSeconds(bad)) << bad;
    }
}

TEST(ClipFacts, CreationTimeIsTheClockReadInTheMachinesZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // Worked out before the zone changes, because these seconds hold the camera's reading without
    // a zone. The same value then gives two different UTC times below.
    const std::int64_t clock = *CameraClockSeconds(261214093005);
    setenv("TZ", "KST-9", 1);  // nine hours ahead of UTC, no tables needed
    tzset();
    // 09:30:05 on a clock nine hours ahead is 00:30:05 in UTC. In a TZ value the sign is reversed,
    // so -9 means ahead of UTC.
    EXPECT_EQ(CreationTimeText(clock), "2026-12-14T00:30:05.000000Z");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(CreationTimeText(clock), "2026-12-14T09:30:05.000000Z");
    // The zone belongs to the whole process, so it is put back for the tests that follow, with
    // tzset to make the C library read it again.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// Signs are written even for positive values, latitude is padded to two digits and longitude to
// three, and both are rounded to four decimals. In the last line the rounding carries all the way
// up to 90 and 180.
TEST(ClipFacts, Iso6709Location) {
    EXPECT_EQ(Iso6709(37.5016902, 126.789332), "+37.5017+126.7893/");
    EXPECT_EQ(Iso6709(-34.6, -58.38), "-34.6000-058.3800/");
    EXPECT_EQ(Iso6709(0.1, -0.1), "+00.1000-000.1000/");
    EXPECT_EQ(Iso6709(-89.99999, 179.99999), "-90.0000+180.0000/");
}

TEST(ClipFacts, CommentNamesTheSourcesAsADerivedCopy) {
    ExportRequest r;
    // The second source has two channel files in different folders. They share one entry, with
    // their names joined by a plus sign and a single range.
    r.segments = {{{"/card/a/20261214_093000_N1.mp4"}, 1.5, 4.0, 0},
                  {{"/card/a/F.mp4", "/card/b/R.mp4"}, 0, 2.25, 0}};
    const std::string text = DerivedComment(r);
    EXPECT_NE(text.find("Derived copy"), std::string::npos) << text;
    EXPECT_NE(text.find("20261214_093000_N1.mp4 [1.500-4.000 s]"), std::string::npos) << text;
    EXPECT_NE(text.find("F.mp4+R.mp4 [0.000-2.250 s]"), std::string::npos) << text;
    EXPECT_EQ(text.find("/card"), std::string::npos) << "folders stay private: " << text;
    // A creation time corrected apart from the drawn clock says so.
    EXPECT_EQ(text.find("corrected"), std::string::npos) << text;
    r.creationOffsetSec = -12;
    EXPECT_NE(DerivedComment(r).find("Creation time corrected by -12 s"), std::string::npos);
}

TEST(ClipFacts, DefaultName) {
    ExportRequest r;
    r.segments = {{{"/card/20261214_093000_N1.mp4"}, 5.4, 20.4, 261214093000}};
    r.clockOffsetSec = 10;
    // The start is 09:30:00 plus the in point of 5.4 s plus the correction of 10 s, with the
    // fraction dropped; the length is 20.4 - 5.4 = 15 s.
    EXPECT_EQ(DefaultClipName(r), "clip_20261214_093015_15s.mp4");
    r.segments = {{{"/x/my drive:1.MP4"}, 5, 20, 0}};
    // Without a recording time the name is built from the source's name, less its extension, and
    // the two points. The space and the colon become underscores.
    EXPECT_EQ(DefaultClipName(r), "my_drive_1_clip_5-20s.mp4");
    r.segments = {{{"/x/.hidden"}, 0, 0.2, 0}};
    // A name starting with a dot would make a hidden file, so "clip" goes in front. The out point
    // of 0.2 s shows as 0.
    EXPECT_EQ(DefaultClipName(r), "clip.hidden_clip_0-0s.mp4");
}

TEST(TripSpan, AClipIsCutIntoThePiecesItRunsThrough) {
    // Three stretches of files on a timeline without gaps: A 0-60 s, B from 0.5 s of its file
    // (its first half second overlapped A) to 60, C 0-30.
    const std::vector<TimelinePiece> pieces = {
        {{"A"}, 0, 60, 0, 1}, {{"B"}, 0.5, 60, 60, 2}, {{"C"}, 0, 30, 119.5, 3}};
    struct Case {
        const char* name;
        double from, to;
        std::vector<ClipSource> expected;
    };
    // B covers 59.5 s and so runs from 60 to 119.5 on the timeline. A point inside a piece becomes
    // the file's own start plus the distance from the piece's start: 61 gives 0.5 + (61 - 60) =
    // 1.5 in B, and 140 gives 140 - 119.5 = 20.5 in C. A clip that just touches a boundary gets no
    // empty piece from the other side.
    const Case cases[] = {
        {"inside one file", 10, 20, {{{"A"}, 10, 20, 1}}},
        {"ends on a boundary", 50, 60, {{{"A"}, 50, 60, 1}}},
        {"starts on a boundary", 60, 61, {{{"B"}, 0.5, 1.5, 2}}},
        {"across two files", 59, 61, {{{"A"}, 59, 60, 1}, {{"B"}, 0.5, 1.5, 2}}},
        {"across all", 0, 149.5, {{{"A"}, 0, 60, 1}, {{"B"}, 0.5, 60, 2}, {{"C"}, 0, 30, 3}}},
        {"past the end", 140, 200, {{{"C"}, 20.5, 30, 3}}},
        {"after the end", 150, 160, {}},
        {"empty", 30, 30, {}},
    };
    for (const Case& c : cases) {
        const std::vector<ClipSource> got = CutTimeline(pieces, c.from, c.to);
        // Stops before the loop indexes the expected pieces, which needs both lists to be of the
        // same length.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].channelFiles, c.expected[i].channelFiles) << c.name;
            EXPECT_DOUBLE_EQ(got[i].from, c.expected[i].from) << c.name;
            EXPECT_DOUBLE_EQ(got[i].to, c.expected[i].to) << c.name;
            EXPECT_EQ(got[i].recId, c.expected[i].recId) << c.name;
        }
    }
}

TEST(OutputPath, RefusedWhereAClipMustNotGo) {
    test::TempDir dir;
    test::WriteFile(dir / "card/rec.mp4", "x");
    test::WriteFile(dir / "file", "x");
    std::filesystem::create_directories(dir / "card2");
    std::filesystem::create_directories(dir / "out");
    const std::vector<std::string> sources = {dir / "card/rec.mp4"};
    // Written with its closing slash. The neighbour card2 must still be allowed, so a bare
    // comparison of the first letters would not do.
    const std::string card = dir / "card/";
    struct Case {
        std::string path;
        const char* problem;  // a part of the message, or empty when allowed
    };
    const Case cases[] = {
        {dir / "out/clip.mp4", ""},
        {dir / "card2/clip.mp4", ""},  // beside the card, only its name starts alike
        {dir / "missing/clip.mp4", "cannot write into"},
        {dir / "file/clip.mp4", "is not a folder"},
        {dir / "out", "is a folder"},
        {dir / "card/clip.mp4", "will not write on the card"},
        {dir / "card/sub/../clip.mp4", "will not write on the card"},
        {"", "no output file"},
    };
    // The folder has to exist for the path through "sub/.." to lead anywhere. That path really
    // ends in the card's own folder, so it must be refused like the direct one.
    std::filesystem::create_directories(dir / "card/sub");
    for (const Case& c : cases) {
        const std::string problem = OutputPathProblem(c.path, sources, card);
        // An empty text in the table stands for an allowed path, for which no message at all may
        // come back.
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "") << c.path;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
        }
    }
    // A recording itself, wherever the card is said to be.
    EXPECT_NE(OutputPathProblem(sources[0], sources, "").find("one of the recordings"),
              std::string::npos);
}

}  // namespace
}  // namespace nv
