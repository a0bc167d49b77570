// Button faces: a glyph on a rounded face, check boxes and option buttons.

#include <QLinearGradient>

#include "art.h"

namespace nv::art {
namespace {

QColor GlyphColour(State s) {
    switch (s) {
        case State::Disabled:
            return kGlyphDisabled;
        case State::Pressed:
            return kOrange;
        case State::Hover:
            return kAmber;
        default:
            return kGlyph;
    }
}

// A rounded face over the colour it sits on. The face fills the whole rectangle so it can be
// copied as it is.
void Face(QPainter& p, const QRect& r, State s, const QColor& under, double radius = 3.0) {
    p.fillRect(r, under);
    QColor top, bottom, edge;
    switch (s) {
        case State::Disabled:
            top = QColor(40, 40, 42), bottom = QColor(34, 34, 36), edge = QColor(52, 52, 54);
            break;
        case State::Pressed:
            top = QColor(24, 24, 26), bottom = QColor(38, 38, 40), edge = kOrange;
            break;
        case State::Hover:
            top = QColor(74, 74, 78), bottom = QColor(48, 48, 52), edge = QColor(150, 118, 40);
            break;
        default:
            top = QColor(62, 62, 66), bottom = QColor(40, 40, 44), edge = QColor(86, 86, 90);
            break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(rf.topLeft(), rf.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(edge, 1));
    p.drawRoundedRect(rf, radius, radius);
    if (s == State::Normal || s == State::Hover) {
        // Light catching the upper edge.
        p.setPen(QPen(QColor(255, 255, 255, s == State::Hover ? 40 : 28), 1));
        p.drawLine(QPointF(rf.left() + radius, rf.top() + 1),
                   QPointF(rf.right() - radius, rf.top() + 1));
    }
    p.restore();
}

// The glyph area of a face: a centred box, pushed one pixel down while pressed.
QRectF GlyphBox(const QRect& r, State s, double w, double h) {
    QRectF g(r.left() + (r.width() - w) / 2.0, r.top() + (r.height() - h) / 2.0, w, h);
    if (s == State::Pressed) g.translate(0, 1);
    return g;
}

}  // namespace

QImage GlyphButton(int w, int h, State s, const QColor& under, double gw, double gh,
                   const Glyph& glyph, double radius) {
    QImage img = NewImage(w, h, under);
    QPainter p(&img);
    const QRect r(0, 0, w, h);
    Face(p, r, s, under, radius);
    p.setRenderHint(QPainter::Antialiasing, true);
    glyph(p, GlyphBox(r, s, gw, gh), GlyphColour(s));
    return img;
}

// Check-box faces for the kind filters and the time-set switch: a box at the left (the caption
// is drawn by the button, after a leading ideographic space), a soft pill while hovered.
QImage CheckFace(int w, int h, State s, bool ticked, const QColor& accent, const QColor& under) {
    QImage img = NewImage(w, h, under);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (s != State::Normal) {
        p.setPen(QPen(s == State::Pressed ? kOrange : QColor(80, 80, 84), 1));
        p.setBrush(s == State::Pressed ? QColor(22, 22, 24) : QColor(44, 44, 48));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    }
    const QRectF box(4.5, (h - 12) / 2.0 + 0.5, 11, 11);
    if (ticked) {
        p.setPen(QPen(accent.darker(130), 1));
        p.setBrush(accent);
        p.drawRoundedRect(box, 2, 2);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(box.left() + 2.5, box.center().y())
                                   << QPointF(box.left() + 4.7, box.bottom() - 2.6)
                                   << QPointF(box.right() - 2.3, box.top() + 2.6));
    } else {
        p.setPen(QPen(s == State::Hover ? kAmber : QColor(120, 120, 124), 1.2));
        p.setBrush(QColor(18, 18, 20));
        p.drawRoundedRect(box, 2, 2);
    }
    return img;
}

// Option button: a radio mark at the left, the caption drawn by the button.
QImage OptionFace(int w, int h, State s) {
    const QColor under = kWindowBody;
    QImage img = NewImage(w, h, under);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (s == State::Hover || s == State::Pressed) {
        p.setPen(QPen(s == State::Pressed ? kOrange : QColor(80, 80, 84), 1));
        p.setBrush(s == State::Pressed ? QColor(22, 22, 24) : QColor(44, 44, 48));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    }
    const QPointF c(10.5, h / 2.0);
    p.setPen(QPen(s == State::Disabled ? kAmber : QColor(130, 130, 134), 1.2));
    p.setBrush(QColor(18, 18, 20));
    p.drawEllipse(c, 5, 5);
    if (s == State::Disabled) {  // the selected look
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawEllipse(c, 2.6, 2.6);
    }
    return img;
}

}  // namespace nv::art
