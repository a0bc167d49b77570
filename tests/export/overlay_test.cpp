// The overlays: blending premultiplied pictures into YUV 4:2:0, which boxes are drawn for which
// facts, and the route map over local tiles or a plain background.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "export/clip_overlay.h"
#include "support/temp_dir.h"
#include "tile_folder.h"

namespace nv {
namespace {

// Checks the export overlays on small pictures whose right answers can be worked out by hand.
// Filled makes a one-colour picture, ToYuvPatch converts it and BlendPatch writes it into the flat
// frame that Frame owns, where single samples are read back. The box test feeds facts to a
// ClipOverlay and compares the rectangles it draws; the map test compares whole RouteMap pictures.
struct Frame {
    AVFrame* f = av_frame_alloc();
    Frame(int w, int h, std::uint8_t y, std::uint8_t uv) {
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        // Format and size must be set first, as the planes are allocated from them; 0 lets FFmpeg
        // choose the alignment.
        av_frame_get_buffer(f, 0);
        // Filled row by row, because alignment can make linesize larger than the width.
        for (int row = 0; row < h; ++row) std::fill_n(f->data[0] + row * f->linesize[0], w, y);
        for (int p = 1; p < 3; ++p) {
            for (int row = 0; row < h / 2; ++row) {
                std::fill_n(f->data[p] + row * f->linesize[p], w / 2, uv);
            }
        }
    }
    ~Frame() { av_frame_free(&f); }
    int Y(int x, int y) const { return f->data[0][y * f->linesize[0] + x]; }
    // Chroma has half the width and height, so U(6, 6) reads sample (3, 3) of plane 1.
    int U(int x, int y) const { return f->data[1][(y / 2) * f->linesize[1] + x / 2]; }
};

QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(OverlayBlend, PremultipliedPicturesOverYuv) {
    struct Case {
        const char* name;
        QColor colour;
        int y, u;  // expected over Y 200, U/V 128
    };
    // Limited-range values: white is 235 and black 16. Half black gives 200 * 127/255 + 16 *
    // 128/255, about 108. Blue gives 16 + 0.114 * 219, about 41, with U at its top, 240.
    const Case cases[] = {
        {"opaque white", QColor(255, 255, 255), 235, 128},
        {"opaque black", QColor(0, 0, 0), 16, 128},
        {"transparent", QColor(0, 0, 0, 0), 200, 128},
        {"half black", QColor(0, 0, 0, 128), 108, 128},
        {"opaque blue", QColor(0, 0, 255), 41, 240},
    };
    for (const Case& c : cases) {
        Frame frame(16, 16, 200, 128);
        // The patch covers 4 to 11 both ways, so (6, 6) lies inside, while (3, 3) and (12, 12) are
        // the nearest diagonal pixels outside.
        BlendPatch(ToYuvPatch(Filled(8, 8, c.colour), {4, 4, 8, 8}, YuvMatrix::Bt601), frame.f);
        EXPECT_NEAR(frame.Y(6, 6), c.y, 1) << c.name;
        EXPECT_NEAR(frame.U(6, 6), c.u, 1) << c.name;
        // Nothing outside the patch.
        EXPECT_EQ(frame.Y(3, 3), 200) << c.name;
        EXPECT_EQ(frame.Y(12, 12), 200) << c.name;
    }
}

TEST(OverlayBlend, APatchReachingPastThePictureIsCut) {
    Frame frame(16, 16, 200, 128);
    // Of the patch's 12 to 19 only 12 to 15 exist in the frame. FillBlack below is cut the same
    // way, to 14 and 15, which leaves (13, 13) white.
    BlendPatch(ToYuvPatch(Filled(8, 8, Qt::white), {12, 12, 8, 8}, YuvMatrix::Bt709), frame.f);
    EXPECT_EQ(frame.Y(15, 15), 235);
    EXPECT_EQ(frame.Y(11, 11), 200);
    FillBlack(frame.f, {14, 14, 8, 8});
    EXPECT_EQ(frame.Y(15, 15), 16);
    EXPECT_EQ(frame.Y(13, 13), 235);
}

TEST(ClipOverlayBoxes, DrawnForWhatIsOnAndKnown) {
    const ClipGeometry g = PlanGeometry(ClipLayout::Side, ClipSize::P720, {{320, 180}, {320, 180}});
    OverlayFacts facts;
    facts.clock = 1000;
    facts.hasFix = true;
    facts.position = {37.5, 126.8};
    facts.speedKmh = 42;
    facts.hasGSensor = true;
    facts.g = 0.3;
    struct Case {
        const char* name;
        ClipOverlays on;
        bool clockKnown;
        std::vector<ClipRect> boxes;
    };
    const ClipOverlays all;
    ClipOverlays timeOnly = ClipOverlays::None();
    timeOnly.time = true;
    ClipOverlays mapOnly = ClipOverlays::None();
    mapOnly.map = true;
    const Case cases[] = {
        {"all", all, true, {g.time, g.gsensor, g.speed, g.position, g.map}},
        {"all, the clock unknown", all, false, {g.gsensor, g.speed, g.position, g.map}},
        {"time only", timeOnly, true, {g.time}},
        {"map only", mapOnly, true, {g.map}},
        {"none", ClipOverlays::None(), true, {}},
    };
    for (const Case& c : cases) {
        ClipOverlay overlay(g, c.on, {facts.position}, "", YuvMatrix::Bt709);
        OverlayFacts f = facts;
        // Without a clock the time box must drop out although it is switched on; the other boxes
        // stay.
        if (!c.clockKnown) f.clock.reset();
        overlay.Update(f);
        std::vector<ClipRect> drawn;
        for (const auto& [rect, image] : overlay.Pictures()) {
            drawn.push_back(rect);
            EXPECT_EQ(image.size(), QSize(rect.w, rect.h)) << c.name;
        }
        // Comparing vectors checks the drawing order as well as the set of boxes.
        EXPECT_EQ(drawn, c.boxes) << c.name;
        // Empty() is held against the switches, not against what was drawn.
        EXPECT_EQ(overlay.Empty(), !c.on.any()) << c.name;
    }
}

TEST(RouteMapPicture, OverLocalTilesOrAPlainBackground) {
    test::TempDir dir;
    ASSERT_GT(tiles::WriteTileFolder(dir / "tiles", {37.49, 37.52, 126.77, 126.81, 15, 15}), 0);
    const std::vector<GpsPosition> track = {
        {37.5017, 126.7893}, {37.5020, 126.7900}, {37.5030, 126.7910}};
    const RouteMap tiled(200, track, dir / "tiles");
    EXPECT_TRUE(tiled.HasTiles());
    EXPECT_EQ(tiled.Zoom(), 15);  // the largest the folder has, though the track fits closer
    const RouteMap plain(200, track, "");
    EXPECT_FALSE(plain.HasTiles());
    // With 256-pixel tiles the track spans about 40 pixels at zoom 15 and 80 at 16, so a 200-pixel
    // picture has room to go closer.
    EXPECT_GE(plain.Zoom(), 16);
    const RouteMap missing(200, track, dir / "no-tiles");
    EXPECT_FALSE(missing.HasTiles());

    // The marker sits at the position, red; the tiles' and the plain paper differ.
    const QImage marked = plain.Draw(track[1]);
    const QImage unmarked = plain.Draw(std::nullopt);
    int red = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QRgb p = marked.pixel(x, y);
            // Clearly red pixels are counted over the whole picture, so the marker's exact shape
            // and soft edges don't matter.
            if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90) ++red;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_NE(marked, unmarked);
    EXPECT_NE(tiled.Draw(std::nullopt), unmarked);

    // No fix at all: a plain map that says so, no marker.
    const RouteMap none(200, {{0, 0}}, dir / "tiles");
    // The tile folder exists, but a track holding just 0, 0 has no place to show.
    EXPECT_FALSE(none.HasTiles());
    EXPECT_EQ(none.Draw(GpsPosition{0, 0}), none.Draw(std::nullopt));
}

}  // namespace
}  // namespace nv
