// Converting decoded pictures for the views: the fast path to a smaller view gives the picture
// the direct conversion gives, at even and odd sizes and whichever rows it reads; pictures
// handed out are never rewritten while a view still holds them.

#include <gtest/gtest.h>

#include <cstdlib>

#include "media/frame_convert.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace nv {
namespace {

// A 4:2:0 picture: four coloured quarters over a horizontal luma ramp.
AVFrame* Quarters(int width = 1920, int height = 1080) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0) return f;
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x)
            f->data[0][y * f->linesize[0] + x] = 40 + x * 170 / f->width;
    }
    for (int y = 0; y < f->height / 2; ++y) {
        for (int x = 0; x < f->width / 2; ++x) {
            const bool right = x >= f->width / 4;
            const bool bottom = y >= f->height / 4;
            f->data[1][y * f->linesize[1] + x] = right ? 200 : 60;
            f->data[2][y * f->linesize[2] + x] = bottom ? 190 : 70;
        }
    }
    return f;
}

// The same picture converted in one step by the scaler, as reference.
QImage Direct(const AVFrame* f, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    SwsContext* sws =
        sws_getContext(f->width, f->height, AV_PIX_FMT_YUV420P, size.width(), size.height(),
                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(sws);
    return out;
}

// Row step 0 is the converter's own choice, measured on the first picture.
TEST(FrameConverter, SmallerViewsMatchTheDirectConversion) {
    for (const QSize source : {QSize(1920, 1080), QSize(3840, 2160)}) {
        AVFrame* f = Quarters(source.width(), source.height());
        ASSERT_NE(f->data[0], nullptr);
        for (const QSize size :
             {QSize(800, 450), QSize(221, 165), QSize(1280, 720), QSize(99, 56)}) {
            const QImage reference = Direct(f, size);
            for (const int step : {0, 1, 2, 4}) {
                SCOPED_TRACE(testing::Message()
                             << source.width() << " to " << size.width() << ", row step " << step);
                FrameConverter converter(step);
                const QImage fast = converter.Convert(f, size, 0, false, SWS_FAST_BILINEAR);
                ASSERT_EQ(fast.size(), size);
                // A step that would leave fewer rows than the view has reads every row.
                const int read = converter.RowStep();
                if (step > 0) {
                    EXPECT_EQ(read, source.height() / step >= size.height() ? step : 1);
                } else {
                    EXPECT_GE(source.height() / read, size.height());
                }
                long total = 0;
                int count = 0;
                int worst = 0;
                // Inside each quarter (away from the colour edges, which fast conversions to RGB
                // draw with chroma of half the width) the colours agree closely.
                for (int y = 0; y < size.height(); ++y) {
                    for (int x = 0; x < size.width(); ++x) {
                        const bool edge = std::abs(x - size.width() / 2) < 4 ||
                                          std::abs(y - size.height() / 2) < 4;
                        if (edge) continue;
                        const QRgb a = fast.pixel(x, y);
                        const QRgb b = reference.pixel(x, y);
                        const int d = std::abs(qRed(a) - qRed(b)) +
                                      std::abs(qGreen(a) - qGreen(b)) +
                                      std::abs(qBlue(a) - qBlue(b));
                        total += d;
                        ++count;
                        worst = std::max(worst, d);
                    }
                }
                EXPECT_LT(double(total) / count, 3.0);
                EXPECT_LE(worst, 12);
            }
        }
        av_frame_free(&f);
    }
}

TEST(FrameConverter, HeldPicturesAreNotRewritten) {
    AVFrame* f = Quarters();
    ASSERT_NE(f->data[0], nullptr);
    FrameConverter converter;
    const QImage held = converter.Convert(f, QSize(320, 180), 0, false, SWS_FAST_BILINEAR);
    const QImage copy = held.copy();
    // Later pictures (brighter) go elsewhere while the first one is held.
    for (int i = 0; i < 5; ++i) {
        const QImage later = converter.Convert(f, QSize(320, 180), 60, false, SWS_FAST_BILINEAR);
        EXPECT_NE(later.constBits(), held.constBits());
    }
    EXPECT_EQ(held, copy);
    av_frame_free(&f);
}

}  // namespace
}  // namespace nv
