#include "media/plane_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NV_PLANE_SCALE_X86 1
#endif

namespace nv {

namespace {

constexpr int kOne = 64;    // weights are sixty-fourths: a pixel times a weight fits 16 bits
constexpr int kSlack = 32;  // bytes a row buffer holds past its width for 16-byte loads
constexpr std::uint8_t kZero = 0x80;  // a shuffle index that writes 0

// Where output i of n falls in a line of `source` pixels reduced to m pixels, pixel j standing
// for source position j * group + offset; centres aligned. Gives the first of the m pixels and
// the weight of the next, the last one repeated at the far edge (where up to group - 1 source
// pixels were left out).
void Place(int i, int n, int source, int group, double offset, int m, int* first, int* weight) {
    const double centre = (i + 0.5) * source / n - 0.5;
    const double pos = (centre - offset) / group;
    if (pos <= 0 || m == 1) {
        *first = 0;
        *weight = 0;
        return;
    }
    int at = static_cast<int>(pos);
    int w = static_cast<int>(std::lround((pos - at) * kOne));
    if (w == kOne) {
        ++at;
        w = 0;
    }
    if (at >= m - 1) {
        at = m - 1;
        w = 0;
    }
    *first = at;
    *weight = w;
}

// Pixel i of out becomes the average of pixels 2i and 2i + 1 of in, which may be out itself.
void HalvePortable(const std::uint8_t* in, std::uint8_t* out, int half) {
    for (int i = 0; i < half; ++i)
        out[i] = static_cast<std::uint8_t>((in[2 * i] + in[2 * i + 1] + 1) >> 1);
}

#ifdef NV_PLANE_SCALE_X86

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

void HalveSse2(const std::uint8_t* in, std::uint8_t* out, int half) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    int i = 0;
    // Each round reads 32 bytes at 2i before writing 16 at i: in place never overtakes itself.
    for (; i + 16 <= half; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
        const __m128i ax = _mm_avg_epu16(_mm_and_si128(x, low), _mm_srli_epi16(x, 8));
        const __m128i ay = _mm_avg_epu16(_mm_and_si128(y, low), _mm_srli_epi16(y, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(ax, ay));
    }
    HalvePortable(in + 2 * i, out + i, half - i);
}

__attribute__((target("ssse3"))) void ResampleSsse3(const std::uint8_t* line,
                                                    const std::int32_t* base,
                                                    const std::uint8_t* masks,
                                                    const std::int8_t* weights, int blocks,
                                                    std::uint8_t* out) {
    const __m128i round = _mm_set1_epi16(kOne / 2);
    for (int b = 0; b < blocks; ++b) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + base[2 * b]));
        const __m128i s1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + base[2 * b + 1]));
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 32 * b));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 32 * b + 16));
        const __m128i pairs = _mm_or_si128(_mm_shuffle_epi8(s0, m0), _mm_shuffle_epi8(s1, m1));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * b));
        const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(pairs, w), round), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * b), _mm_packus_epi16(v, v));
    }
}

__attribute__((target("ssse3"))) void BlendSsse3(const std::uint8_t* a, const std::uint8_t* b,
                                                 int weight, int n, std::uint8_t* out) {
    const __m128i w = _mm_set1_epi16(static_cast<short>((weight << 8) | (kOne - weight)));
    const __m128i round = _mm_set1_epi16(kOne / 2);
    // n is a multiple of 8: rounds of 16, then one of 8.
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo =
            _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(x, y), w), round), 6);
        const __m128i hi =
            _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(x, y), w), round), 6);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    if (i < n) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo =
            _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(x, y), w), round), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, lo));
    }
}

#endif

}  // namespace

bool PlaneScaler::Fits(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    return dstWidth >= 1 && dstHeight >= 1 && srcWidth >= dstWidth && srcHeight >= dstHeight;
}

