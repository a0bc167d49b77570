// Skin pictures, mask shapes, and the slider and scroll-bar arithmetic.

#include <gtest/gtest.h>

#include <QImage>
#include <QRectF>
#include <cmath>

#include "skin/scroll_geometry.h"
#include "skin/skin_image.h"
#include "skin/skin_pictures.h"
#include "skin/slider_model.h"

namespace nv {
namespace {

// ---- pictures ------------------------------------------------------------------------------

// Every number a window uses, with the size it needs there.
TEST(SkinPictures, EveryNumberAWindowUsesExistsWithItsSize) {
    struct Use {
        int number, width, height;
    };
    const Use uses[] = {
        // main window: background, slider strips, top buttons, small buttons, transport
        {2001, 1024, 600},
        {2003, 32, 14},
        {2004, 10, 56},
        {2005, 10, 56},
        {2011, 52, 25},
        {2014, 52, 25},
        {2015, 52, 25},
        {2024, 52, 25},
        {2028, 52, 25},
        {2063, 52, 25},
        {2066, 52, 25},
        {2267, 52, 25},
        {2273, 52, 25},
        {2031, 24, 16},
        {2038, 24, 16},
        {2041, 23, 16},
        {2048, 23, 16},
        {2054, 23, 16},
        {2155, 23, 16},
        {2164, 23, 16},
        {2168, 23, 16},
        {2174, 23, 16},
        {2178, 23, 16},
        {2184, 23, 16},
        {2186, 23, 16},
        {2191, 24, 22},
        {2194, 24, 22},
        {2198, 54, 23},
        {2203, 54, 23},
        {2219, 54, 23},
        {2224, 54, 23},
        {2238, 24, 22},
        {2245, 24, 22},
        {2246, 23, 16},
        {2251, 30, 16},
        {2257, 23, 16},
        {2283, 228, 22},
        // message box, about, loading
        {2008, 364, 150},
        {2276, 364, 121},
        {2274, 364, 148},
        {2275, 270, 20},
        {2227, 56, 46},
        {2228, 56, 46},
        {2229, 56, 46},
        {2230, 56, 46},
        {2231, 60, 22},
        {2233, 60, 22},
        // list, graph, memo, maps, second camera, configuration
        {2002, 117, 39},
        {2010, 128, 20},
        {2019, 128, 20},
        {2020, 128, 20},
        {2195, 13, 44},
        {2197, 13, 44},
        {2204, 13, 44},
        {2206, 13, 44},
        {2009, 340, 340},
        {2006, 300, 150},
        {2007, 500, 600},
        {2213, 52, 25},
        {2218, 52, 25},
        {2234, 24, 16},
        {2237, 24, 16},
        {2287, 24, 16},
        {2289, 24, 16},
        {2284, 224, 186},
        {2285, 664, 537},
        {2286, 104, 18},
        {2260, 60, 20},
        {2263, 60, 20},
        {2264, 32, 25},
        {2266, 32, 25},
        {2277, 54, 23},
        {2282, 54, 23},
        {2290, 10, 56},
        {2291, 746, 354},
    };
    for (const Use& u : uses) {
        const QImage image = LoadSkinImage(u.number);
        // A missing picture ends the test here, because its null image would only add a misleading
        // size failure. A wrong size is merely recorded, so one run reports several wrong sizes
        // together.
        ASSERT_FALSE(image.isNull()) << u.number;
        EXPECT_EQ(image.size(), QSize(u.width, u.height)) << u.number;
    }
    // Needle pictures and masks alternate in one run of numbers, which is why the loop covers two
    // per gauge image: the picture of image k is at first + 2k and its mask at first + 2k + 1.
    for (int n = kGaugeFirstPicture; n < kGaugeFirstPicture + 2 * kGaugeImages; ++n) {
        EXPECT_EQ(LoadSkinImage(n).size(), QSize(135, 112)) << n;
    }
}

// Checks the loader against kSkinPictures itself, while the test above uses sizes written out by
// hand. If a picture in that list and its table entry change together, this test still passes and
// the one above fails.
TEST(SkinPictures, EveryListedNumberLoadsAndOthersDoNot) {
    for (const SkinPictureSize& p : kSkinPictures) {
        EXPECT_EQ(LoadSkinImage(p.number).size(), QSize(p.width, p.height)) << p.number;
    }
    // An unknown number must give a null image that the caller can test for. The case 0 matters
    // because SetSkin is called with 0 for several pictures in buttonMaskShapes.
    for (int missing : {2000, 2029, 2030, 2039, 2040, 2035, 2476, 0, -1}) {
        EXPECT_TRUE(LoadSkinImage(missing).isNull()) << missing;
    }
}

TEST(SkinPictures, StripsFollowTheirCuts) {
    // Slider thumbs: four 8-pixel images on magenta, each with magenta at its corners.
    const QImage thumbs = LoadSkinImage(2003);
    // Samples two points of each image: its top left pixel and one in the middle of its 8 x 14
    // area. For i = 2 these are x 16 and x 20, so a strip cut at the wrong width fails on one of
    // them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(thumbs.pixel(i * 8, 0), kSkinKeyColour) << i;
        EXPECT_NE(thumbs.pixel(i * 8 + 4, 7), kSkinKeyColour) << i;
    }
    // List icons: backgrounds black in even images and (51,51,51) in odd ones.
    for (int number : {2010, 2019, 2020}) {
        const QImage strip = LoadSkinImage(number);
        // Eight images of 16 pixels fill the 128-pixel strip. The first and last pixels of each
        // are read, at (0,0) and (15,19) within the image; as neighbours differ in background, an
        // image shifted by one pixel shows the wrong colour.
        for (int i = 0; i < 8; ++i) {
            const QRgb expected = (i % 2) ? qRgb(51, 51, 51) : qRgb(0, 0, 0);
            EXPECT_EQ(strip.pixel(i * 16, 0), expected) << number << " image " << i;
            EXPECT_EQ(strip.pixel(i * 16 + 15, 19), expected) << number << " image " << i;
        }
    }
}

// Shaped pictures: the picture is magenta where the mask is white, and the mask shapes a
// non-empty region.
TEST(SkinPictures, ShapedPicturesMatchTheirMasks) {
    // Two pictures can share one mask: 2195 and 2196 both use 2197, and 2204 and 2205 both use
    // 2206. Redrawing such a mask therefore means checking both of its pictures.
    std::vector<std::pair<int, int>> pairs = {
        {2195, 2197}, {2196, 2197}, {2204, 2206}, {2205, 2206}};
    for (int k = 0; k < kGaugeImages; ++k) {
        pairs.emplace_back(kGaugeFirstPicture + 2 * k, kGaugeFirstPicture + 2 * k + 1);
    }
    for (const auto& [pictureNumber, maskNumber] : pairs) {
        const QImage picture = LoadSkinImage(pictureNumber);
        const QImage mask = LoadSkinImage(maskNumber);
        // The loops below read the picture at the mask's coordinates, so the sizes must agree
        // before any pixel is compared.
        ASSERT_EQ(picture.size(), mask.size()) << pictureNumber;
        EXPECT_FALSE(RegionFromMask(mask).isEmpty()) << maskNumber;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                // The top byte of a QRgb is alpha, so it is masked off and the colour alone
                // decides. The check runs one way: a white mask pixel demands magenta in the
                // picture, but magenta under a non-white mask pixel is accepted.
                if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                    ASSERT_EQ(picture.pixel(x, y), kSkinKeyColour)
                        << pictureNumber << " at " << x << "," << y;
                }
            }
        }
    }
}

