/*
 * Paints a slider from a channel picture and a thumb strip, with coloured marks and a shaded range
 * between them. The positions, limits and drag state live in the model: setters and mouse events
 * change it, and its answers decide whether to repaint and which signal to send. Marks are kept in
 * the widget and share the model's scale, so that drawing and tooltip look-up agree on their
 * pixels.
 */
#include "skin/skin_slider.h"

#include <QHelpEvent>
#include <QToolTip>
#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_image.h"

namespace nv {

namespace {
constexpr int kThumbStrip = 2003;
}

CMySliderCtrl::CMySliderCtrl(QWidget* parent, int controlId)
    : QWidget(parent), controlId_(controlId) {
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(false);
}

void CMySliderCtrl::SetSliderImages(int channelPicture, int width, int height, int thumbWidth,
                                    int thumbHeight) {
    channel_ = LoadSkinImage(channelPicture);
    thumbs_ = WithKeyColourTransparent(LoadSkinImage(kThumbStrip));
    // A missing channel picture counts as zero wide; the model is still set up and the widget
    // still takes its size, but paintEvent then draws nothing.
    model_.setImages(channel_.isNull() ? 0 : channel_.width(), width, height, thumbWidth,
                     thumbHeight);
    resize(width, height);
    update();
}

void CMySliderCtrl::SetSliderRange(int n) {
    if (model_.setRange(n)) update();
}

void CMySliderCtrl::SetSliderLimit(int n) {
    if (model_.setLimit(n)) update();
}

void CMySliderCtrl::SetSliderPosition(int v) {
    if (model_.setPosition(v)) update();
}

void CMySliderCtrl::SetSliderMark(int v) {
    model_.setMark(v);
}

void CMySliderCtrl::setSliderEnabled(bool on) {
    // A disabled slider still takes the mouse (it reports presses and drags) but changes
    // nothing, so the widget itself stays enabled and the model holds the state.
    model_.enabled = on;
    update();
}

void CMySliderCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

// The channel picture is a stack of bands, each as high as the thumb: at a height of 14, band 2
// starts at row 28. The band is stretched across x0 to x1, and an empty stretch is skipped.
void CMySliderCtrl::drawBand(QPainter& p, int band, int x0, int x1) {
    if (x1 <= x0 || channel_.isNull()) return;
    const int bandHeight = model_.thumbHeight;
    const QRect source(0, band * bandHeight, std::max(1, model_.channelSourceWidth), bandHeight);
    p.drawImage(QRect(x0, 0, x1 - x0, bandHeight), channel_, source);
}

void CMySliderCtrl::paintEvent(QPaintEvent*) {
    if (channel_.isNull()) return;
    QPainter p(this);
    const SliderModel& m = model_;
    const int w = m.width;
    // Both the model's own flag and Qt's enabled state must be on for the active look.
    const bool active = m.enabled && isEnabled();
    if (active) {
        // When the limits leave no room between them, band 1 fills the channel. Otherwise a
        // non-zero mark splits it into bands 2 and 3, and without one, band 2 is drawn throughout
        // and then covered by band 1 from the upper limit on.
        if (m.lowerLimitPixel >= m.upperLimitPixel) {
            drawBand(p, 1, 0, w);
        } else if (m.markPixel != 0) {
            drawBand(p, 2, 0, m.markPixel);
            drawBand(p, 3, m.markPixel, w);
        } else {
            drawBand(p, 2, 0, w);
            drawBand(p, 1, m.upperLimitPixel, w);
        }
    } else {
        drawBand(p, 0, 0, m.markPixel);
        drawBand(p, 1, m.markPixel, w);
    }
    // A range (the clip) is shaded from its start bracket, or the left end, to its end bracket,
    // or the right end.
    const Mark* rangeStart = nullptr;
    // If several marks share a bracket shape, the last one in the list sets that end of the
    // shading.
    const Mark* rangeEnd = nullptr;
    for (const Mark& mark : marks_) {
        if (mark.shape == Mark::kRangeStart) rangeStart = &mark;
        if (mark.shape == Mark::kRangeEnd) rangeEnd = &mark;
    }
    if (rangeStart || rangeEnd) {
        const int x0 = rangeStart ? MarkPixel(rangeStart->position) : 0;
        const int x1 = rangeEnd ? MarkPixel(rangeEnd->position) : w;
        QColor shade = (rangeStart ? rangeStart : rangeEnd)->colour;
        shade.setAlpha(70);
        if (x1 > x0) p.fillRect(QRect(x0, 2, x1 - x0, height() - 4), shade);
    }
    // Marks under the thumb: brackets for a range, a small wedge from the top edge in the
    // incident's colour for the rest.
    for (const Mark& mark : marks_) {
        const int x = MarkPixel(mark.position);
        if (mark.shape != Mark::kWedge) {
            // The feet point into the range: to the right from the start bracket, to the left from
            // the end bracket.
            const int foot = mark.shape == Mark::kRangeStart ? 3 : -3;
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(mark.colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            const QPoint bracket[4] = {QPoint(x + foot, 1), QPoint(x, 1), QPoint(x, height() - 2),
                                       QPoint(x + foot, height() - 2)};
            p.drawPolyline(bracket, 4);
            continue;
        }
        const QPointF wedge[3] = {QPointF(x - 3.5, 0), QPointF(x + 3.5, 0), QPointF(x, 5)};
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 160), 1));
        p.setBrush(mark.colour);
        p.drawPolygon(wedge, 3);
        p.setPen(QPen(mark.colour, 1));
        p.drawLine(QPointF(x, 5), QPointF(x, height() - 1));
    }
    // The thumb faces stand side by side: 0 inactive, 1 at rest, 2 while dragged.
    const int image = !active ? 0 : m.dragging ? 2 : 1;
    if (!thumbs_.isNull()) {
        p.drawImage(QPoint(m.thumbLeft(), 0), thumbs_,
                    QRect(image * m.thumbWidth, 0, m.thumbWidth, m.thumbHeight));
    }
}

