#include "ui/video/vst_video_view.h"

#include <QPainter>

namespace nv {

CVstVideoView::CVstVideoView(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(text);
    setWindowTitle(text);
    setAccessibleName(text);
    // Every pixel is painted on each update: no background erase, so the picture never flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CVstVideoView::PresentFrame(const QImage& image) {
    {
        std::lock_guard lock(mutex_);
        image_ = image;
    }
    ++presented_;
    // Pictures arrive from the engine's threads; one repaint is queued at a time.
    if (!updatePending_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                updatePending_ = false;
                update();
            },
            Qt::QueuedConnection);
    }
}

QImage CVstVideoView::CurrentImage() const {
    std::lock_guard lock(mutex_);
    return image_;
}

void CVstVideoView::paintEvent(QPaintEvent*) {
    const QImage image = CurrentImage();
    QPainter painter(this);
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else if (image.size() == size()) {
        painter.drawImage(0, 0, image);
    } else {
        painter.drawImage(rect(), image);
    }
}

}  // namespace nv