// Each needle points at the speed its image stands for: the lower end of its 2.5 km/h band,
// on the dial's scale; image 0 lies on its stop below the scale.
TEST(SkinPictures, GaugeNeedlesPointAtTheirSpeeds) {
    for (int k = 0; k < kGaugeImages; ++k) {
        const QImage mask = LoadSkinImage(kGaugeFirstPicture + 2 * k + 1);
        // The tip is taken to be the drawn pixel farthest from the pivot, which holds as long as
        // the needle reaches farther on its pointing side than on its tail. Starting at -1 lets
        // the first drawn pixel win even at distance 0.
        double best = -1, tipX = 0, tipY = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
                // Adding 0.5 measures from the centre of the pixel instead of its top left corner.
                // Squared distances are enough for finding the farthest one.
                const double dx = x + 0.5 - kGaugePivotX, dy = y + 0.5 - kGaugePivotY;
                const double d = dx * dx + dy * dy;
                if (d > best) best = d, tipX = dx, tipY = dy;
            }
        }
        // Image rows grow downwards, so y is negated to get angles that grow anticlockwise, as the
        // dial's scale uses.
        const double angle = std::atan2(-tipY, tipX) * 180.0 / M_PI;
        const double expected = GaugeImageAngleDegrees(k);
        // Brings the difference into -180 to 180, so that angles on both sides of the wrap compare
        // as close. With angle -179 and expected 179: -358 + 540 = 182, and 182 - 180 = 2 degrees.
        double diff = std::fmod(angle - expected + 540.0, 360.0) - 180.0;
        EXPECT_LT(std::abs(diff), 3.0) << "image " << k;
    }
    // Image 0 stands apart from the even steps: image 1 begins at 5, and image 87 gives 5 + 86 *
    // 2.5 = 220. Exact comparison is fine because these multiples of 2.5 have exact binary values.
    EXPECT_EQ(GaugeImageSpeed(0), 0.0);
    EXPECT_EQ(GaugeImageSpeed(1), 5.0);
    EXPECT_EQ(GaugeImageSpeed(87), 220.0);
    EXPECT_EQ(GaugeImageAngleDegrees(1), GaugeAngleDegrees(5.0));
}

