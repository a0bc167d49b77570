// Whole exports of small generated recordings, read back: the cut, the layouts, the overlays,
// the sound, the tags, a cancel, and a clip across two recordings.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "clip_probe.h"
#include "export/clip_export.h"
#include "export/clip_layout.h"
#include "export/trip_span.h"
#include "recordings/catalogue.h"

namespace nv {
namespace {

using test::Near;
using test::Rgb;
using test::Sources;

// The length of one picture at 30 a second, used as the tolerance for lengths, since a clip ends
// on a whole picture.
constexpr double kFrame = 1.0 / 30;

// The plainest export: camera 1 at its own size, nothing drawn and no sound, so that a pixel shows
// the recording's own colour. Tests switch on just what they look at.
ExportRequest Request(const std::vector<std::string>& files, double from, double to,
                      const std::string& out) {
    ExportRequest r;
    // The last value is the recording's start as the digits YYMMDDhhmmss, here 2026-12-14
    // 09:30:00. The creation time in the tags is worked out from it.
    r.segments = {{files, from, to, 261214093000}};
    r.layout = ClipLayout::Front;
    r.size = ClipSize::Source;
    r.overlays = ClipOverlays::None();
    r.sound = false;
    r.outputPath = out;
    return r;
}

// The colour of camera `camera` of a recording in second `second`.
QRgb SecondRgb(const recgen::RecordingSpec& spec, int camera, int second) {
    // Cameras and seconds both count from 0. As the colour depends on the two, one pixel tells
    // which camera and which second of the recording a picture came from.
    return Rgb(recgen::SecondColour(spec, camera, second));
}

// The pixel in the middle of a camera's picture placed at `r`, where its colour shows.
QRgb ColourIn(const QImage& picture, const ClipRect& r) {
    // The row is a fraction of the height, so the same spot of the picture is met at any scale.
    // The rectangle must be the picture's own place, without the black borders around it.
    return picture.pixel(r.x + r.w / 2, r.y + static_cast<int>(r.h * test::kColourRow));
}

// Directory order is unspecified, so callers compare the result just with an empty list or a
// single name.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

TEST(ExportCut, FirstAndLastPicturesAreTheSourcesAtTheInAndOutPoints) {
    const test::Recordings& src = Sources();
    struct Case {
        double from, to;
        int frames;
        int firstSecond, lastSecond;  // of the source, shown first and last
    };
    // The expected count is the length times 30, rounded up: 0.99 to 2.0 is 1.01 s, or 30.3, so 31
    // pictures. The out point itself is excluded: with 2.0 the last picture is still of second 1.
    // The last case is cut to the recording's 4.01 s, or 120.3, so 121.
    const Case cases[] = {
        {1.0, 2.0, 30, 1, 1},
        {0.99, 2.0, 31, 0, 1},  // the picture shown at 0.99 s is one of second 0
        {1.0, 2.01, 31, 1, 2},  // the one shown just before 2.01 s is of second 2
        {2.5, 3.0, 15, 2, 2},
        {0.0, 9.0, 121, 0, 3},  // the out point past the end: up to the end
    };
    test::TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " - " + std::to_string(c.to));
        // The cases share one file name, so from the second on the export also has to replace a
        // clip that is already there.
        const ExportResult result = RunExport(Request({src.first}, c.from, c.to, out / "cut.mp4"));
        ASSERT_TRUE(result.ok) << result.error;
        const test::ClipFile clip = test::ReadClip(out / "cut.mp4");
        // An assertion and not an expectation, because front() and back() below need at least one
        // picture.
        ASSERT_EQ(static_cast<int>(clip.pictures.size()), c.frames);
        EXPECT_EQ(result.frames, c.frames);
        // An out point past the end counts as the end, at 4.01 s. The clip may run over by part of
        // a picture: 31 pictures last 1.033 s where 1.01 s was asked for.
        const double wanted = std::min(c.to, 4.01) - c.from;
        EXPECT_NEAR(clip.durationSec, wanted, kFrame + 1e-3);
        EXPECT_NEAR(clip.videoSec, wanted, kFrame + 1e-3);
        const ClipRect whole{0, 0, 320, 180};
        EXPECT_TRUE(Near(ColourIn(clip.pictures.front(), whole),
                         SecondRgb(src.firstSpec, 0, c.firstSecond)));
        EXPECT_TRUE(
            Near(ColourIn(clip.pictures.back(), whole), SecondRgb(src.firstSpec, 0, c.lastSecond)));
    }
}

