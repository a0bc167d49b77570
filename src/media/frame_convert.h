#pragma once
// A decoded picture made ready for a view: scaled to the view's exact size in the view's own format
// (32-bit RGB, painted 1:1), its brightness shifted and mirrored in one pass over the result.

#include <QImage>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace nv {

class PlaneScaler;

class FrameConverter {
  public:
    // rowStep: 0 shrinks 8-bit 4:2:0 pictures with PlaneScaler and reads other pictures' rows at
    // the step measured fastest for its size and the view's; 1, 2 or 4 has swscale read every
    // row, every second or every fourth where the sizes allow it.
    explicit FrameConverter(int rowStep = 0);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // size: the view's size; an empty one keeps the picture's own size. offset: added to every
    // colour channel, which moves the luma by the same amount (clamped). mirror: flips left and
    // right. flags: swscale's scaler for a picture that changes size.
    QImage Convert(const AVFrame* frame, QSize size, int offset, bool mirror, int flags);

    int RowStep() const;  // of swscale in the last conversion; 1 for PlaneScaler

    // The picture's width, height and format, the view's width and height, the scaler.
    using Key = std::array<int, 6>;

  private:
    struct Scaler {
        SwsContext* sws;
        int step;
    };
    void release();
    bool setUp(const AVFrame* f, QSize size, bool twoSteps, bool own, int flags);
    bool makeRgb(QSize size, AVPixelFormat format);
    bool toRgb(std::uint8_t* const yuv[4], const int yuvStride[4], QSize size, std::uint8_t* dst,
               int dstStride);
    template <class Scale>
    bool keepFastest(const Scale& scale);
    QImage* target(QSize size);
    int fixedStep_ = 0;
    // Kept while the sizes, format and scaler stay: the chosen one, or one for each row step
    // until the first picture has chosen.
    std::vector<Scaler> scalers_;
    Key key_{-1, -1, -1, -1, -1, -1};
    // Pictures handed out before: one no view holds any more is written again, so playing
    // allocates nothing per picture.
    QImage pool_[3];
    // The first step of a two-step conversion when our own scaler does it: luma, then chroma.
    std::unique_ptr<PlaneScaler> planeScalers_[2];
    // The second step of a two-step conversion: the even rows, and an odd last row doubled.
    SwsContext* rgb_ = nullptr;
    SwsContext* rgbLastRow_ = nullptr;
    std::vector<std::uint8_t> lastRow_;
    std::vector<std::uint8_t> planes_;  // the picture at the view's size, between the steps
};

// Held while a decoder or scaler is set up: the scalers are made with some processor features
// masked, and a decoder opened meanwhile would pick its routines from the masked set.
std::mutex& CodecSetupMutex();

}  // namespace nv
