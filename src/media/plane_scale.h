#pragma once
// Shrinks one 8-bit picture plane for a smaller view, in half the time swscale takes on today's
// cameras (bench/ convert: 1080p to 800 x 450, 4K to 800 x 450).
//
// Columns are halved (pairs of pixels averaged) and rows read at a step of 2, 4, ... until less
// than twice the view's size is left; the rest is bilinear, its pixels picked by table-driven
// shuffles instead of swscale's per-pixel gathers. Averaging columns keeps thin upright lines
// from flickering at no cost, as they come in the same cache lines. Averaging rows as well would
// mean reading every row of a picture that is no longer in the cache, which cost 40 % more.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nv {

class PlaneScaler {
  public:
    // Whether a plane of this size can be shrunk to that one: never larger, never empty.
    static bool Fits(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    // The bytes written to each destination row: the width rounded up to a multiple of 8.
    static int PaddedWidth(int width) { return (width + 7) & ~7; }

    // vector: the processor's vector instructions where it has them; false is the portable
    // path, which gives the same bytes.
    PlaneScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool vector = true);

    // Every destination row gets PaddedWidth(dstWidth) bytes: its stride must hold them.
    void Scale(const std::uint8_t* src, std::ptrdiff_t srcStride, std::uint8_t* dst,
               std::ptrdiff_t dstStride);

  private:
    const std::uint8_t* row(int index, int keep);
    void makeRow(int index, std::uint8_t* out);
    void resample(const std::uint8_t* line, std::uint8_t* out) const;
    void blend(const std::uint8_t* a, const std::uint8_t* b, int weight, std::uint8_t* out) const;

    int srcWidth_, srcHeight_, dstWidth_, dstHeight_;
    bool vector_;
    int halvings_ = 0;   // of the columns, before the bilinear step
    int rowStep_ = 1;    // rows read: every one, every second, every fourth...
    int lineWidth_ = 0;  // source width after halving
    int lines_ = 0;      // source rows read

    // Bilinear across: output x is line[base + offset] and line[base + offset + 1] weighted
    // (64 - f, f), the base shared by four outputs. Rows of 16 bytes, two for eight outputs.
    std::vector<std::int32_t> base_;  // per four outputs
    std::vector<std::uint8_t> masks_;
    std::vector<std::int8_t> weights_;
    // Bilinear down: output row y is rows first_[y] and first_[y] + 1 of those read, weighted
    // (64 - f, f).
    std::vector<int> first_;
    std::vector<int> fraction_;

    const std::uint8_t* src_ = nullptr;
    std::ptrdiff_t srcStride_ = 0;
    std::vector<std::uint8_t> line_;
    // The last two rows read and resampled, reused by the next output row.
    std::array<std::vector<std::uint8_t>, 2> rows_;
    std::array<int, 2> rowIndex_{-1, -1};
};

}  // namespace nv