TEST(ExportCut, InPointsOutsideTheRecordingAreRefused) {
    const test::Recordings& src = Sources();
    test::TempDir out;
    // In order: an in point past the 4.01 s recording, an empty range and a negative in point. An
    // out point past the end is shortened, but an in point there leaves nothing to show and is an
    // error.
    for (auto [from, to] : {std::pair{4.5, 5.0}, std::pair{2.0, 2.0}, std::pair{-1.0, 1.0}}) {
        const ExportResult result = RunExport(Request({src.first}, from, to, out / "x.mp4"));
        EXPECT_FALSE(result.ok) << from;
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_TRUE(FilesIn(out.path()).empty());
}

TEST(ExportLayout, EachRegionShowsItsCamera) {
    const test::Recordings& src = Sources();
    const QRgb black = qRgb(0, 0, 0);
    // A spot to look at and what should be there. The place may be a part of the camera's picture,
    // as in the pip case, where camera 1 is probed in the left half, clear of the inset at the top
    // right.
    struct Probe {
        ClipRect place;  // a camera's picture, or a border
        int channel;     // -1: black
    };
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<recgen::RecordingSpec> specs;  // per channel (camera index within its file)
        ClipLayout layout;
        ClipSize size;
        int width, height;
        std::vector<Probe> probes;
    };
    // The same spec twice: both cameras are in one file, and the channel picks the camera within
    // it.
    const std::vector<recgen::RecordingSpec> two = {src.firstSpec, src.firstSpec};
    // In the 720 case each camera gets half of 1280, so 640x360, centred at y = (720 - 360) / 2 =
    // 180. The two black probes are 160 high and stop 20 pixels short of the pictures. With three
    // cameras in the grid, the fourth cell stays black.
    const std::vector<Case> cases = {
        {"front",
         {src.first},
         two,
         ClipLayout::Front,
         ClipSize::Source,
         320,
         180,
         {{{0, 0, 320, 180}, 0}}},
        {"rear",
         {src.first},
         two,
         ClipLayout::Rear,
         ClipSize::Source,
         320,
         180,
         {{{0, 0, 320, 180}, 1}}},
        {"side",
         {src.first},
         two,
         ClipLayout::Side,
         ClipSize::Source,
         640,
         180,
         {{{0, 0, 320, 180}, 0}, {{320, 0, 320, 180}, 1}}},
        {"side at 720",
         {src.first},
         two,
         ClipLayout::Side,
         ClipSize::P720,
         1280,
         720,
         {{{0, 180, 640, 360}, 0},
          {{640, 180, 640, 360}, 1},
          {{0, 0, 1280, 160}, -1},
          {{0, 560, 1280, 160}, -1}}},
        {"pip",
         {src.first},
         two,
         ClipLayout::Pip,
         ClipSize::Source,
         320,
         180,
         {{{0, 60, 160, 120}, 0}, {{236, 4, 78, 44}, 1}}},
        {"grid of three channel files",
         src.channels,
         src.channelSpecs,
         ClipLayout::Grid,
         ClipSize::Source,
         640,
         360,
         {{{0, 0, 320, 180}, 0},
          {{320, 0, 320, 180}, 1},
          {{0, 180, 320, 180}, 2},
          {{320, 180, 320, 180}, -1}}},
        {"side of a single camera is the front",
         {src.single},
         two,
         ClipLayout::Side,
         ClipSize::Source,
         320,
         180,
         {{{0, 0, 320, 180}, 0}}},
    };
    test::TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole clip lies within second 1 of the recording, which is the second whose colour
        // is expected below.
        ExportRequest r = Request(c.files, 1.0, 1.2, out / "layout.mp4");
        r.layout = c.layout;
        r.size = c.size;
        const ExportResult result = RunExport(r);
        ASSERT_TRUE(result.ok) << result.error;
        const test::ClipFile clip = test::ReadClip(out / "layout.mp4");
        ASSERT_FALSE(clip.pictures.empty());
        EXPECT_EQ(clip.width, c.width);
        EXPECT_EQ(clip.height, c.height);
        const QImage& picture = clip.pictures.front();
        for (const Probe& p : c.probes) {
            // One-camera channel files each carry their colour as their camera 1.
            const bool ownFiles = c.files.size() > 1 || c.files[0] == src.single;
            // With one file per channel, channel 2 is camera 0 of the third spec. With both
            // cameras in one file, channel 1 is camera 1 of that file.
            const QRgb wanted =
                p.channel < 0 ? black : SecondRgb(c.specs[p.channel], ownFiles ? 0 : p.channel, 1);
            const QRgb seen =
                p.channel < 0 ? picture.pixel(p.place.x + p.place.w / 2, p.place.y + p.place.h / 2)
                              : ColourIn(picture, p.place);
            // Camera colours get a wider tolerance because lossy coding and scaling shift them;
            // borders have to be close to true black.
            EXPECT_TRUE(Near(seen, wanted, p.channel < 0 ? 12 : 30))
                << "channel " << p.channel << " at " << p.place.x << "," << p.place.y << ": seen "
                << std::hex << seen << " wanted " << wanted;
        }
    }
}