// A needle at rest must not cover the "0" of the scale (a bold digit about 6 x 8 pixels).
TEST(SkinPictures, GaugeNeedleAtRestLeavesTheZeroClear) {
    // The first number after the first picture is the mask of image 0, the needle on its stop.
    const QImage mask = LoadSkinImage(kGaugeFirstPicture + 1);
    const double a = GaugeAngleDegrees(0.0) * M_PI / 180.0;
    const QPointF zero(kGaugePivotX + kGaugeNumberRadius * std::cos(a),
                       kGaugePivotY - kGaugeNumberRadius * std::sin(a));
    // The box is 8 x 10 around the digit's centre, which leaves one pixel of clearance on each
    // side of a 6 x 8 digit.
    const QRectF glyph(zero.x() - 4.0, zero.y() - 5.0, 8.0, 10.0);
    int covered = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            // Each drawn pixel counts as a 1 x 1 square. QRectF does not treat rectangles that
            // merely share an edge as intersecting, so the needle may touch the box but not enter
            // it.
            if (glyph.intersects(QRectF(x, y, 1, 1))) ++covered;
        }
    }
    EXPECT_EQ(covered, 0);
}

TEST(SkinMask, RegionIsTheNonWhitePixels) {
    QImage allWhite(8, 4, QImage::Format_RGB32);
    allWhite.fill(Qt::white);
    EXPECT_TRUE(RegionFromMask(allWhite).isEmpty());

    // A run that reaches the right edge keeps its last pixel; near-white is inside.
    QImage mask = allWhite;
    // The run covers x 5 to 7 of an 8-pixel row, so no white pixel follows to close it. A scan
    // that ends runs only at a white pixel would lose it.
    for (int x = 5; x < 8; ++x) mask.setPixel(x, 1, qRgb(0, 0, 0));
    // One step of red away from white is already inside the region: the mask is compared with
    // exact white, not with a brightness threshold.
    mask.setPixel(0, 2, qRgb(254, 255, 255));
    const QRegion r = RegionFromMask(mask);
    EXPECT_TRUE(r.contains(QPoint(7, 1)));
    EXPECT_TRUE(r.contains(QPoint(5, 1)));
    EXPECT_FALSE(r.contains(QPoint(4, 1)));
    EXPECT_TRUE(r.contains(QPoint(0, 2)));
    EXPECT_FALSE(r.contains(QPoint(1, 2)));
}

// ---- slider --------------------------------------------------------------------------------

// The configuration window's slider: 170 wide, thumb 8, range 0 to 10, limits equal to it.
SliderModel ConfigSlider(int position = 0) {
    // The thumb can travel 170 - 8 = 162 pixels over ten values. The position is set last because
    // setPosition holds it to the limit in force at that moment.
    SliderModel m;
    m.setImages(10, 170, 14, 8, 14);
    m.setRange(10);
    m.setLimit(10);
    m.setPosition(position);
    return m;
}

