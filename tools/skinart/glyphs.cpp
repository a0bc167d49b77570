// Glyphs, drawn in a box of the glyph's size.

#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <initializer_list>

#include "art.h"

namespace nv::art {

// Paints small pictograms through the caller's QPainter, one function per shape, into the box g in
// colour c. Coordinates mix fractions of g with fixed offsets such as 2 or 4.5, so a shape doesn't
// scale evenly and its offsets suit boxes of roughly 7 to 17 units. A function sets the pen and
// brush it needs, paints back to front so later parts cover earlier ones, and leaves that pen and
// brush on the painter. Solid transport shapes are built as polygons by Triangle and filled by
// FillPolys, whose painter state some callers go on using. Flags such as forward, muted or open
// choose between variants of one shape.
void FolderGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    QPainterPath back;
    back.moveTo(g.left(), g.top() + 2);
    back.lineTo(g.left() + g.width() * 0.38, g.top() + 2);
    back.lineTo(g.left() + g.width() * 0.48, g.top() + 4);
    back.lineTo(g.right(), g.top() + 4);
    back.lineTo(g.right(), g.bottom());
    back.lineTo(g.left(), g.bottom());
    back.closeSubpath();
    p.setPen(GlyphPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(back);
    // The front flap is drawn over the outline with the same pen. Its top edge leans 2.5 in on the
    // left and 1.5 past g on the right, which makes the folder look open.
    QPainterPath front;
    front.moveTo(g.left(), g.bottom());
    front.lineTo(g.left() + 2.5, g.top() + 6.5);
    front.lineTo(g.right() + 1.5, g.top() + 6.5);
    front.lineTo(g.right(), g.bottom());
    front.closeSubpath();
    QColor fill = c;
    // setAlpha replaces the alpha c came with instead of scaling it, so the tint is equally strong
    // whatever colour is passed.
    fill.setAlpha(110);
    p.setBrush(fill);
    p.drawPath(front);
}

// A sheet folded in three: the top and bottom edges zigzag by 2 in step, so the outer edges and
// both creases have the same height. In a 17x13 box the top runs 2, 0, 2, 0 and the bottom 13, 11,
// 13, 11 from left to right, and each upright is 11 tall.
void MapGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const double w = g.width() / 3.0;
    QPolygonF fold;
    fold << QPointF(g.left(), g.top() + 2) << QPointF(g.left() + w, g.top())
         << QPointF(g.left() + 2 * w, g.top() + 2) << QPointF(g.right(), g.top())
         << QPointF(g.right(), g.bottom() - 2) << QPointF(g.left() + 2 * w, g.bottom())
         << QPointF(g.left() + w, g.bottom() - 2) << QPointF(g.left(), g.bottom());
    p.setPen(GlyphPen(c, 1.3));
    QColor fill = c;
    fill.setAlpha(45);
    p.setBrush(fill);
    p.drawPolygon(fold);
    // The creases must end on the zigzag's own corners. Change the fold's offsets and these two
    // lines have to change with them.
    p.drawLine(QPointF(g.left() + w, g.top()), QPointF(g.left() + w, g.bottom() - 2));
    p.drawLine(QPointF(g.left() + 2 * w, g.top() + 2), QPointF(g.left() + 2 * w, g.bottom()));
}

void CameraGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The top 3 units are left free for the viewfinder bump, which stands on body.top().
    QRectF body(g.left(), g.top() + 3, g.width(), g.height() - 3);
    QPainterPath path;
    path.addRoundedRect(body, 2, 2);
    QPainterPath bump;
    bump.moveTo(g.left() + g.width() * 0.30, body.top());
    bump.lineTo(g.left() + g.width() * 0.38, g.top());
    bump.lineTo(g.left() + g.width() * 0.62, g.top());
    bump.lineTo(g.left() + g.width() * 0.70, body.top());
    bump.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Uniting the two paths first fills them as one shape, so a translucent c doesn't show a
    // darker seam where they meet.
    p.drawPath(path.united(bump));
    // Lens: a ring cut into the body.
    const QPointF centre(g.center().x(), body.center().y() + 0.5);
    // For a 17x13 box the body is 10 high, so r is 3.6: a dark disc of 4.8, a disc of c at 3.6,
    // then a dark pupil of 1.62.
    const double r = body.height() * 0.36;
    // Source mode replaces the pixels below instead of blending, so the discs keep their exact
    // colour even when c is translucent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(centre, r + 1.2, r + 1.2);
    p.setBrush(c);
    p.drawEllipse(centre, r, r);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(centre, r * 0.45, r * 0.45);
    // The painter belongs to the caller, so the mode goes back to SourceOver; otherwise later
    // drawing would overwrite instead of blend.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Paper going in, the body and paper coming out, stacked by fractions of the height. For a height