TEST(ExportOverlay, DrawnInItsBoxAndNowhereWhenOff) {
    const test::Recordings& src = Sources();
    test::TempDir out;
    // Exports the same tenth of a second with the given overlays and returns its first picture, or
    // a null image if there is none. It uses EXPECT because ASSERT can't be used in a function
    // that returns a value; the callers assert on the image instead.
    const auto picture = [&](const ClipOverlays& overlays) {
        ExportRequest r = Request({src.first}, 1.0, 1.1, out / "overlay.mp4");
        r.layout = ClipLayout::Side;
        r.size = ClipSize::P720;
        r.overlays = overlays;
        r.crf = 0;  // lossless: every difference is the overlay's
        const ExportResult result = RunExport(r);
        EXPECT_TRUE(result.ok) << result.error;
        const test::ClipFile clip = test::ReadClip(out / "overlay.mp4");
        return clip.pictures.empty() ? QImage() : clip.pictures.front();
    };
    const QImage bare = picture(ClipOverlays::None());
    ASSERT_FALSE(bare.isNull());
    // Planned from the same layout, size and camera sizes as the export above, so these are the
    // boxes it drew into. A change to one has to be made in the other.
    const ClipGeometry g = PlanGeometry(ClipLayout::Side, ClipSize::P720, {{320, 180}, {320, 180}});
    struct Case {
        const char* name;
        // A pointer to the flag's member, which lets the loop turn on one overlay at a time.
        bool ClipOverlays::*flag;
        ClipRect box;
    };
    const Case cases[] = {
        {"time", &ClipOverlays::time, g.time},
        {"speed", &ClipOverlays::speed, g.speed},
        {"position", &ClipOverlays::position, g.position},
        {"g-sensor", &ClipOverlays::gsensor, g.gsensor},
        {"map", &ClipOverlays::map, g.map},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipOverlays on = ClipOverlays::None();
        on.*c.flag = true;
        const QImage drawn = picture(on);
        // Also catches a null image, and keeps the pixel loop within both pictures.
        ASSERT_EQ(drawn.size(), bare.size());
        int inside = 0, outside = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (Near(drawn.pixel(x, y), bare.pixel(x, y), 24)) continue;
                // Chroma is shared by two pixels each way: one pixel of slack at the edges.
                const ClipRect slack{c.box.x - 2, c.box.y - 2, c.box.w + 4, c.box.h + 4};
                (slack.contains(x, y) ? inside : outside)++;
            }
        }
        EXPECT_EQ(outside, 0);
        // More than a fortieth of the box must have changed, for instance over 500 pixels of a
        // 200x100 box. That is little enough for thin text and lines, but shows that something was
        // drawn.
        EXPECT_GT(inside, c.box.w * c.box.h / 40);
    }
}

TEST(ExportSound, PresentOrAbsent) {
    const test::Recordings& src = Sources();
    struct Case {
        const char* name;
        std::string file;
        bool sound;
        bool expected;
    };
    // Asking for sound from a recording that has none is no error: the clip is written without a
    // sound track.
    const Case cases[] = {
        {"AAC", src.first, true, true},
        {"PCM", src.pcm, true, true},
        {"a recording without sound", src.silent, true, false},
        {"sound off", src.first, false, false},
    };
    test::TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest r = Request({c.file}, 0.5, 1.5, out / "sound.mp4");
        r.sound = c.sound;
        const ExportResult result = RunExport(r);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.hasSound, c.expected);
        const test::ClipFile clip = test::ReadClip(out / "sound.mp4");
        EXPECT_EQ(clip.hasSound, c.expected);
        // PCM must come out as AAC too. An AAC frame holds 1024 samples, 21.3 ms at 48 kHz, so the
        // sound can't end exactly with the pictures; with one picture of 33.3 ms the allowance is
        // about 55 ms.
        if (c.expected) {
            EXPECT_EQ(clip.soundCodec, "aac");
            // As long as the pictures, give or take a picture and an AAC frame.
            EXPECT_NEAR(clip.soundSec, clip.videoSec, kFrame + 1024.0 / 48000);
        }
    }
}