TEST(SliderModel, ClicksOnTheChannel) {
    struct Case {
        const char* name;
        int start;
        int x;
        int expected;
    };
    // With the 8-pixel thumb centred on the click, 159 falls between 9 and 10 but nearer 10, and
    // 60 falls between 3 and 4. At the maximum the thumb's left edge is at 162 and its centre at
    // 166, hence the last case.
    const Case cases[] = {
        {"a click at 90 with the thumb at 0", 0, 90, 5},
        {"right of the thumb rounds to the nearer value", 0, 159, 10},
        {"left of the thumb truncates", 8, 60, 3},
        {"before the track changes nothing", 5, 2, 5},
        {"past the track changes nothing", 5, 169, 5},
        {"at the right end", 0, 166, 10},
    };
    for (const Case& c : cases) {
        SliderModel m = ConfigSlider(c.start);
        const SliderModel::Result r = m.press(c.x);
        EXPECT_EQ(m.position, c.expected) << c.name;
        EXPECT_TRUE(r.notify) << c.name << ": a press is always reported";
        EXPECT_FALSE(m.dragging) << c.name;
        // Compares the value now with the value at the press, so a click that leaves the value
        // alone gives false here even though the press itself was reported.
        EXPECT_EQ(m.captureEnded(), c.expected != c.start) << c.name;
    }
}

TEST(SliderModel, LimitsHoldClicksAndPositions) {
    SliderModel m = ConfigSlider();
    m.setLimit(3);
    m.press(166);
    EXPECT_EQ(m.position, 3);
    // The press has to be finished before the next setPosition, which would otherwise be ignored
    // as during a drag.
    m.release();
    m.captureEnded();
    m.setPosition(9);
    EXPECT_EQ(m.position, 3);
    // Limit pixels: the thumb's centre for the value, plus 1.
    EXPECT_EQ(m.lowerLimitPixel, 5);
    // Integer division gives 162 * 3 / 10 = 48, and the added 5 is half the 8-pixel thumb plus the
    // 1, so the limit lies at 53.
    EXPECT_EQ(m.upperLimitPixel, 162 * 3 / 10 + 5);
}

TEST(SliderModel, DragPastTheEndGivesTheMaximumAndOneChangeReport) {
    SliderModel m = ConfigSlider(2);
    // Four pixels into the 8-pixel thumb, so the press takes hold of it instead of counting as a
    // click on the channel.
    const int grab = m.thumbLeft() + 4;
    m.press(grab);
    ASSERT_TRUE(m.dragging);
    EXPECT_TRUE(m.move(grab + 300).notify);
    EXPECT_EQ(m.position, 10);
    EXPECT_TRUE(m.move(grab - 500).notify);
    EXPECT_EQ(m.position, 0);
    EXPECT_TRUE(m.release());
    // The first call reports the change from 2 to 0 and clears it; the second therefore has
    // nothing to report. The moves in between do not add reports of their own.
    EXPECT_TRUE(m.captureEnded());
    EXPECT_FALSE(m.captureEnded()) << "reported once";

    // Back to the press value: no change report.
    SliderModel n = ConfigSlider(2);
    const int g = n.thumbLeft() + 4;
    n.press(g);
    n.move(g + 60);
    n.move(g);
    n.release();
    EXPECT_EQ(n.position, 2);
    EXPECT_FALSE(n.captureEnded());
}

TEST(SliderModel, PositionIsIgnoredWhileTheButtonIsDown) {
    SliderModel m = ConfigSlider(2);
    m.press(m.thumbLeft() + 4);
    EXPECT_FALSE(m.setPosition(7));
    EXPECT_EQ(m.position, 2);
    m.release();
    m.captureEnded();
    EXPECT_TRUE(m.setPosition(7));
    EXPECT_EQ(m.position, 7);
}

TEST(SliderModel, DisabledSliderReportsButChangesNothing) {
    SliderModel m = ConfigSlider(2);
    m.enabled = false;
    // Notification and change are separate: a disabled slider still tells its owner about presses
    // and moves, so the owner must read the position rather than assume that it moved.
    EXPECT_TRUE(m.press(90).notify);
    EXPECT_EQ(m.position, 2);
    m.release();
    const int grab = m.thumbLeft() + 4;
    m.press(grab);
    EXPECT_TRUE(m.move(grab + 100).notify);
    EXPECT_EQ(m.position, 2);
    EXPECT_FALSE(m.setPosition(5));
}

