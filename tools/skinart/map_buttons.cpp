// Buttons of the map page: drawn over the map itself, so a translucent dark tile with alpha
// keeps them readable on light and dark tiles alike.

#include <QLinearGradient>
#include <QPainterPath>

#include "art.h"

namespace nv::art {
namespace {

// The tile: rounded, dark, a light hairline; `accent` rings it in orange (a mode that is on).
QImage MapTile(int size, bool accent) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(62, 62, 66, 225));
    g.setColorAt(1, QColor(30, 30, 32, 225));
    p.setBrush(g);
    p.setPen(QPen(accent ? kOrange : QColor(120, 120, 124, 230), 1));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 36), 1));
    p.drawLine(QPointF(3.5, 1.5), QPointF(size - 3.5, 1.5));
    return img;
}

QImage MapButton(int size, bool accent, double gw, double gh, const Glyph& glyph,
                 const QColor& colour = kGlyph) {
    QImage img = MapTile(size, accent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    glyph(p, QRectF((size - gw) / 2.0, (size - gh) / 2.0, gw, gh), colour);
    return img;
}

// Four corner arrows, pointing out (the larger map) or in (back to the small one).
void CornersGlyph(QPainter& p, const QRectF& g, const QColor& c, bool out) {
    p.setPen(GlyphPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    const double a = g.width() * 0.36;
    const QPointF corners[4] = {g.topLeft(), g.topRight(), g.bottomRight(), g.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        const QPointF k = corners[i];
        const double sx = (i == 1 || i == 2) ? -1 : 1;
        const double sy = (i >= 2) ? -1 : 1;
        // The arrow's tip at the corner (out) or a short way inside it (in).
        const QPointF tip = out ? k : k + QPointF(sx * a, sy * a);
        const QPointF tail = out ? k + QPointF(sx * a, sy * a) : k;
        const double dx = out ? sx : -sx, dy = out ? sy : -sy;
        QPainterPath path;
        path.moveTo(tip + QPointF(dx * a * 0.75, 0));
        path.lineTo(tip);
        path.lineTo(tip + QPointF(0, dy * a * 0.75));
        p.drawPath(path);
        p.drawLine(tip, tail);
    }
}

// A letter in the shared font, the provider's initial.
void LetterGlyph(QPainter& p, const QRectF& g, const QColor& c, const QString& letter) {
    p.setPen(c);
    p.setFont(ArtFont(g.height() * 1.25, true));
    p.drawText(g.adjusted(-2, -2, 2, 2), Qt::AlignCenter, letter);
}

// A satellite: body, two panels and a dish arc.
void SatelliteGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.save();
    p.translate(g.center());
    p.rotate(-45);
    const double u = g.width() / 14.0;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(-2 * u, -2 * u, 4 * u, 4 * u), 0.8, 0.8);
    p.setPen(GlyphPen(c, 1.0));
    QColor panel = c;
    panel.setAlpha(110);
    p.setBrush(panel);
    p.drawRect(QRectF(-7 * u, -1.6 * u, 4 * u, 3.2 * u));
    p.drawRect(QRectF(3 * u, -1.6 * u, 4 * u, 3.2 * u));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-2.5 * u, 2.2 * u, 5 * u, 4 * u), 200 * 16, 140 * 16);
    p.restore();
}

// Cross hairs around the vehicle: the map follows it.
void FollowGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const QPointF m = g.center();
    const double r = g.width() / 2.0 - 2.5;
    p.setPen(GlyphPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(m, r, r);
    const double e = g.width() / 2.0;
    p.drawLine(QPointF(m.x(), m.y() - e), QPointF(m.x(), m.y() - r + 1.5));
    p.drawLine(QPointF(m.x(), m.y() + r - 1.5), QPointF(m.x(), m.y() + e));
    p.drawLine(QPointF(m.x() - e, m.y()), QPointF(m.x() - r + 1.5, m.y()));
    p.drawLine(QPointF(m.x() + r - 1.5, m.y()), QPointF(m.x() + e, m.y()));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(m, 2.0, 2.0);
}

}  // namespace

// Numbered as the page's resources: 202 large map, 203 Daum, 204 Google, 205 road map,
// 206 satellite, 207 stop following (shown while following), 208 follow, 209 small map,
// 210 zoom in, 211 zoom out.
std::map<int, QImage> DrawMapButtons() {
    std::map<int, QImage> out;
    out[202] = MapButton(24, false, 14, 14, [](QPainter& p, const QRectF& g, const QColor& c) {
        CornersGlyph(p, g, c, true);
    });
    out[209] = MapButton(24, false, 14, 14, [](QPainter& p, const QRectF& g, const QColor& c) {
        CornersGlyph(p, g, c, false);
    });
    out[203] = MapButton(24, false, 12, 12, [](QPainter& p, const QRectF& g, const QColor& c) {
        LetterGlyph(p, g, c, QStringLiteral("D"));
    });
    out[204] = MapButton(24, false, 12, 12, [](QPainter& p, const QRectF& g, const QColor& c) {
        LetterGlyph(p, g, c, QStringLiteral("G"));
    });
    out[205] = MapButton(24, false, 15, 13, MapGlyph);
    out[206] = MapButton(24, false, 16, 16, SatelliteGlyph);
    out[207] = MapButton(24, true, 16, 16, FollowGlyph, kOrange);
    out[208] = MapButton(24, false, 16, 16, FollowGlyph);
    out[210] = MapButton(18, false, 8, 8, [](QPainter& p, const QRectF& g, const QColor& c) {
        PlusMinusGlyph(p, g, c, true);
    });
    out[211] = MapButton(18, false, 8, 8, [](QPainter& p, const QRectF& g, const QColor& c) {
        PlusMinusGlyph(p, g, c, false);
    });
    return out;
}

}  // namespace nv::art
