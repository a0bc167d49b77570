#include "media/frame_convert.h"

#include "media/plane_scale.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace nv {

namespace {

// Brightness and mirroring over the converted rows in one pass; nothing when neither is asked.
void Adjust(QImage& image, int offset, bool mirror) {
    if (offset == 0 && !mirror) return;
    std::array<std::uint8_t, 256> lut;
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<std::uint8_t>(std::clamp(v + offset, 0, 255));
    // Alpha stays as it is (0xFF): only the colour channels move.
    const auto shift = [&lut](std::uint32_t p) {
        return (p & 0xFF000000u) | std::uint32_t(lut[(p >> 16) & 0xFF]) << 16 |
               std::uint32_t(lut[(p >> 8) & 0xFF]) << 8 | lut[p & 0xFF];
    };
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (mirror) std::reverse(row, row + w);
        if (offset != 0) std::transform(row, row + w, row, shift);
    }
}

// swscale's vector path to RGB works in blocks of 8 pixels. In rows only as long as the width,
// the last pixels of every row stayed unwritten at some widths (37 and 99 showed left-over
// memory) and the last row's block ran past the picture at others (12 bytes at 221). Rows are
// given room for whole blocks, and the picture some bytes beyond its last row.
constexpr int kRgbSlack = 64;

int RgbBytesPerLine(int width) {
    return ((width + 7) & ~7) * 4;
}

QImage NewImage(QSize size) {
    const qsizetype bytesPerLine = RgbBytesPerLine(size.width());
    auto* pixels = static_cast<uchar*>(std::malloc(bytesPerLine * size.height() + kRgbSlack));
    if (!pixels) return {};
    return QImage(
        pixels, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
        [](void* p) { std::free(p); }, pixels);
}

// Rows can be skipped by multiplying the strides: a planar or semi-planar YUV picture read at a
// half or a quarter of its height is every second or fourth row of every plane.
bool RowsCanBeSkipped(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_PLANAR) &&
           !(d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM |
                         AV_PIX_FMT_FLAG_RGB));
}

// The row steps a picture can be read at for a view of this size: every row, and every second
// or fourth as long as that leaves at least the view's rows and whole chroma rows.
std::vector<int> RowSteps(const AVFrame* f, QSize size) {
    std::vector<int> steps{1};
    if (!RowsCanBeSkipped(static_cast<AVPixelFormat>(f->format))) return steps;
    for (const int step : {2, 4}) {
        if (f->height % (2 * step) == 0 && f->height / step >= size.height()) {
            steps.push_back(step);
        }
    }
    return steps;
}

// The fastest row step for each pair of sizes measured so far, shared by every converter: a size
// the views come back to is not measured again.
std::mutex gStepsMutex;
std::map<FrameConverter::Key, int>& FastestSteps() {
    static std::map<FrameConverter::Key, int> steps;
    return steps;
}