// of 14 the input sheet ends at 4.2 where the body starts, the body ends at 10.5, and the output
// sheet runs from 8.12 to 14.
void PrinterGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    QRectF paperIn(g.left() + g.width() * 0.25, g.top(), g.width() * 0.5, g.height() * 0.3);
    p.drawRect(paperIn);
    QRectF body(g.left(), g.top() + g.height() * 0.3, g.width(), g.height() * 0.45);
    QColor fill = c;
    fill.setAlpha(90);
    p.setBrush(fill);
    p.drawRoundedRect(body, 1.5, 1.5);
    // An opaque fill hides the part of the body behind the output sheet; it must be painted after
    // the body.
    p.setBrush(QColor(40, 40, 44));
    QRectF paperOut(g.left() + g.width() * 0.22, g.top() + g.height() * 0.58, g.width() * 0.56,
                    g.height() * 0.42);
    p.drawRect(paperOut);
    p.drawLine(QPointF(paperOut.left() + 2, paperOut.top() + 3),
               QPointF(paperOut.right() - 2, paperOut.top() + 3));
}

void GearGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const QPointF centre = g.center();
    // The smaller side sets the radius, so the gear stays round in a box that isn't square.
    const double outer = std::min(g.width(), g.height()) / 2.0;
    QPainterPath gear;
    const int teeth = 8;
    // Four points make a tooth: phases 1 and 2 lie on the outer radius, 3 and 0 on the root at 72
    // % of it. With 8 teeth that is 32 points, 11.25 degrees apart; in a 14x14 box the radii are 7
    // and 5.04.
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = (i / double(teeth * 4)) * 2 * M_PI;
        const int phase = i % 4;
        const double r = (phase == 1 || phase == 2) ? outer : outer * 0.72;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0) {
            gear.moveTo(pt);
        } else {
            gear.lineTo(pt);
        }
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, outer * 0.3, outer * 0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The hole is taken out of the path, not painted over, so whatever lies under the gear shows
    // through it.
    p.drawPath(gear.subtracted(hole));
}

// Four separate corner brackets with arms of 4.5 around a tinted screen. In a 16x13 box the
// brackets' frame is 15x12, leaving gaps of 6 across and 3 down; a frame under 9 on a side would
// make the arms meet.
void FullScreenGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    const double a = 4.5;
    const QRectF r = g.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawPolyline(QPolygonF() << QPointF(r.left(), r.top() + a) << r.topLeft()
                               << QPointF(r.left() + a, r.top()));
    p.drawPolyline(QPolygonF() << QPointF(r.right() - a, r.top()) << r.topRight()
                               << QPointF(r.right(), r.top() + a));
    p.drawPolyline(QPolygonF() << QPointF(r.right(), r.bottom() - a) << r.bottomRight()
                               << QPointF(r.right() - a, r.bottom()));
    p.drawPolyline(QPolygonF() << QPointF(r.left() + a, r.bottom()) << r.bottomLeft()
                               << QPointF(r.left(), r.bottom() - a));
    QColor fill = c;
    fill.setAlpha(70);
    // fillRect ignores the current pen, so the inner screen gets no outline.
    p.fillRect(r.adjusted(3, 3, -3, -3), fill);
}

// Works in a centred square of side d, so the ring stays a circle. The 0.7 inset is half of the
// 1.4 given to GlyphPen. For d = 15 the dot sits at 4.2 from the top and the stem runs from 6.3 to
// 11.7.
void InfoGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const double d = std::min(g.width(), g.height());
    const QRectF circle(g.center().x() - d / 2, g.center().y() - d / 2, d, d);
    p.setPen(GlyphPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(0.7, 0.7, -0.7, -0.7));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(circle.center().x(), circle.top() + d * 0.28), 1.2, 1.2);
    p.drawRoundedRect(QRectF(circle.center().x() - 1.0, circle.top() + d * 0.42, 2.0, d * 0.36),
                      0.8, 0.8);
}

