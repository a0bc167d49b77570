/*
 * Draws a scroll bar from a picture strip and handles its mouse input, while QScrollBar keeps the
 * range and value. Press, move and release record which part is held, hovered or dragged; painting
 * and hit-testing both work from the geometry computed out of that state and the current value.
 * Arrow and track presses act at once and then repeat from a timer, whereas a thumb drag follows
 * the pointer from where it was pressed. AttachSkinScroll fits a scroll area with two such bars
 * and a matching corner.
 */
#include "skin/skin_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_image.h"

namespace nv {

namespace {

// The corner square where both bars meet.
class ScrollCorner : public QWidget {
  public:
    ScrollCorner(const QImage& strip, int cell, QWidget* parent)
        : QWidget(parent), strip_(strip), cell_(cell) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (strip_.isNull()) return;
        // The corner cell is the ninth and last column of the strip, in its top row.
        p.drawImage(rect(), strip_, QRect(8 * cell_, 0, cell_, cell_));
    }

  private:
    QImage strip_;
    int cell_;
};

}  // namespace

CSkinScrollBar::CSkinScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // Without mouse tracking Qt sends moves only while a button is held, and the hover faces would
    // not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    repeatTimer_.setSingleShot(false);
    connect(&repeatTimer_, &QTimer::timeout, this, &CSkinScrollBar::repeatTick);
    SetStrip(kStripPicture);
}

void CSkinScrollBar::SetStrip(int pictureNumber) {
    strip_ = LoadSkinImage(pictureNumber);
    // Nine square cells make up the width, so the 117 pixel strip gives cells of 13. With no
    // picture, 16 keeps the bar at a usable thickness.
    cell_ = strip_.isNull() ? 16 : strip_.width() / 9;
    updateGeometry();
    update();
}

QSize CSkinScrollBar::sizeHint() const {
    return orientation() == Qt::Vertical ? QSize(cell_, 4 * cell_) : QSize(4 * cell_, cell_);
}

QSize CSkinScrollBar::minimumSizeHint() const {
    return orientation() == Qt::Vertical ? QSize(cell_, 2 * cell_) : QSize(2 * cell_, cell_);
}

ScrollState CSkinScrollBar::scrollState() const {
    ScrollState s;
    s.minimum = minimum();
    s.page = pageStep();
    // Qt's maximum is the last position the bar can take, while the state wants the last line:
    // positions 0 to 90 with a page of 10 give 99.
    s.maximum = maximum() + pageStep() - 1;
    s.position = value();
    return s;
}

// Hides QWidget::geometry() for callers that hold this type; the widget's rectangle is still there
// through the base class. During a drag the thumb is placed from trackPosition_, because value()
// lags behind it when slider tracking is off.
ScrollGeometry CSkinScrollBar::geometry() const {
    const int length = orientation() == Qt::Vertical ? height() : width();
    const int shown = dragging_ ? trackPosition_ : value();
    return ComputeScrollGeometry(length, cell_, scrollState(), shown - minimum());
}

int CSkinScrollBar::along(const QPointF& p) const {
    return int(orientation() == Qt::Vertical ? p.y() : p.x());
}

// Goes through triggerAction so that Qt keeps the value within its range and sends its usual
// signals; the thumb and kScrollNone do nothing here.
void CSkinScrollBar::sendPart(int part) {
    switch (part) {
        case kScrollArrowFirst:
            triggerAction(SliderSingleStepSub);
            break;
        case kScrollArrowSecond:
            triggerAction(SliderSingleStepAdd);
            break;
        case kScrollTrackBefore:
            triggerAction(SliderPageStepSub);
            break;
        case kScrollTrackAfter:
            triggerAction(SliderPageStepAdd);
            break;
        default:
            break;
    }
}

void CSkinScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    lastAlong_ = along(event->position());
    const int part = ScrollHitTest(geometry(), lastAlong_);
    if (part == kScrollThumb) {
        dragging_ = true;
        dragStartAlong_ = lastAlong_;
        // The drag is later worked out from this fixed start and the whole distance moved, not
        // from step to step, so rounding does not add up.
        dragStartPosition_ = value();
        trackPosition_ = value();
        setSliderDown(true);
    } else if (part != kScrollNone) {
        pressedPart_ = part;
        outside_ = false;
        // Tells the first tick that it still has to change the timer from the 500 ms delay to the
        // 100 ms rate.
        repeating_ = false;
        sendPart(part);
        repeatTimer_.start(kFirstRepeatMs);
    }
    update();
}