PlaneScaler::PlaneScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool vector)
    : srcWidth_(srcWidth), srcHeight_(srcHeight), dstWidth_(dstWidth), dstHeight_(dstHeight) {
#ifdef NV_PLANE_SCALE_X86
    vector_ = vector && HasSsse3();
#else
    vector_ = false;
    (void)vector;
#endif
    while ((srcWidth_ >> (halvings_ + 1)) >= dstWidth_) ++halvings_;
    while (srcHeight_ / (2 * rowStep_) >= dstHeight_) rowStep_ *= 2;
    lineWidth_ = srcWidth_ >> halvings_;
    lines_ = srcHeight_ / rowStep_;

    const int padded = PaddedWidth(dstWidth_);
    base_.assign(padded / 4, 0);
    masks_.assign(static_cast<std::size_t>(padded) * 4, kZero);
    weights_.assign(static_cast<std::size_t>(padded) * 2, 0);
    for (int x = 0; x < padded; ++x) {
        int first = 0;
        int weight = 0;
        // The padding repeats the last output.
        const int group = 1 << halvings_;
        Place(std::min(x, dstWidth_ - 1), dstWidth_, srcWidth_, group, (group - 1) / 2.0,
              lineWidth_, &first, &weight);
        if (x % 4 == 0) base_[x / 4] = first;
        const int offset = first - base_[x / 4];  // at most 3 * 2 + 1: within 16 bytes
        const int next = std::min(first + 1, lineWidth_ - 1) - base_[x / 4];
        std::uint8_t* mask = &masks_[static_cast<std::size_t>(x / 8) * 32 + (x % 8 < 4 ? 0 : 16)];
        mask[2 * (x % 8)] = static_cast<std::uint8_t>(offset);
        mask[2 * (x % 8) + 1] = static_cast<std::uint8_t>(next);
        weights_[2 * x] = static_cast<std::int8_t>(kOne - weight);
        weights_[2 * x + 1] = static_cast<std::int8_t>(weight);
    }
    first_.resize(dstHeight_);
    fraction_.resize(dstHeight_);
    for (int y = 0; y < dstHeight_; ++y) {
        Place(y, dstHeight_, srcHeight_, rowStep_, (rowStep_ - 1) / 2, lines_, &first_[y],
              &fraction_[y]);
    }

    line_.assign(static_cast<std::size_t>(srcWidth_) + kSlack, 0);
    for (auto& r : rows_) r.assign(static_cast<std::size_t>(padded) + kSlack, 0);
}

void PlaneScaler::Scale(const std::uint8_t* src, std::ptrdiff_t srcStride, std::uint8_t* dst,
                        std::ptrdiff_t dstStride) {
    src_ = src;
    srcStride_ = srcStride;
    rowIndex_ = {-1, -1};  // a new picture
    for (int y = 0; y < dstHeight_; ++y) {
        const int first = first_[y];
        const int weight = fraction_[y];
        std::uint8_t* out = dst + y * dstStride;
        const std::uint8_t* a = row(first, -1);
        if (weight == 0) {
            std::memcpy(out, a, PaddedWidth(dstWidth_));
        } else {
            blend(a, row(first + 1, first), weight, out);
        }
    }
}

// A halved and resampled row, made once for the two output rows that share it.
const std::uint8_t* PlaneScaler::row(int index, int keep) {
    for (int i = 0; i < 2; ++i) {
        if (rowIndex_[i] == index) return rows_[i].data();
    }
    const int slot = rowIndex_[0] == keep ? 1 : 0;
    makeRow(index, rows_[slot].data());
    rowIndex_[slot] = index;
    return rows_[slot].data();
}

void PlaneScaler::makeRow(int index, std::uint8_t* out) {
    // The row nearest the middle of those it stands for.
    const std::uint8_t* in =
        src_ + (static_cast<std::ptrdiff_t>(index) * rowStep_ + (rowStep_ - 1) / 2) * srcStride_;
    // The picture was decoded a while ago and is no longer in the cache: the row after next is
    // asked for now, so that it arrives while these two are worked on (a third less time).
    if (index + 2 < lines_) {
        const std::uint8_t* ahead = in + 2 * rowStep_ * srcStride_;
        for (int i = 0; i < srcWidth_; i += 64) __builtin_prefetch(ahead + i);
    }
    std::uint8_t* line = line_.data();
    // Copied first: the library's copy reads memory faster than the halving loop would.
    std::memcpy(line, in, srcWidth_);
    int width = srcWidth_;
    for (int h = 0; h < halvings_; ++h) {
        width /= 2;
#ifdef NV_PLANE_SCALE_X86
        if (vector_) {
            HalveSse2(line, line, width);
            continue;
        }
#endif
        HalvePortable(line, line, width);
    }
    resample(line, out);
}

void PlaneScaler::resample(const std::uint8_t* line, std::uint8_t* out) const {
    const int padded = PaddedWidth(dstWidth_);
#ifdef NV_PLANE_SCALE_X86
    if (vector_) {
        ResampleSsse3(line, base_.data(), masks_.data(), weights_.data(), padded / 8, out);
        return;
    }
#endif
    for (int x = 0; x < padded; ++x) {
        const std::uint8_t* mask =
            &masks_[static_cast<std::size_t>(x / 8) * 32 + (x % 8 < 4 ? 0 : 16)];
        const std::uint8_t* at = line + base_[x / 4];
        const int sum = at[mask[2 * (x % 8)]] * weights_[2 * x] +
                        at[mask[2 * (x % 8) + 1]] * weights_[2 * x + 1];
        out[x] = static_cast<std::uint8_t>((sum + kOne / 2) >> 6);
    }
}

void PlaneScaler::blend(const std::uint8_t* a, const std::uint8_t* b, int weight,
                        std::uint8_t* out) const {
    const int padded = PaddedWidth(dstWidth_);
#ifdef NV_PLANE_SCALE_X86
    if (vector_) {
        BlendSsse3(a, b, weight, padded, out);
        return;
    }
#endif
    for (int x = 0; x < padded; ++x)
        out[x] =
            static_cast<std::uint8_t>((a[x] * (kOne - weight) + b[x] * weight + kOne / 2) >> 6);
}

}  // namespace nv
