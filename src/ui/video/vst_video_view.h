#pragma once
// The child window one camera's video is shown in. It paints the engine's latest picture
// stretched over the whole view and nothing else; until the first picture it stays black.

#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "media/video_sink.h"

namespace nv {

class CVstVideoView : public QWidget, public IVideoSink {
    Q_OBJECT
  public:
    static constexpr int kControlId = 65535;

    // text: "Video window 1" for camera 1 views, "Video window 2" for camera 2 views.
    explicit CVstVideoView(const QString& text, QWidget* parent = nullptr);

    QSize VideoSize() const override { return size(); }
    bool VideoVisible() const override { return isVisible(); }
    void PresentFrame(const QImage& image) override;

    // The picture painted last (for tests and captures of the window).
    QImage CurrentImage() const;
    // How many pictures the engine has handed over, so a waiter can tell a new one from the last.
    int PresentedFrames() const { return presented_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    mutable std::mutex mutex_;
    QImage image_;
    std::atomic<bool> updatePending_{false};
    std::atomic<int> presented_{0};
};

}  // namespace nv