// A bar 2 high lying on the bottom edge of g; the rest of the box's height only places it.
void MinimiseGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(g.left(), g.bottom() - 2, g.width(), 2));
}

void CloseGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.7));
    p.drawLine(g.topLeft(), g.bottomRight());
    p.drawLine(g.topRight(), g.bottomLeft());
}

namespace {

// The flat side takes the full height of g and the tip lies at mid-height on the opposite side.
// The polygon is left open, since drawPolygon joins its last point to the first.
QPolygonF Triangle(const QRectF& g, bool right) {
    QPolygonF t;
    if (right) {
        t << g.topLeft() << QPointF(g.right(), g.center().y()) << g.bottomLeft();
    } else {
        t << g.topRight() << QPointF(g.left(), g.center().y()) << g.bottomRight();
    }
    return t;
}

// Leaves the painter with no pen and brush c. SeekGlyph relies on this to draw its bar without
// setting them again.
void FillPolys(QPainter& p, const QColor& c, std::initializer_list<QPolygonF> polys) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPolygonF& poly : polys) p.drawPolygon(poly);
}

}  // namespace

void PlayGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The box is narrowed by 1.5 on the left and 1 on the right, so an 8 wide box gives a triangle
    // 5.5 wide, set slightly right of the middle.
    FillPolys(p, c, {Triangle(g.adjusted(1.5, 0, -1.0, 0), true)});
}

void PauseGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two bars of 3 with a gap of 2 always span 8 around the centre; the width of g has no effect
    // on them, its height does.
    const double bar = 3.0;
    p.drawRect(QRectF(g.center().x() - 1 - bar, g.top(), bar, g.height()));
    p.drawRect(QRectF(g.center().x() + 1, g.top(), bar, g.height()));
}

// Two triangles; with a bar at the end when `bar`.
void SeekGlyph(QPainter& p, const QRectF& g, const QColor& c, bool forward, bool bar) {
    const double barW = bar ? 2.0 : 0.0;
    // The extra 0.5 lets one triangle's tip run into the next one's base, so no gap shows. With a
    // bar in a 10 wide box, triW is 4.5: forward gives triangles at 0 to 4.5 and 4 to 8.5, and the
    // bar at 8 to 10.
    const double triW = (g.width() - barW) / 2.0 + 0.5;
    QRectF t1, t2, b;
    if (forward) {
        t1 = QRectF(g.left(), g.top(), triW, g.height());
        t2 = QRectF(g.left() + triW - 0.5, g.top(), triW, g.height());
        b = QRectF(g.right() - barW, g.top(), barW, g.height());
    } else {
        b = QRectF(g.left(), g.top(), barW, g.height());
        t1 = QRectF(g.left() + barW, g.top(), triW, g.height());
        t2 = QRectF(g.left() + barW + triW - 0.5, g.top(), triW, g.height());
    }
    FillPolys(p, c, {Triangle(t1, forward), Triangle(t2, forward)});
    // Uses the pen and brush FillPolys left behind, so it has to follow that call.
    if (bar) p.drawRect(b);
}

// A bookmark ribbon beside a triangle pointing the way it jumps.
void BookmarkJumpGlyph(QPainter& p, const QRectF& g, const QColor& c, bool forward) {
    // The three fixed widths add up to 11, the box width this shape is meant for; a wider box
    // leaves space at the right.
    const double ribbonW = 5.0;
    const double triW = 4.5;
    const double gap = 1.5;
    QRectF ribbon, tri;
    if (forward) {
        ribbon = QRectF(g.left(), g.top(), ribbonW, g.height());
        tri = QRectF(ribbon.right() + gap, g.top() + 1, triW, g.height() - 2);
    } else {
        tri = QRectF(g.left(), g.top() + 1, triW, g.height() - 2);
        ribbon = QRectF(tri.right() + gap, g.top(), ribbonW, g.height());
    }
    QPolygonF r;
    // The fourth point, 2.5 above the bottom at mid-width, cuts the ribbon's swallowtail, so the
    // order of the points matters.
    r << ribbon.topLeft() << ribbon.topRight() << ribbon.bottomRight()
      << QPointF(ribbon.center().x(), ribbon.bottom() - 2.5) << ribbon.bottomLeft();
    FillPolys(p, c, {r, Triangle(tri, forward)});
}