TEST(ExportTags, SayWhenWhereAndThatItIsACopy) {
    const test::Recordings& src = Sources();
    const char* zone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. After this the pointer just
    // tells whether the variable was set, as unset and empty are restored differently.
    const std::string savedZone = zone ? zone : "";
    // In UTC the camera's clock and the tag's time read the same, so the numbers expected below
    // don't depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    test::TempDir out;
    ExportRequest r = Request({src.first}, 1.0, 1.5, out / "tags.mp4");
    r.clockOffsetSec = 3600;
    // The place is written into the tags when coordinates are drawn, so the location check needs
    // this overlay.
    r.overlays.position = true;
    ASSERT_TRUE(RunExport(r).ok);
    test::ClipFile clip = test::ReadClip(out / "tags.mp4");
    // Start 09:30:00, plus 3600 s of clock correction, plus the in point of 1 s.
    EXPECT_EQ(clip.tags["creation_time"], "2026-12-14T10:30:01.000000Z");
    EXPECT_EQ(clip.tags["location"].substr(0, 14), "+37.5017+126.7");
    EXPECT_NE(clip.tags["comment"].find("Derived copy"), std::string::npos);
    EXPECT_NE(clip.tags["comment"].find("20261214_093000_N1.mp4 [1.000-1.500 s]"),
              std::string::npos)
        << clip.tags["comment"];

    // The creation time may take its own correction; the drawn clock keeps the other.
    r.creationOffsetSec = -60;
    ASSERT_TRUE(RunExport(r).ok);
    clip = test::ReadClip(out / "tags.mp4");
    // The second correction replaces the first and is not added to it: 09:30:00 - 60 s + 1 s. With
    // both it would be 10:29:01.
    EXPECT_EQ(clip.tags["creation_time"], "2026-12-14T09:29:01.000000Z");
    r.creationOffsetSec.reset();

    // Coordinates off: no place in the tags either.
    r.overlays = ClipOverlays::None();
    // The map alone must not bring the coordinates back into the tags.
    r.overlays.map = true;
    ASSERT_TRUE(RunExport(r).ok);
    clip = test::ReadClip(out / "tags.mp4");
    // Asked by count, since indexing a map with a missing key would add it.
    EXPECT_EQ(clip.tags.count("location"), 0u);
    EXPECT_EQ(clip.tags.count("creation_time"), 1u);
    if (zone) {
        setenv("TZ", savedZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(ExportSafety, ACancelLeavesNothing) {
    const test::Recordings& src = Sources();
    test::TempDir out;
    ExportRequest r = Request({src.first}, 0, 3, out / "cancelled.mp4");
    // Returning false is how a caller of RunExport stops it; the result then has both ok false and
    // cancelled true.
    r.progress = [](const ExportProgress&) { return false; };
    const ExportResult result = RunExport(r);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_NE(result.error.find("cancelled"), std::string::npos);
    EXPECT_TRUE(FilesIn(out.path()).empty());

    // The viewer's way: a job on a worker thread, cancelled from its progress.
    r.progress = nullptr;
    ExportJob job(r);
    // Atomic because the listener runs on the worker thread while the counter belongs to the
    // test's thread.
    std::atomic<int> steps{0};
    job.SetProgressListener([&](const ExportProgress&) {
        ++steps;
        // Called from inside the job's own progress report, so the job must not hold anything
        // there that Cancel waits for.
        job.Cancel();
    });
    std::thread worker([&job] { job.run(); });
    worker.join();
    EXPECT_TRUE(job.Finished());
    EXPECT_TRUE(job.Result().cancelled);
    // No further report may come once the job has been cancelled.
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(FilesIn(out.path()).empty());
}

TEST(ExportSafety, AJobReportsItsProgressToTheEnd) {
    const test::Recordings& src = Sources();
    test::TempDir out;
    ExportJob job(Request({src.first}, 0, 2, out / "job.mp4"));
    std::vector<ExportProgress> seen;
    // The job runs on this same thread below, so a plain vector is enough here.
    job.SetProgressListener([&seen](const ExportProgress& p) { seen.push_back(p); });
    int finished = 0;
    job.SetFinishedListener([&](const ExportResult& r) {
        ++finished;
        EXPECT_TRUE(r.ok);
        // The job must count as finished before it tells its listener, so that a listener may
        // already ask for its state.
        EXPECT_TRUE(job.Finished());
    });
    job.run();
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(job.Result().ok) << job.Result().error;
    ASSERT_FALSE(seen.empty());
    // The last report has to reach the full 2 s of the clip, so a progress bar ends at 100%.
    EXPECT_DOUBLE_EQ(seen.back().doneSec, 2.0);
    EXPECT_DOUBLE_EQ(seen.back().remainingSec, 0.0);
    EXPECT_DOUBLE_EQ(job.Progress().fraction(), 1.0);
    // Exactly the clip under its final name, with no temporary file beside it.
    EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"job.mp4"});
}

TEST(ExportTrip, AClipRunsAcrossTwoRecordings) {
    const test::Recordings& src = Sources();
    ScanOptions options;
    options.readOnly = true;
    const CatalogueScan scan = ScanCatalogue(src.root, options);
    ASSERT_GE(scan.entries.size(), 2u);
    // The colours expected below depend on which recording comes first, so the order of the scan
    // is pinned here.
    ASSERT_EQ(scan.entries[0].baseName, "20261214_093000_N1");
    // Trip seconds 2.5 to 5.51 of a timeline that plays the first recording (4.01 s) and then
    // the next: the last 1.51 s of the first, then 1.5 s of the next.
    const auto files = [&](int k) { return ChannelPaths(src.root, scan.entries[k]); };
    // Each piece holds its files, the stretch used of them, its start on the timeline and its
    // recording. The second starts at 4.01, where the first ends, so trip second 5.51 is 1.5 s
    // into its file.
    const std::vector<TimelinePiece> timeline = {{files(0), 0, 4.01, 0, scan.entries[0].recId},
                                                 {files(1), 0, 4.01, 4.01, scan.entries[1].recId}};
    const std::vector<ClipSource> pieces = CutTimeline(timeline, 2.5, 5.51);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0].from, 2.5);
    EXPECT_NEAR(pieces[0].to, 4.01, 1e-3);
    EXPECT_DOUBLE_EQ(pieces[1].from, 0.0);
    EXPECT_NEAR(pieces[1].to, 1.5, 1e-9);

    test::TempDir out;
    // Called just for its defaults; the empty segment it makes is replaced on the next line.
    ExportRequest r = Request({}, 0, 0, out / "trip.mp4");
    r.segments = pieces;
    r.sound = true;
    const ExportResult result = RunExport(r);
    ASSERT_TRUE(result.ok) << result.error;
    const test::ClipFile clip = test::ReadClip(out / "trip.mp4");
    const double length = 3.01;
    // 3.01 s times 30 is 90.3, rounded up. Rounding each piece by itself would give 46 + 45, the
    // same number, so the colours below are what shows where the join falls.
    ASSERT_EQ(static_cast<int>(clip.pictures.size()), 91);
    EXPECT_NEAR(clip.videoSec, length, kFrame);
    EXPECT_NEAR(clip.soundSec, clip.videoSec, kFrame + 1024.0 / 48000);
    const ClipRect whole{0, 0, 320, 180};
    const auto colourAt = [&](int picture) { return ColourIn(clip.pictures[picture], whole); };
    EXPECT_TRUE(Near(colourAt(0), SecondRgb(src.firstSpec, 0, 2)));
    // Picture 45 stands 1.5 s into the clip, just before the first piece's 1.51 s are over.
    // Picture 46, at 1.533 s, is already in the next recording. Picture 90, at 3.0 s, is 1.49 s
    // into it and so shows its second 1.
    EXPECT_TRUE(Near(colourAt(45), SecondRgb(src.firstSpec, 0, 3)));   // 3.99 s of the first
    EXPECT_TRUE(Near(colourAt(46), SecondRgb(src.secondSpec, 0, 0)));  // the next begins
    EXPECT_TRUE(Near(colourAt(90), SecondRgb(src.secondSpec, 0, 1)));
}

}  // namespace
}  // namespace nv