// Pictures scaled in two steps: to the view's size in the picture's own 4:2:0 format (the
// scaler's planar output has vector code), then to RGB without scaling (its fastest path). One
// step straight to RGB scales through a slower packed-output stage.
bool TwoSteps(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

std::mutex& CodecSetupMutex() {
    static std::mutex mutex;
    return mutex;
}

FrameConverter::FrameConverter(int rowStep) : fixedStep_(rowStep) {}

FrameConverter::~FrameConverter() {
    release();
}

void FrameConverter::release() {
    for (const Scaler& s : scalers_) sws_freeContext(s.sws);
    scalers_.clear();
    for (auto& p : planeScalers_) p.reset();
    sws_freeContext(rgb_);
    rgb_ = nullptr;
    sws_freeContext(rgbLastRow_);
    rgbLastRow_ = nullptr;
    key_.fill(-1);
}

int FrameConverter::RowStep() const {
    return scalers_.size() == 1 ? scalers_.front().step : 1;
}

QImage* FrameConverter::target(QSize size) {
    QImage* free = nullptr;
    for (QImage& image : pool_) {
        if (!image.isNull() && !image.isDetached()) continue;  // a view still holds it
        // What the last holder did with the pixels comes before what is written now.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (image.size() == size) return &image;
        free = &image;
    }
    // All held: the last one is let go to its holder and replaced.
    QImage* slot = free ? free : &pool_[std::size(pool_) - 1];
    *slot = NewImage(size);
    return slot;
}

// Reading fewer rows saves the horizontal work of the rows left out (the fast scalers filter two
// rows at a time whatever the ratio), but which step is fastest depends on both heights and on
// the processor's caches, and no rule held across sizes (bench/: reading every fourth row of 4K
// for an 800 x 450 view takes half the time of every second, which is the fastest for 1080p):
// a scaler is made for each possible step, unless the fastest is already known. Our own plane
// scaler needs no such choice.
bool FrameConverter::setUp(const AVFrame* f, QSize size, bool twoSteps, bool own, int flags) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    if (own) {
        planeScalers_[0] =
            std::make_unique<PlaneScaler>(f->width, f->height, size.width(), size.height());
        planeScalers_[1] =
            std::make_unique<PlaneScaler>((f->width + 1) / 2, (f->height + 1) / 2,
                                          (size.width() + 1) / 2, (size.height() + 1) / 2);
        std::lock_guard lock(CodecSetupMutex());
        return makeRgb(size, format);
    }
    std::vector<int> steps = RowSteps(f, size);
    if (fixedStep_ > 0) {
        const bool allowed = std::find(steps.begin(), steps.end(), fixedStep_) != steps.end();
        steps = {allowed ? fixedStep_ : 1};
    } else if (steps.size() > 1) {
        std::lock_guard lock(gStepsMutex);
        const auto known = FastestSteps().find(key_);
        if (known != FastestSteps().end()) steps = {known->second};
    }
    // This FFmpeg's AVX2 scaler is slower than its SSE one on 1080p to the view's sizes (1.6 ms
    // against 1.1 ms a picture at 800 x 450, see bench/): the scaler is made without it.
    // Decoders keep every feature.
    std::lock_guard lock(CodecSetupMutex());
    av_force_cpu_flags(av_get_cpu_flags() & ~(AV_CPU_FLAG_AVX2 | AV_CPU_FLAG_AVX512));
    bool made = true;
    for (const int step : steps) {
        SwsContext* sws =
            sws_getContext(f->width, f->height / step, format, size.width(), size.height(),
                           twoSteps ? format : AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
        made = made && sws;
        scalers_.push_back({sws, step});
    }
    if (made && twoSteps) made = makeRgb(size, format);
    av_force_cpu_flags(-1);
    return made;
}

// swscale's vector path from 4:2:0 to RGB takes an even number of rows; an odd height would send
// the whole picture down its general path, five times slower (0.46 against 0.09 ms at 800 x 451).
// The last row of an odd height is converted on its own, doubled.
bool FrameConverter::makeRgb(QSize size, AVPixelFormat format) {
    const int w = size.width();
    const int even = size.height() & ~1;
    if (even > 0) {
        rgb_ = sws_getContext(w, even, format, w, even, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                              nullptr, nullptr);
        if (!rgb_) return false;
    }
    if (size.height() & 1) {
        rgbLastRow_ = sws_getContext(w, 2, format, w, 2, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                     nullptr, nullptr);
        if (!rgbLastRow_) return false;
    }
    return true;
}

bool FrameConverter::toRgb(std::uint8_t* const yuv[4], const int yuvStride[4], QSize size,
                           std::uint8_t* dst, int dstStride) {
    const int w = size.width();
    const int h = size.height();
    if (h >= 2 && sws_scale(rgb_, yuv, yuvStride, 0, h & ~1, &dst, &dstStride) <= 0) return false;
    if (!(h & 1)) return true;
    const int lumaStride = yuvStride[0];
    const int chromaStride = yuvStride[1];
    const int rgbStride = RgbBytesPerLine(w);
    lastRow_.resize(2 * static_cast<std::size_t>(lumaStride) + 2 * chromaStride + 2 * rgbStride +
                    kRgbSlack);
    std::uint8_t* rows[4] = {lastRow_.data(), lastRow_.data() + 2 * lumaStride, nullptr, nullptr};
    rows[2] = rows[1] + chromaStride;
    const int strides[4] = {lumaStride, chromaStride, chromaStride, 0};
    std::uint8_t* rgb = rows[2] + chromaStride;
    for (int i = 0; i < 2; ++i) {
        std::memcpy(rows[0] + i * lumaStride, yuv[0] + (h - 1) * lumaStride, lumaStride);
    }
    std::memcpy(rows[1], yuv[1] + (h - 1) / 2 * chromaStride, chromaStride);
    std::memcpy(rows[2], yuv[2] + (h - 1) / 2 * chromaStride, chromaStride);
    if (sws_scale(rgbLastRow_, rows, strides, 0, 2, &rgb, &rgbStride) <= 0) return false;
    std::memcpy(dst + static_cast<std::ptrdiff_t>(h - 1) * dstStride, rgb, w * 4);
    return true;
}

// Times each scaler on this picture (one round warms the caches, the best of two more decides)
// and keeps the fastest, for this converter and every later one with the same sizes.
template <class Scale>
bool FrameConverter::keepFastest(const Scale& scale) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> best(scalers_.size(), Clock::duration::max());
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < scalers_.size(); ++i) {
            const auto start = Clock::now();
            if (!scale(scalers_[i])) return false;
            if (round > 0) best[i] = std::min(best[i], Clock::now() - start);
        }
    }
    const Scaler chosen = scalers_[static_cast<std::size_t>(
        std::min_element(best.begin(), best.end()) - best.begin())];
    for (const Scaler& s : scalers_) {
        if (s.sws != chosen.sws) sws_freeContext(s.sws);
    }
    scalers_ = {chosen};
    std::lock_guard lock(gStepsMutex);
    FastestSteps()[key_] = chosen.step;
    return true;
}