void SpeakerGlyph(QPainter& p, const QRectF& g, const QColor& c, bool muted) {
    QPolygonF s;
    const double h = g.height();
    // The outline runs along the top of the magnet, out to the cone's edge and back below. The
    // fractions 0.32 and 0.68 mirror each other about mid-height; for a height of 9 they are 2.88
    // and 6.12.
    s << QPointF(g.left(), g.top() + h * 0.32) << QPointF(g.left() + 2.5, g.top() + h * 0.32)
      << QPointF(g.left() + 6, g.top()) << QPointF(g.left() + 6, g.bottom())
      << QPointF(g.left() + 2.5, g.top() + h * 0.68) << QPointF(g.left(), g.top() + h * 0.68);
    FillPolys(p, c, {s});
    if (muted) {
        // The cross takes kOrange instead of c, so it looks the same in any state colour. Its
        // height is derived from its width to keep the strokes at 45 degrees: in a 12x9 box, x
        // runs 8 to 11.5 and y 2.75 to 6.25. The return leaves out the sound waves.
        p.setPen(GlyphPen(kOrange, 1.4));
        const double x0 = g.left() + 8, x1 = g.right() - 0.5;
        const double y0 = g.center().y() - (x1 - x0) / 2, y1 = g.center().y() + (x1 - x0) / 2;
        p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        p.drawLine(QPointF(x0, y1), QPointF(x1, y0));
        return;
    }
    p.setPen(GlyphPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    const QPointF centre(g.left() + 5.5, g.center().y());
    for (double r : {3.5, 6.0}) {
        // drawArc counts in sixteenths of a degree from three o'clock, so this is a quarter circle
        // facing right. The waves reach 9 and 11.5 from the left edge.
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

void MemoGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    QRectF sheet(g.left(), g.top(), g.width() * 0.72, g.height());
    p.setPen(GlyphPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5));
    for (int i = 0; i < 3; ++i) {
        // Rows are a fixed 3 apart, at 3.5, 6.5 and 9.5, so the sheet needs a height of more than
        // 9.5 to hold them.
        const double y = sheet.top() + 3.5 + i * 3;
        p.drawLine(QPointF(sheet.left() + 2.5, y), QPointF(sheet.right() - 2.5, y));
    }
    // Pencil across the corner.
    p.save();
    // From here until restore() the origin is the pencil's blunt end. Turning by 35 degrees makes
    // the local downward axis point down and to the left, across the sheet.
    p.translate(g.right() - 2.5, g.top() + 2);
    p.rotate(35);
    p.setPen(Qt::NoPen);
    // A wider shape in the window colour goes first: 5.2 against the pencil's 3.2 leaves a margin
    // of 1 on either side, separating the pencil from the ruled lines.
    p.setBrush(kWindowBase);
    p.drawRect(QRectF(-2.6, -0.5, 5.2, g.height() * 0.82));
    p.setBrush(c);
    p.drawRect(QRectF(-1.6, 0, 3.2, g.height() * 0.6));
    QPolygonF tip;
    tip << QPointF(-1.6, g.height() * 0.6) << QPointF(1.6, g.height() * 0.6)
        << QPointF(0, g.height() * 0.78);
    p.drawPolygon(tip);
    p.restore();
}

void SortGlyph(QPainter& p, const QRectF& g, const QColor& c, bool down) {
    // Lines of growing or shrinking length beside an arrow.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double lx = g.left();
    for (int i = 0; i < 4; ++i) {
        // Lengths run 8, 6, 4, 2 for down and 2, 4, 6, 8 for up, so the short lines sit beside the
        // arrow's wide head and the long ones beside its thin shaft.
        const double len = down ? 8.0 - i * 2.0 : 2.0 + i * 2.0;
        p.drawRect(QRectF(lx, g.top() + 0.5 + i * 3.2, len, 1.6));
    }
    const double ax = g.right() - 2.5;
    // The shaft stops 3 short of the pointed end while the head is 3.5 tall, so they overlap by
    // 0.5 and show no seam.
    p.drawRect(QRectF(ax - 0.8, g.top() + (down ? 0 : 3), 1.6, g.height() - 3));
    QPolygonF head;
    if (down) {
        head << QPointF(ax - 3.2, g.bottom() - 3.5) << QPointF(ax + 3.2, g.bottom() - 3.5)
             << QPointF(ax, g.bottom());
    } else {
        head << QPointF(ax - 3.2, g.top() + 3.5) << QPointF(ax + 3.2, g.top() + 3.5)
             << QPointF(ax, g.top());
    }
    p.drawPolygon(head);
}

// With trips false this is a plain list, four rows of a bullet and a line at the same 3.2 spacing
// as SortGlyph.
void TripsGlyph(QPainter& p, const QRectF& g, const QColor& c, bool trips) {
    if (!trips) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(g.left(), g.top() + 0.5 + i * 3.2, 1.8, 1.6));
            p.drawRect(QRectF(g.left() + 3.2, g.top() + 0.5 + i * 3.2, g.width() - 3.2, 1.6));
        }
        return;
    }
    // A winding road from a hollow start to a filled end.
    QPainterPath road;
    road.moveTo(g.left() + 2, g.bottom() - 2);
    road.cubicTo(g.left() + 2, g.center().y() - 1, g.right() - 2, g.center().y() + 1, g.right() - 2,
                 g.top() + 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(road);
    p.setPen(QPen(c, 1.2));
    // The start is filled with the panel colour to hide the road's end inside it, so it looks
    // hollow on a kFilterPanel background. Both ends must be drawn after the road.
    p.setBrush(kFilterPanel);
    p.drawEllipse(QPointF(g.left() + 2, g.bottom() - 2), 2.0, 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(g.right() - 2, g.top() + 2), 2.2, 2.2);
}

