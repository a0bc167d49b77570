#pragma once
// CSkinScrollBar: a scroll bar drawn from the scroll strip (9 columns of parts x 3 rows of
// states). It is a QScrollBar, so a list or any scroll area keeps it in step by itself; what it
// changes is the look, the hit parts, the auto-repeat and the thumb arithmetic.

#include <QImage>
#include <QScrollBar>
#include <QTimer>

#include "skin/scroll_geometry.h"

class QAbstractScrollArea;

namespace nv {

class CSkinScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    static constexpr int kStripPicture = 2002;
    static constexpr int kFirstRepeatMs = 500;
    static constexpr int kRepeatMs = 100;

    explicit CSkinScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetStrip(int pictureNumber);
    int cell() const { return cell_; }

    // The scroll state in the list's terms (maximum is the last line, not the last position).
    ScrollState scrollState() const;
    ScrollGeometry geometry() const;

    int pressedPart() const { return pressedPart_; }
    int hoverPart() const { return hoverPart_; }
    bool isDragging() const { return dragging_; }
    int trackPosition() const { return trackPosition_; }
    bool isRepeating() const { return repeating_; }
    bool isOutside() const { return outside_; }
    const QTimer& repeatTimer() const { return repeatTimer_; }
    // One tick of the auto-repeat (the timer calls it; tests may too).
    void repeatTick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int along(const QPointF& p) const;
    void sendPart(int part);
    void drawCell(QPainter& p, int column, int row, const QRect& target);

    QImage strip_;
    int cell_ = 16;
    bool dragging_ = false;
    int dragStartAlong_ = 0;
    int dragStartPosition_ = 0;
    int trackPosition_ = -1;
    int pressedPart_ = kScrollNone;
    int hoverPart_ = kScrollNone;
    bool repeating_ = false;
    bool outside_ = false;
    int lastAlong_ = 0;
    QTimer repeatTimer_;
};

// Gives a scroll area skinned bars from the strip picture, and the corner square between them.
void AttachSkinScroll(QAbstractScrollArea* area, int stripPicture = CSkinScrollBar::kStripPicture);

}  // namespace nv