QImage FrameConverter::Convert(const AVFrame* f, QSize size, int offset, bool mirror, int flags) {
    if (!f || f->width <= 0 || f->height <= 0) return {};
    if (!size.isValid() || size.isEmpty()) size = QSize(f->width, f->height);
    const bool twoSteps =
        size != QSize(f->width, f->height) && TwoSteps(static_cast<AVPixelFormat>(f->format));
    // The cheap scaler asked for, to a smaller view: ours, which is cheaper still.
    const bool own = twoSteps && fixedStep_ == 0 && flags == SWS_FAST_BILINEAR &&
                     PlaneScaler::Fits(f->width, f->height, size.width(), size.height());
    const Key key{f->width, f->height, f->format, size.width(), size.height(), flags};
    if (key != key_) {
        release();
        key_ = key;
        if (!setUp(f, size, twoSteps, own, flags)) {
            release();
            return {};
        }
    }
    QImage& image = *target(size);
    if (image.isNull()) return {};
    std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // The first step writes the picture at the view's size: in its own format for two steps.
    std::uint8_t* yuv[4] = {dst[0], nullptr, nullptr, nullptr};
    int yuvStride[4] = {dstStride[0], 0, 0, 0};
    if (twoSteps) {
        const int w = size.width();
        const int h = size.height();
        const int chromaHeight = (h + 1) / 2;
        const int lumaStride = (w + 63) & ~63;
        const int chromaStride = ((w + 1) / 2 + 63) & ~63;
        planes_.resize(static_cast<std::size_t>(lumaStride) * h +
                       2 * static_cast<std::size_t>(chromaStride) * chromaHeight + 64);
        yuv[0] = planes_.data();
        yuv[1] = yuv[0] + lumaStride * h;
        yuv[2] = yuv[1] + chromaStride * chromaHeight;
        yuvStride[0] = lumaStride;
        yuvStride[1] = yuvStride[2] = chromaStride;
    }
    const auto scale = [&](const Scaler& s) {
        int srcStride[AV_NUM_DATA_POINTERS];
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) srcStride[i] = s.step * f->linesize[i];
        return sws_scale(s.sws, f->data, srcStride, 0, f->height / s.step, yuv, yuvStride) > 0;
    };
    if (own) {
        for (int i = 0; i < 3; ++i)
            planeScalers_[i > 0]->Scale(f->data[i], f->linesize[i], yuv[i], yuvStride[i]);
    } else if (!(scalers_.size() > 1 ? keepFastest(scale) : scale(scalers_.front()))) {
        return {};
    }
    if (twoSteps && !toRgb(yuv, yuvStride, size, dst[0], dstStride[0])) return {};
    Adjust(image, offset, mirror);
    return image;
}

}  // namespace nv