void PlusMinusGlyph(QPainter& p, const QRectF& g, const QColor& c, bool plus) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(g.left(), g.center().y() - 1, g.width(), 2));
    if (plus) p.drawRect(QRectF(g.center().x() - 1, g.top(), 2, g.height()));
}

void LockGlyph(QPainter& p, const QRectF& g, const QColor& c, bool open) {
    QRectF body(g.left(), g.top() + g.height() * 0.45, g.width(), g.height() * 0.55);
    p.setPen(GlyphPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    const double sw = g.width() * 0.62;
    QRectF shackle(g.center().x() - sw / 2, g.top() + 0.8, sw, g.height() * 0.8);
    // Opening moves the shackle right by 38 % of the width and up by 0.5. In an 11 wide box that
    // is 4.18, which puts the right leg at about 13.1, outside the body.
    if (open) shackle.translate(g.width() * 0.38, -0.5);
    QPainterPath arc;
    // When open, the left leg ends 1.5 above the body, which shows it released; when closed, both
    // legs end on the body's top edge.
    arc.moveTo(shackle.left(), body.top() + (open ? -1.5 : 0));
    arc.lineTo(shackle.left(), shackle.top() + sw / 2);
    // Positive angles run counterclockwise in Qt, so a sweep of -180 from 180 goes over the top
    // from the left leg to the right one.
    arc.arcTo(QRectF(shackle.left(), shackle.top(), sw, sw), 180, -180);
    arc.lineTo(shackle.right(), body.top());
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(body, 1.2, 1.2);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - 0.5), 1.1, 1.1);
}

void ZoomGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The lens is sized by height alone, leaving 3 for the handle. In an 11x11 box it is 8 across,
    // and the handle starts at 6.5, about where the ring crosses the diagonal.
    const double d = g.height() - 3;
    QRectF lens(g.left(), g.top(), d, d);
    p.setPen(GlyphPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(lens.adjusted(0.6, 0.6, -0.6, -0.6));
    p.setPen(GlyphPen(c, 2.0));
    p.drawLine(QPointF(lens.right() - 1.5, lens.bottom() - 1.5), g.bottomRight());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(lens.center().x() - 2, lens.center().y() - 0.6, 4, 1.2));
    p.drawRect(QRectF(lens.center().x() - 0.6, lens.center().y() - 2, 1.2, 4));
}

