// Shrinking one plane for a smaller view: the vector path gives the portable path's bytes and
// writes nothing past a row's padding; flat areas stay flat, ramps land where they should, and
// upright lines finer than the view turn grey instead of flickering.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "media/plane_scale.h"

namespace nv {
namespace {

struct Sizes {
    int srcWidth, srcHeight, dstWidth, dstHeight;
};

// A source plane with a stride wider than its rows, filled by fill(x, y).
template <class Fill>
std::vector<std::uint8_t> Plane(const Sizes& s, int stride, Fill fill) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(stride) * s.srcHeight, 0);
    for (int y = 0; y < s.srcHeight; ++y) {
        for (int x = 0; x < s.srcWidth; ++x) plane[y * stride + x] = fill(x, y);
    }
    return plane;
}

// Destination rows with 16 guard bytes past the padded width, filled with a canary.
struct Output {
    Output(const Sizes& s)
        : width(s.dstWidth),
          height(s.dstHeight),
          stride(PlaneScaler::PaddedWidth(width) + 16),
          bytes(static_cast<std::size_t>(stride) * height, 0xAB) {}
    std::uint8_t at(int x, int y) const { return bytes[y * stride + x]; }
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
};

Output Scale(const Sizes& s, const std::vector<std::uint8_t>& plane, int srcStride, bool vector) {
    Output out(s);
    PlaneScaler scaler(s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight, vector);
    // Twice, as a view does from picture to picture: nothing of the first may stay behind.
    std::vector<std::uint8_t> other(plane.size(), 7);
    scaler.Scale(other.data(), srcStride, out.bytes.data(), out.stride);
    scaler.Scale(plane.data(), srcStride, out.bytes.data(), out.stride);
    return out;
}

const Sizes kSizes[] = {
    {1920, 1080, 800, 450},  // today's cameras to the main view
    {960, 540, 400, 225},    // their chroma
    {3840, 2160, 221, 165},  // several halvings, odd sizes
    {37, 23, 37, 23},        // the same size
    {37, 23, 5, 3},         {1000, 3, 999, 1}, {8, 8, 1, 1}, {17, 9, 16, 9},
};

TEST(PlaneScaler, VectorAndPortablePathsAgreeAndStayInTheirRows) {
    std::mt19937 random(11);
    for (const Sizes& s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.srcWidth << "x" << s.srcHeight << " to " << s.dstWidth
                                        << "x" << s.dstHeight);
        ASSERT_TRUE(PlaneScaler::Fits(s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight));
        const int stride = s.srcWidth + 13;
        const auto plane = Plane(s, stride, [&](int, int) { return random() & 0xFF; });
        const Output vector = Scale(s, plane, stride, true);
        const Output portable = Scale(s, plane, stride, false);
        EXPECT_EQ(vector.bytes, portable.bytes);
        const int padded = PlaneScaler::PaddedWidth(s.dstWidth);
        for (int y = 0; y < s.dstHeight; ++y) {
            for (int x = padded; x < vector.stride; ++x) ASSERT_EQ(vector.at(x, y), 0xAB);
        }
    }
    EXPECT_FALSE(PlaneScaler::Fits(100, 100, 101, 50));
    EXPECT_FALSE(PlaneScaler::Fits(100, 100, 50, 0));
}

TEST(PlaneScaler, FlatStaysFlatAndRampsLandInPlace) {
    for (const Sizes& s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.srcWidth << "x" << s.srcHeight << " to " << s.dstWidth
                                        << "x" << s.dstHeight);
        for (const int level : {0, 16, 128, 235, 255}) {
            const auto flat = Plane(s, s.srcWidth, [&](int, int) { return level; });
            const Output out = Scale(s, flat, s.srcWidth, true);
            for (int y = 0; y < s.dstHeight; ++y) {
                for (int x = 0; x < s.dstWidth; ++x) ASSERT_EQ(out.at(x, y), level);
            }
        }
        // A ramp across and one down: each output is the ramp at its centre.
        for (const bool across : {true, false}) {
            const int n = across ? s.srcWidth : s.srcHeight;
            const int m = across ? s.dstWidth : s.dstHeight;
            if (n < 8 || m < 2) continue;
            const auto ramp = Plane(s, s.srcWidth, [&](int x, int y) {
                return static_cast<std::uint8_t>((across ? x : y) * 255 / (n - 1));
            });
            const Output out = Scale(s, ramp, s.srcWidth, true);
            for (int i = 1; i + 1 < m; ++i) {
                const double centre = (i + 0.5) * n / m - 0.5;
                const int expected = static_cast<int>(centre * 255 / (n - 1) + 0.5);
                const int got = across ? out.at(i, 0) : out.at(0, i);
                EXPECT_NEAR(got, expected, 255.0 / (n - 1) + 2) << "output " << i;
            }
        }
    }
}

// Upright stripes one pixel wide (the edges of a number plate's letters) come out as grey, not as
// black and white bands that would move with every shake of the car.
TEST(PlaneScaler, ThinUprightLinesTurnGrey) {
    for (const Sizes& s : {Sizes{1920, 1080, 800, 450}, Sizes{3840, 2160, 221, 165}}) {
        const auto stripes = Plane(s, s.srcWidth, [](int x, int) { return (x % 2) * 255; });
        const Output out = Scale(s, stripes, s.srcWidth, true);
        for (int y = 0; y < s.dstHeight; ++y) {
            for (int x = 0; x < s.dstWidth; ++x) ASSERT_NEAR(out.at(x, y), 128, 2) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace nv
