#pragma once
// Where the engine sends one camera's pictures. The video view implements it; tests and the
// benchmarks use plain objects, so the engine never needs the widget library.

#include <QImage>
#include <QSize>

namespace nv {

class IVideoSink {
  public:
    virtual ~IVideoSink() = default;
    // Read on the user-interface thread when windows are attached or repositioned: the size the
    // pictures are converted to, and whether the view is shown at all (a hidden view costs no
    // decoding).
    virtual QSize VideoSize() const = 0;
    virtual bool VideoVisible() const = 0;
    // Called from the engine's threads with a picture already at VideoSize().
    virtual void PresentFrame(const QImage& image) = 0;
};

}  // namespace nv