void CMySliderCtrl::SetMarks(std::vector<Mark> marks) {
    marks_ = std::move(marks);
    update();
}

// Scales a position to the track and adds half a thumb, so a mark lies under the thumb's centre.
// With a track of 200, a span of 100 and a thumb 10 wide, position 50 gives 105. A zero span puts
// every mark at the left end instead of dividing by zero.
int CMySliderCtrl::MarkPixel(int position) const {
    const SliderModel& m = model_;
    return (m.span ? m.trackLength * position / m.span : 0) + m.thumbWidth / 2;
}

int CMySliderCtrl::MarkAt(int x) const {
    int best = -1;
    // The comparison is strict, so a mark must be within 4 pixels. The nearest wins, an equal
    // distance keeps the earlier mark, and -1 means none is close enough.
    int bestDistance = 5;
    for (int i = 0; i < int(marks_.size()); ++i) {
        const int d = std::abs(MarkPixel(marks_[size_t(i)].position) - x);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool CMySliderCtrl::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = MarkAt(help->pos().x());
        if (i >= 0) {
            QToolTip::showText(help->globalPos(), marks_[size_t(i)].tip, this);
        } else {
            // Off the marks, an earlier mark's tip is taken down, and ignoring the event tells Qt
            // that no tip was shown.
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

void CMySliderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const SliderModel::Result r = model_.press(int(event->position().x()));
    if (r.repaint) update();
    if (r.notify) emit pressed(controlId_);
}

// Handles the second press of a double-click like any other, so quick clicks all reach the model.
void CMySliderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CMySliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    // Qt also sends moves while another button is held, so only a press the model knows of may
    // drag.
    if (!model_.buttonDown) return;
    const SliderModel::Result r = model_.move(int(event->position().x()));
    if (r.repaint) update();
    if (r.notify) emit dragged(controlId_);
}

void CMySliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Asked before release() ends the press in the model. Listeners get releasedChanged first, if
    // there was a change, and then released after every left-button release.
    const bool changed = model_.captureEnded();
    if (model_.release()) update();
    if (changed) emit releasedChanged(controlId_);
    emit released(controlId_);
}

void CMySliderCtrl::enterEvent(QEnterEvent* event) {
    emit mouseHovered(controlId_);
    QWidget::enterEvent(event);
}

void CMySliderCtrl::leaveEvent(QEvent* event) {
    emit mouseLeft(controlId_);
    QWidget::leaveEvent(event);
}

}  // namespace nv