void CSkinScrollBar::repeatTick() {
    if (!repeating_) {
        repeating_ = true;
        repeatTimer_.start(kRepeatMs);
    }
    // The timer keeps running while the pointer is off the pressed part, so repeating resumes when
    // it comes back.
    if (outside_ || pressedPart_ == kScrollNone) return;
    // At the end of the range further steps would change nothing, so the timer stops; the part
    // stays pressed until the button is released.
    if ((pressedPart_ == kScrollArrowFirst && value() <= minimum()) ||
        (pressedPart_ == kScrollArrowSecond && value() >= maximum())) {
        repeatTimer_.stop();
        return;
    }
    if ((pressedPart_ == kScrollTrackBefore || pressedPart_ == kScrollTrackAfter) &&
        ScrollHitTest(geometry(), lastAlong_) != pressedPart_) {
        // The thumb has reached the pointer.
        repeatTimer_.stop();
        return;
    }
    sendPart(pressedPart_);
    update();
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    lastAlong_ = along(event->position());
    if (dragging_) {
        const ScrollState s = scrollState();
        // The drag arithmetic counts from zero, so the minimum is taken off the range and the
        // start position and added back to the result. With a minimum of 5 and a start at 12, it
        // works from 7.
        ScrollState zeroBased = s;
        zeroBased.maximum -= s.minimum;
        zeroBased.minimum = 0;
        const ScrollGeometry g = geometry();
        const int moved = ScrollDragPosition(g, zeroBased, dragStartPosition_ - minimum(),
                                             lastAlong_ - dragStartAlong_) +
                          minimum();
        if (moved != trackPosition_) {
            trackPosition_ = moved;
            setSliderPosition(moved);  // the list follows while the thumb is tracked
            update();
        }
        return;
    }
    if (pressedPart_ != kScrollNone) {
        // The pressed part keeps the press even when the pointer leaves it; only outside_ changes,
        // which suspends the repeat and the pressed face.
        const bool out = ScrollHitTest(geometry(), lastAlong_) != pressedPart_ ||
                         !rect().contains(event->position().toPoint());
        if (out != outside_) {
            outside_ = out;
            update();
        }
        return;
    }
    const int part = rect().contains(event->position().toPoint())
                         ? ScrollHitTest(geometry(), lastAlong_)
                         : kScrollNone;
    if (part != hoverPart_) {
        hoverPart_ = part;
        update();
    }
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (dragging_) {
        dragging_ = false;
        // Set while the slider still counts as down. Releasing it then makes Qt commit any
        // position not yet taken over as the value, so the drag ends where the thumb was shown
        // even without tracking.
        setSliderPosition(trackPosition_);
        setSliderDown(false);
        trackPosition_ = -1;
        hoverPart_ = ScrollHitTest(geometry(), along(event->position())) == kScrollThumb
                         ? kScrollThumb
                         : kScrollNone;
    } else if (pressedPart_ != kScrollNone) {
        repeatTimer_.stop();
        repeating_ = false;
        pressedPart_ = kScrollNone;
        outside_ = false;
    }
    update();
}

// Left empty so that the second press of a double-click does nothing; QWidget's default would pass
// it on to mousePressEvent.
void CSkinScrollBar::mouseDoubleClickEvent(QMouseEvent*) {}

void CSkinScrollBar::leaveEvent(QEvent* event) {
    if (hoverPart_ != kScrollNone) {
        hoverPart_ = kScrollNone;
        update();
    }
    QScrollBar::leaveEvent(event);
}

void CSkinScrollBar::drawCell(QPainter& p, int column, int row, const QRect& target) {
    const QRect source(column * cell_, row * cell_, cell_, cell_);
    p.drawImage(target, strip_, source);
}

void CSkinScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (strip_.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    const bool vertical = orientation() == Qt::Vertical;
    // Columns 0 to 3 hold the vertical parts and 4 to 7 the horizontal ones, in the same order.
    const int base = vertical ? 0 : 4;
    const ScrollGeometry g = geometry();
    // Turns a stretch along the bar into a rectangle one cell thick, for either orientation.
    auto span = [&](int from, int to) {
        return vertical ? QRect(0, from, cell_, to - from) : QRect(from, 0, to - from, cell_);
    };
    // Track: tiled from the track cell.
    const QRect track = span(g.arrowLength, g.length - g.arrowLength);
    if (!track.isEmpty()) {
        const QImage tile = strip_.copy(QRect((base + 3) * cell_, 0, cell_, cell_));
        p.drawTiledPixmap(track, QPixmap::fromImage(tile));
    }
    // Arrows.
    for (int part : {kScrollArrowFirst, kScrollArrowSecond}) {
        // Row 2 is the pressed face, shown only while the pointer is on the part; row 1 is the
        // hover face, held back while anything is pressed; row 0 is the normal one.
        int row = 0;
        if (pressedPart_ == part && !outside_) {
            row = 2;
        } else if (hoverPart_ == part && pressedPart_ == kScrollNone) {
            row = 1;
        }
        const QRect r = part == kScrollArrowFirst ? span(0, g.arrowLength)
                                                  : span(g.length - g.arrowLength, g.length);
        if (!r.isEmpty()) drawCell(p, base + part, row, r);
    }
    // Thumb: its ends copied from the cell's ends, the middle tiled from the cell's middle.
    if (g.thumbLength > 0) {
        const int row = dragging_ ? 2 : hoverPart_ == kScrollThumb ? 1 : 0;
        const int col = base + 2;
        const int s = g.thumbStart(), e = g.thumbEnd();
        // Halving the length keeps the two ends from overlapping on a short thumb: 4 pixels give
        // ends of 2 and no middle, 20 give 3, a middle of 14, and 3.
        const int endLen = std::min(3, g.thumbLength / 2);
        const QRect cellRect(col * cell_, row * cell_, cell_, cell_);
        if (vertical) {
            p.drawImage(QRect(0, s, cell_, endLen), strip_,
                        QRect(cellRect.left(), cellRect.top(), cell_, endLen));
            // QRect::bottom() is the last row inside the rectangle, hence the added 1: in a cell
            // of 13 in the top row, an end of 3 is taken from rows 10 to 12.
            p.drawImage(QRect(0, e - endLen, cell_, endLen), strip_,
                        QRect(cellRect.left(), cellRect.bottom() + 1 - endLen, cell_, endLen));
            const QImage middle =
                strip_.copy(QRect(cellRect.left(), cellRect.top() + 3, cell_, cell_ - 6));
            if (e - s - 2 * endLen > 0) {
                p.drawTiledPixmap(QRect(0, s + endLen, cell_, e - s - 2 * endLen),
                                  QPixmap::fromImage(middle));
            }
        } else {
            p.drawImage(QRect(s, 0, endLen, cell_), strip_,
                        QRect(cellRect.left(), cellRect.top(), endLen, cell_));
            p.drawImage(QRect(e - endLen, 0, endLen, cell_), strip_,
                        QRect(cellRect.right() + 1 - endLen, cellRect.top(), endLen, cell_));
            const QImage middle =
                strip_.copy(QRect(cellRect.left() + 3, cellRect.top(), cell_ - 6, cell_));
            if (e - s - 2 * endLen > 0) {
                p.drawTiledPixmap(QRect(s + endLen, 0, e - s - 2 * endLen, cell_),
                                  QPixmap::fromImage(middle));
            }
        }
    }
}

void AttachSkinScroll(QAbstractScrollArea* area, int stripPicture) {
    auto* vertical = new CSkinScrollBar(Qt::Vertical, area);
    auto* horizontal = new CSkinScrollBar(Qt::Horizontal, area);
    vertical->SetStrip(stripPicture);
    horizontal->SetStrip(stripPicture);
    // The area takes ownership of the new bars and deletes those they replace, so pointers to the
    // old bars must not be used afterwards.
    area->setVerticalScrollBar(vertical);
    area->setHorizontalScrollBar(horizontal);
    const QImage strip = LoadSkinImage(stripPicture);
    area->setCornerWidget(new ScrollCorner(strip, vertical->cell(), area));
}

}  // namespace nv