// A window frame with a filled title strip; the strip uses the same 0.7 inset as the frame so
// their edges line up.
void ExpandGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(g.adjusted(0.7, 0.7, -0.7, -0.7), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(g.left() + 0.7, g.top() + 0.7, g.width() - 1.4, 2.2));
}

void ClipPointGlyph(QPainter& p, const QRectF& g, const QColor& c, bool out) {
    p.setPen(GlyphPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    const double bx = out ? g.right() - 0.5 : g.left() + 0.5;
    // The bracket's feet point into the box: to the right from x = 0.5 for in, to the left from
    // right - 0.5 for out.
    const double foot = out ? -3 : 3;
    QPolygonF bracket;
    bracket << QPointF(bx + foot, g.top()) << QPointF(bx, g.top()) << QPointF(bx, g.bottom())
            << QPointF(bx + foot, g.bottom());
    p.drawPolyline(bracket);
    // The triangle points into the clip.
    const double tx0 = out ? g.right() - 4.5 : g.left() + 4.5;
    // In a 10 wide box the wedge runs from 4.5 to its tip at 10 for in, and from 5.5 to 0 for out.
    const double tx1 = out ? g.left() : g.right();
    QPolygonF wedge;
    wedge << QPointF(tx0, g.top() + 1.5) << QPointF(tx1, g.center().y())
          << QPointF(tx0, g.bottom() - 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(wedge);
}

void ExportGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The frame, with its sprocket holes, in the lower left.
    const QRectF film(g.left(), g.top() + g.height() * 0.3, g.width() * 0.68, g.height() * 0.7);
    p.setPen(GlyphPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(film.adjusted(0.5, 0.5, -0.5, -0.5), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < 3; ++i) {
        // Dividing by 2.5 instead of 2 allows for the holes' own width. With a film 10.2 wide they
        // start at 1.8, 4.44 and 7.08, leaving 1.92 at the right against 1.8 at the left.
        const double x = film.left() + 1.8 + i * (film.width() - 3.6) / 2.5;
        p.drawRect(QRectF(x, film.top() + 1.6, 1.2, 1.2));
        p.drawRect(QRectF(x, film.bottom() - 2.8, 1.2, 1.2));
    }
    // The arrow, out at the top right.
    const QPointF from(film.center().x() + 1, film.center().y() - 1);
    const QPointF to(g.right() - 0.5, g.top() + 0.5);
    p.setPen(GlyphPen(c, 1.5));
    p.drawLine(from, to);
    QPolygonF head;
    // The arrow's tip is the right-angled corner of this triangle, with legs of 4.2 along the top
    // and down the right side, so it points diagonally out of the film.
    head << to << QPointF(to.x() - 4.2, to.y()) << QPointF(to.x(), to.y() + 4.2);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

void EvidenceGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const double cx = g.center().x();
    QPainterPath shield;
    shield.moveTo(cx, g.top());
    shield.lineTo(g.right(), g.top() + g.height() * 0.18);
    // The two curves mirror each other about cx, the second with its control points in reverse
    // order. Change one and the other must follow, or the shield turns lopsided.
    shield.cubicTo(g.right(), g.top() + g.height() * 0.65, cx + g.width() * 0.25, g.bottom() - 1.5,
                   cx, g.bottom());
    shield.cubicTo(cx - g.width() * 0.25, g.bottom() - 1.5, g.left(), g.top() + g.height() * 0.65,
                   g.left(), g.top() + g.height() * 0.18);
    shield.closeSubpath();
    p.setPen(GlyphPen(c, 1.3));
    QColor fill = c;
    fill.setAlpha(45);
    p.setBrush(fill);
    p.drawPath(shield);
    p.setPen(GlyphPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // A tick drawn as an open stroke. In a 13x15 box it goes from (3.64, 7.5) down to (5.98, 10.2)
    // and up to (9.75, 4.5).
    p.drawPolyline(
        QPolygonF() << QPointF(cx - g.width() * 0.22, g.center().y())
                    << QPointF(cx - g.width() * 0.04, g.center().y() + g.height() * 0.18)
                    << QPointF(cx + g.width() * 0.25, g.center().y() - g.height() * 0.2));
}

}  // namespace nv::art