TEST(SliderModel, RangesAndMark) {
    SliderModel m;
    m.setImages(10, 100, 14, 8, 14);
    // A range of 0 becomes 0 to 1, which keeps the span that pixel arithmetic divides by from
    // being zero. A negative number becomes the minimum with 0 as the maximum.
    m.setRange(0);
    EXPECT_EQ(m.minimum, 0);
    EXPECT_EQ(m.maximum, 1);
    m.setRange(-4);
    EXPECT_EQ(m.minimum, -4);
    EXPECT_EQ(m.maximum, 0);
    m.setRange(99);
    m.setMark(50);
    // The track is 100 - 8 = 92 pixels, so the mark lies at 4600 / 99 = 46, plus 5, which is 51.
    EXPECT_EQ(m.markPixel, 50 * 92 / 99 + 5);
    EXPECT_EQ(m.channelSourceWidth, 2);
    EXPECT_EQ(m.trackLength, 92);
    // A narrower range pulls a limited position in.
    m.setLimit(99);
    m.setPosition(80);
    m.setRange(40);
    EXPECT_EQ(m.position, 40);
}

// ---- scroll bar ----------------------------------------------------------------------------

TEST(ScrollGeometry, PartsAlongTheBar) {
    // 234 pixels, cell 13: track 208; 40 lines, 11 per page, at the top.
    const ScrollState s{0, 39, 11, 0};
    // The range is the last position that still shows a full page, 40 - 11 = 29. The thumb is 2288
    // / 40 = 57 pixels long, so at the top it covers pixels 13 to 69 and pixel 70 is track.
    const ScrollGeometry g = ComputeScrollGeometry(234, 13, s, 0);
    EXPECT_EQ(g.track, 208);
    EXPECT_EQ(g.range, 29);
    EXPECT_EQ(g.thumbLength, 11 * 208 / 40);
    EXPECT_EQ(g.arrowLength, 13);
    EXPECT_EQ(g.thumbOffset, 0);
    EXPECT_EQ(ScrollHitTest(g, -1), kScrollNone);
    EXPECT_EQ(ScrollHitTest(g, 0), kScrollArrowFirst);
    EXPECT_EQ(ScrollHitTest(g, 13), kScrollThumb);
    EXPECT_EQ(ScrollHitTest(g, 13 + g.thumbLength), kScrollTrackAfter);
    EXPECT_EQ(ScrollHitTest(g, 233), kScrollArrowSecond);

    // At the last position the thumb ends where the track ends.
    const ScrollGeometry end = ComputeScrollGeometry(234, 13, s, 29);
    EXPECT_EQ(end.thumbEnd(), 234 - 13);
    EXPECT_EQ(ScrollHitTest(end, 20), kScrollTrackBefore);
}

TEST(ScrollGeometry, EdgeCases) {
    struct Case {
        const char* name;
        int length;
        ScrollState state;
        int thumb;
        int arrow;
    };
    // The track is the length less two arrows. A length of 31 leaves 5 pixels, less than the
    // smallest thumb of 6; in the last case 1 * 208 / 10000 rounds to 0 and is raised to 6.
    const Case cases[] = {
        {"range exactly fits the page: no thumb", 234, {0, 10, 11, 0}, 0, 13},
        {"short track: no thumb", 31, {0, 99, 10, 0}, 0, 13},
        {"shorter than two cells: half each", 20, {0, 99, 10, 0}, 0, 10},
        {"tiny page keeps a thumb of 6", 234, {0, 9999, 1, 0}, 6, 13},
    };
    for (const Case& c : cases) {
        const ScrollGeometry g = ComputeScrollGeometry(c.length, 13, c.state, 0);
        EXPECT_EQ(g.thumbLength, c.thumb) << c.name;
        EXPECT_EQ(g.arrowLength, c.arrow) << c.name;
    }
    // With no drawn thumb, the hit test still keeps one in the middle of a long track.
    const ScrollGeometry fits = ComputeScrollGeometry(234, 13, {0, 10, 11, 0}, 0);
    EXPECT_EQ(ScrollHitTest(fits, 117), kScrollThumb);
}

TEST(ScrollGeometry, DragIsHeldToTheRange) {
    const ScrollState s{0, 39, 11, 0};
    const ScrollGeometry g = ComputeScrollGeometry(234, 13, s, 0);
    const int free = g.track - g.thumbLength;
    // The thumb has 208 - 57 = 151 free pixels, so a drag of 75 gives 75 * 29 / 151 = 14.
    // Multiplying first matters, because 75 / 151 alone would be 0 in integers.
    EXPECT_EQ(ScrollDragPosition(g, s, 0, free / 2), (free / 2) * 29 / free);
    EXPECT_EQ(ScrollDragPosition(g, s, 0, 10000), 29);
    EXPECT_EQ(ScrollDragPosition(g, s, 10, -10000), 0);
}

}  // namespace
}  // namespace nv
