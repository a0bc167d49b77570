// nuvoviewer-skinart: draws every skin picture of the viewer from code and writes one PNG per
// picture number, plus the resource list that compiles them in, and the map page's buttons.
//
//   nuvoviewer-skinart OUT_DIR
//
// The look: a dark media player, greys with orange (236,88,0) and amber (254,198,3)
// highlights, crisp one-pixel edges. Shaped pictures are on magenta with a mask picture whose
// white pixels are outside.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "base/layout_table.h"
#include "skin/skin_pictures.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Palette. Panel colours match the backgrounds the controls draw on, so rectangular faces blend.

const QColor kOrange(236, 88, 0);
// Besides the word mark and the hover glyph colour this is the accent of selected option buttons
// and of the title glyphs in the memo and configuration windows.
const QColor kAmber(254, 198, 3);
// The key colour for pixels outside a shaped picture. Edges must not be blended into it, or tinted
// pixels would remain around the shape, so the strips and pins set it pixel by pixel after
// drawing.
const QColor kMagenta(255, 0, 255);
// Also the colour of the halo that MemoGlyph clears around its pencil.
const QColor kWindowBase(22, 22, 22);
const QColor kTopBarTop(48, 48, 50);
const QColor kTopBarBottom(30, 30, 32);
const QColor kTopBarFace(26, 26, 28);      // under the top buttons
const QColor kSeekPanel(30, 30, 30);       // seek row: speed buttons and seek bar
const QColor kTransportPanel(34, 34, 34);  // transport row: buttons and sliders
const QColor kFilterPanel(30, 30, 30);     // right column header: kind filters and order
const QColor kMemoCaption(47, 47, 47);     // the memo caption's own colour
const QColor kGaugePanel(25, 25, 25);      // gauge and trip texts
const QColor kCaptionBlock(70, 70, 70);    // "G value" / "Speed" captions
const QColor kLabelPlate(51, 51, 51);      // position and file name
const QColor kDialogBody(25, 25, 25);      // message box, about
const QColor kWindowBody(25, 25, 25);      // memo, configuration, maps, second camera
// The Normal glyph colour, and the default for the map page buttons.
const QColor kGlyph(196, 196, 196);
const QColor kGlyphDisabled(78, 78, 78);
// The three kind colours tint the list icon strips; the first two also fill the ticked boxes of
// the kind filters.
const QColor kNormalKind(52, 140, 235);
const QColor kEventKind(230, 60, 50);
const QColor kUserKind(254, 198, 3);

// The order here does not give the order of the pictures; StateOf maps a picture's offset to a
// state. OptionFace uses Disabled for the selected button.
enum class State { Disabled, Normal, Pressed, Hover };

// The size is cut to whole pixels, so 15.9 would give 15, and it must be at least 1 because QFont
// refuses a pixel size of zero or less. Full hinting keeps small text on the pixel grid.
QFont ArtFont(double pixelSize, bool bold = false) {
    QFont f("Liberation Sans");
    f.setPixelSize(int(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// The base of the opaque pictures. RGB32 has no usable alpha, so shapes need magenta and a mask,
// and the fill matters because a fresh QImage holds undefined pixels.
QImage NewImage(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Normal falls under default, so a new state would get the plain grey until it has its own case.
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

// A crisp one-pixel rectangle outline on pixel centres.
void PixelRect(QPainter& p, const QRect& r, const QColor& c) {
    // The painter belongs to the caller, often with antialiasing on and a brush set; save and
    // restore keep this helper from changing either for the drawing that follows.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    // QPainter's one-pixel outline of a w x h rectangle covers w + 1 by h + 1 pixels. Taking one
    // off each dimension keeps the outline inside r: a 6 x 12 rectangle is drawn as 5 x 11 and
    // covers exactly 6 x 12 pixels.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

// A crisp one-pixel line, whatever the painter's antialiasing.
void PixelLine(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c) {
    // Both end points are painted, so HLine from 0 to 1023 covers 1024 pixels. Callers pass
    // QRect's right() and bottom() unchanged, as these already name the last column and row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(c);
    p.drawLine(x0, y0, x1, y1);
    p.restore();
}

void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
    PixelLine(p, x0, y, x1, y, c);
}

void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
    PixelLine(p, x, y0, x, y1, c);
}

void VerticalGradient(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
    // QRect's bottom is the last row and not one past it, so the end colour is reached inside the
    // rectangle. For a height of 36 from row 0 the stops lie at rows 0 and 35.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// A recessed well: darker inside, shadow on top / left, light on bottom / right.
void Well(QPainter& p, const QRect& r, const QColor& inside) {
    // The order decides the shared corners: the bottom line overwrites the left one at the lower
    // left, and the right line overwrites the top one at the upper right, so light and shadow meet
    // where the edges change sides.
    p.fillRect(r, inside);
    HLine(p, r.left(), r.right(), r.top(), QColor(10, 10, 10));
    VLine(p, r.left(), r.top(), r.bottom(), QColor(12, 12, 12));
    HLine(p, r.left(), r.right(), r.bottom(), QColor(62, 62, 62));
    VLine(p, r.right(), r.top(), r.bottom(), QColor(54, 54, 54));
}

// ---------------------------------------------------------------------------------------------
// Button faces.

// A rounded face over the colour it sits on. The face fills the whole rectangle so it can be
// copied as it is.
void Face(QPainter& p, const QRect& r, State s, const QColor& under, double radius = 3.0) {
    // The colour of the panel goes down first, since the rounded rectangle leaves the four corners
    // uncovered. The caller's under must match the background at the button's place, or the
    // corners show as small squares.
    p.fillRect(r, under);
    QColor top, bottom, edge;
    // Pressed turns the gradient round, dark at the top and lighter below, which makes the face
    // look sunken; the other states are lighter at the top. The state also picks the edge colour.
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
    // Half a pixel inwards puts the one-pixel pen on pixel centres. On whole coordinates the
    // antialiased edge would spread over two pixels and its outer half would fall off the picture.
    QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(rf.topLeft(), rf.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(edge, 1));
    p.drawRoundedRect(rf, radius, radius);
    // Pressed and disabled faces get no highlight, so they look flat or sunken beside the raised
    // ones.
    if (s == State::Normal || s == State::Hover) {
        // Light catching the upper edge.
        p.setPen(QPen(QColor(255, 255, 255, s == State::Hover ? 40 : 28), 1));
        // The line starts and ends one corner radius inside the face, where the upper edge is
        // straight; a longer line would stick out over the rounded corners.
        p.drawLine(QPointF(rf.left() + radius, rf.top() + 1),
                   QPointF(rf.right() - radius, rf.top() + 1));
    }
    p.restore();
}

// The glyph area of a face: a centred box, pushed one pixel down while pressed.
QRectF GlyphBox(const QRect& r, State s, double w, double h) {
    // Centres a w x h box in the face. A 17 x 13 glyph on a 52 x 25 face starts at (17.5, 6), and
    // at (17.5, 7) while pressed. The box is a guide and not a clip, so a glyph may reach slightly
    // past it.
    QRectF g(r.left() + (r.width() - w) / 2.0, r.top() + (r.height() - h) / 2.0, w, h);
    if (s == State::Pressed) g.translate(0, 1);
    return g;
}

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Round caps and joins make strokes extend half the pen width beyond their end points, which is
// why several glyphs inset their outlines by about half a pixel or more.
QPen GlyphPen(const QColor& c, double w = 1.5) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---------------------------------------------------------------------------------------------
// Glyphs, drawn in a box of the glyph's size.

void FolderGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The back sheet is an outline with a tab: its top edge runs at top + 2 up to 38% of the
    // width, then slopes down to top + 4 at 48% and stays there to the right edge.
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
    QPainterPath front;
    front.moveTo(g.left(), g.bottom());
    // The front flap begins 6.5 pixels below the top whatever the box height, so a box must be
    // clearly taller than that. Its right corner leans 1.5 pixels out of the box to suggest an
    // open folder.
    front.lineTo(g.left() + 2.5, g.top() + 6.5);
    front.lineTo(g.right() + 1.5, g.top() + 6.5);
    front.lineTo(g.right(), g.bottom());
    front.closeSubpath();
    // A half-transparent copy of the stroke colour lets the back sheet's lines shine through the
    // flap, and makes the fill follow the state colour without a second palette entry.
    QColor fill = c;
    fill.setAlpha(110);
    p.setBrush(fill);
    p.drawPath(front);
}

void MapGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // Three panels of equal width form the folded sheet. Top and bottom edges zigzag by the same 2
    // pixels, so at each fold the sheet is height - 2 tall: at the left from top + 2 to bottom,
    // one panel further from top to bottom - 2.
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
    // These two inner lines repeat the polygon's corner points, so a change to the zigzag has to
    // be made in both places.
    p.drawLine(QPointF(g.left() + w, g.top()), QPointF(g.left() + w, g.bottom() - 2));
    p.drawLine(QPointF(g.left() + 2 * w, g.top() + 2), QPointF(g.left() + 2 * w, g.bottom()));
}

void CameraGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The upper 3 pixels are left free for the viewfinder bump, so the lens is sized and placed
    // from the body and not from the whole box.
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
    // Body and bump are merged into one path before filling, which leaves no antialiased seam
    // where they touch.
    p.drawPath(path.united(bump));
    // Lens: a ring cut into the body.
    const QPointF centre(g.center().x(), body.center().y() + 0.5);
    // With the usual 17 x 13 box the body is 10 high and r is 3.6: a dark disc of 4.8, a
    // glyph-coloured disc of 3.6 and a dark one of 1.62 are stacked to make the ring.
    const double r = body.height() * 0.36;
    // Nothing is really cut out: the discs are painted in the fixed (40, 40, 44), which is the
    // lower colour of a normal face and so only approximates the other states.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(centre, r + 1.2, r + 1.2);
    p.setBrush(c);
    p.drawEllipse(centre, r, r);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(centre, r * 0.45, r * 0.45);
    // The painter is the caller's and nothing saved it here, so the usual blending mode has to be
    // put back by hand.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PrinterGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    // The paper going in is an outline above the body: the middle half of the width and the upper
    // 30% of the height, ending where the body begins.
    QRectF paperIn(g.left() + g.width() * 0.25, g.top(), g.width() * 0.5, g.height() * 0.3);
    p.drawRect(paperIn);
    QRectF body(g.left(), g.top() + g.height() * 0.3, g.width(), g.height() * 0.45);
    QColor fill = c;
    fill.setAlpha(90);
    p.setBrush(fill);
    p.drawRoundedRect(body, 1.5, 1.5);
    // The sheet coming out has a solid fill, so it covers the lower part of the body behind it. It
    // has to be drawn after the body.
    p.setBrush(QColor(40, 40, 44));
    QRectF paperOut(g.left() + g.width() * 0.22, g.top() + g.height() * 0.58, g.width() * 0.56,
                    g.height() * 0.42);
    p.drawRect(paperOut);
    p.drawLine(QPointF(paperOut.left() + 2, paperOut.top() + 3),
               QPointF(paperOut.right() - 2, paperOut.top() + 3));
}

// Walks once round the centre with four points per tooth, 32 in all, 11.25 degrees apart. Phases 1
// and 2 lie on the outer radius, phases 3 and 0 at 72% of it, so a tooth has a flat top and
// sloping sides. With a 14 x 14 box the radii are 7 and 5.04.
void GearGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const QPointF centre = g.center();
    const double outer = std::min(g.width(), g.height()) / 2.0;
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = (i / double(teeth * 4)) * 2 * M_PI;
        const int phase = i % 4;
        const double r = (phase == 1 || phase == 2) ? outer : outer * 0.72;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        // The first point opens the path. A lineTo there would draw from the path's default start
        // at (0, 0).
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
    // The hole is subtracted from the path, so the real background shows through it and the glyph
    // works on the button face as well as on the configuration window's title.
    p.drawPath(gear.subtracted(hole));
}

void FullScreenGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // The bracket arms have a fixed length and do not scale; a box narrower or lower than about 10
    // pixels would make neighbouring brackets meet.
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
    // The pale inner rectangle stands for the screen and keeps 3 pixels away from the bracket
    // lines.
    p.fillRect(r.adjusted(3, 3, -3, -3), fill);
}

void InfoGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // A circle needs a square, so the smaller side counts and the square is centred in the box.
    // The dot sits at 28% of its height and the stem runs from 42% to 78%.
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

void MinimiseGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The bar lies on the bottom of the box and not in its middle, so the box height decides how
    // low it appears on the face.
    p.drawRect(QRectF(g.left(), g.bottom() - 2, g.width(), 2));
}

void CloseGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.7));
    // The strokes run corner to corner; a square box makes them cross at right angles.
    p.drawLine(g.topLeft(), g.bottomRight());
    p.drawLine(g.topRight(), g.bottomLeft());
}

// The base takes the full height of the box on one side and the tip touches the middle of the
// other. The flag picks the side of the tip: true points right, false points left.
QPolygonF Triangle(const QRectF& g, bool right) {
    QPolygonF t;
    if (right) {
        t << g.topLeft() << QPointF(g.right(), g.center().y()) << g.bottomLeft();
    } else {
        t << g.topRight() << QPointF(g.left(), g.center().y()) << g.bottomRight();
    }
    return t;
}

// Leaves the painter without a pen and with c as its brush. SeekGlyph relies on that when it draws
// its bar afterwards.
void FillPolys(QPainter& p, const QColor& c, std::initializer_list<QPolygonF> polys) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPolygonF& poly : polys) p.drawPolygon(poly);
}

void PlayGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The left inset is larger than the right one, which moves the triangle a little to the right;
    // its visual weight lies near the base, so an exactly centred one looks shifted.
    FillPolys(p, c, {Triangle(g.adjusted(1.5, 0, -1.0, 0), true)});
}

void PauseGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The two bars are 3 wide and stand 1 pixel either side of the centre, a group 8 wide. That
    // equals the width of the box DrawAll passes.
    const double bar = 3.0;
    p.drawRect(QRectF(g.center().x() - 1 - bar, g.top(), bar, g.height()));
    p.drawRect(QRectF(g.center().x() + 1, g.top(), bar, g.height()));
}

// Two triangles; with a bar at the end when `bar`.
void SeekGlyph(QPainter& p, const QRectF& g, const QColor& c, bool forward, bool bar) {
    const double barW = bar ? 2.0 : 0.0;
    // The half pixel makes the two triangles overlap, so no gap shows between them. In a box 10
    // wide with a bar, triW is 4.5: forward gives triangles at 0 to 4.5 and 4 to 8.5, and the bar
    // at 8 to 10.
    const double triW = (g.width() - barW) / 2.0 + 0.5;
    QRectF t1, t2, b;
    if (forward) {
        t1 = QRectF(g.left(), g.top(), triW, g.height());
        t2 = QRectF(g.left() + triW - 0.5, g.top(), triW, g.height());
        b = QRectF(g.right() - barW, g.top(), barW, g.height());
    } else {
        // The mirrored layout begins with the bar. With the same box the bar takes 0 to 2 and the
        // triangles 2 to 6.5 and 6 to 10.5, half a pixel past the box.
        b = QRectF(g.left(), g.top(), barW, g.height());
        t1 = QRectF(g.left() + barW, g.top(), triW, g.height());
        t2 = QRectF(g.left() + barW + triW - 0.5, g.top(), triW, g.height());
    }
    FillPolys(p, c, {Triangle(t1, forward), Triangle(t2, forward)});
    // Uses the brush and the missing pen left by FillPolys; drawing the bar before that call would
    // take whatever the caller had set.
    if (bar) p.drawRect(b);
}

// A bookmark ribbon beside a triangle pointing the way it jumps.
void BookmarkJumpGlyph(QPainter& p, const QRectF& g, const QColor& c, bool forward) {
    // Ribbon, gap and triangle add up to 11, the width of the box both bookmark buttons use. The
    // sizes are fixed, so another box width would leave the pair off centre.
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
    // The bottom edge is notched in the middle by 2.5 pixels, which gives the ribbon its swallow
    // tail.
    r << ribbon.topLeft() << ribbon.topRight() << ribbon.bottomRight()
      << QPointF(ribbon.center().x(), ribbon.bottom() - 2.5) << ribbon.bottomLeft();
    FillPolys(p, c, {r, Triangle(tri, forward)});
}

void SpeakerGlyph(QPainter& p, const QRectF& g, const QColor& c, bool muted) {
    QPolygonF s;
    const double h = g.height();
    // A small magnet box 2.5 wide opens into a cone that reaches the full height at 6 pixels from
    // the left. Horizontal measures are fixed while the vertical ones follow the box.
    s << QPointF(g.left(), g.top() + h * 0.32) << QPointF(g.left() + 2.5, g.top() + h * 0.32)
      << QPointF(g.left() + 6, g.top()) << QPointF(g.left() + 6, g.bottom())
      << QPointF(g.left() + 2.5, g.top() + h * 0.68) << QPointF(g.left(), g.top() + h * 0.68);
    FillPolys(p, c, {s});
    if (muted) {
        p.setPen(GlyphPen(kOrange, 1.4));
        // The cross takes the room right of the cone and is as high as it is wide, centred on the
        // box. At a width of 12 it runs from 8 to 11.5, so 3.5 each way.
        const double x0 = g.left() + 8, x1 = g.right() - 0.5;
        const double y0 = g.center().y() - (x1 - x0) / 2, y1 = g.center().y() + (x1 - x0) / 2;
        p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        p.drawLine(QPointF(x0, y1), QPointF(x1, y0));
        // The muted speaker has no sound waves; the cross stands in their place and is orange
        // whatever colour was passed.
        return;
    }
    p.setPen(GlyphPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    const QPointF centre(g.left() + 5.5, g.center().y());
    for (double r : {3.5, 6.0}) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the quarter circle facing right. The larger arc ends 11.5 pixels from the left,
        // just inside a box 12 wide.
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

void MemoGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    // The sheet takes 72% of the width and leaves the rest for the pencil, which overlaps its
    // upper right corner.
    QRectF sheet(g.left(), g.top(), g.width() * 0.72, g.height());
    p.setPen(GlyphPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5));
    for (int i = 0; i < 3; ++i) {
        // Three writing lines at fixed offsets of 3.5, 6.5 and 9.5 from the top, so the box should
        // be at least about 12 high.
        const double y = sheet.top() + 3.5 + i * 3;
        p.drawLine(QPointF(sheet.left() + 2.5, y), QPointF(sheet.right() - 2.5, y));
    }
    // Pencil across the corner.
    p.save();
    // The origin moves to the blunt end of the pencil and the axes turn 35 degrees clockwise; the
    // pencil is then drawn straight down. The restore at the end keeps this transform from
    // reaching later drawing.
    p.translate(g.right() - 2.5, g.top() + 2);
    p.rotate(35);
    p.setPen(Qt::NoPen);
    // First a wider bar in the window colour clears a margin of one pixel on both sides of the
    // shaft, so the pencil stands out from the sheet's lines.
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
    // The down variant has bars of 8, 6, 4 and 2 from the top, the other one 2, 4, 6 and 8. With a
    // pitch of 3.2 the last bar ends at 11.7, inside the 12 high box.
    p.setBrush(c);
    const double lx = g.left();
    for (int i = 0; i < 4; ++i) {
        const double len = down ? 8.0 - i * 2.0 : 2.0 + i * 2.0;
        p.drawRect(QRectF(lx, g.top() + 0.5 + i * 3.2, len, 1.6));
    }
    const double ax = g.right() - 2.5;
    // The shaft is 3 shorter than the box and is shifted by these 3 pixels for the up arrow, so at
    // the pointed end the head is seen alone and the tip stays sharp.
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

void PlusMinusGlyph(QPainter& p, const QRectF& g, const QColor& c, bool plus) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Both bars are 2 thick and centred on the box. In an 8 x 8 box the horizontal one fills rows
    // 3 and 4, so the edges are sharp if the box starts on a whole pixel.
    p.drawRect(QRectF(g.left(), g.center().y() - 1, g.width(), 2));
    if (plus) p.drawRect(QRectF(g.center().x() - 1, g.top(), 2, g.height()));
}

void LockGlyph(QPainter& p, const QRectF& g, const QColor& c, bool open) {
    // The body takes the lower 55% of the box. The shackle is as wide as 62% of it and is drawn
    // first, so the filled body hides the lower ends of the strokes.
    QRectF body(g.left(), g.top() + g.height() * 0.45, g.width(), g.height() * 0.55);
    p.setPen(GlyphPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    const double sw = g.width() * 0.62;
    QRectF shackle(g.center().x() - sw / 2, g.top() + 0.8, sw, g.height() * 0.8);
    // The open lock shows the shackle swung aside by 38% of the width, partly outside the box at
    // the right.
    if (open) shackle.translate(g.width() * 0.38, -0.5);
    QPainterPath arc;
    // The left leg of an open shackle ends 1.5 above the body, so it is visibly free; the right
    // one still reaches the body.
    arc.moveTo(shackle.left(), body.top() + (open ? -1.5 : 0));
    arc.lineTo(shackle.left(), shackle.top() + sw / 2);
    // Starts at nine o'clock and sweeps -180 degrees, which is clockwise over the top, and ends at
    // the right leg. A positive sweep would bend the arc downwards.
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
    // The lens is a square 3 smaller than the box height, set in the upper left corner. The rest
    // is left for the handle, which starts 1.5 inside the lens's lower right corner to meet the
    // ring.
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

void ExpandGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.setPen(GlyphPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(g.adjusted(0.7, 0.7, -0.7, -0.7), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The filled strip under the upper edge reads as a title bar and turns the rounded outline
    // into a window.
    p.drawRect(QRectF(g.left() + 0.7, g.top() + 0.7, g.width() - 1.4, 2.2));
}

// ---------------------------------------------------------------------------------------------
// Families.

QImage GlyphButton(int w, int h, State s, const QColor& under, double gw, double gh,
                   const Glyph& glyph, double radius = 3.0) {
    // The common path of the push buttons: face for the state, glyph box centred on it, glyph in
    // the state's colour. The glyph function thus decides the shape alone, and one function serves
    // the face in each state.
    QImage img = NewImage(w, h, under);
    QPainter p(&img);
    const QRect r(0, 0, w, h);
    Face(p, r, s, under, radius);
    // Face restores the painter's settings, so antialiasing has to be switched on again before the
    // glyph is drawn.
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
    // In the Normal state nothing but the panel colour lies behind the box. Since DrawAll takes
    // the states from the three-state order, the pill appears for pressed and hovered faces.
    if (s != State::Normal) {
        p.setPen(QPen(s == State::Pressed ? kOrange : QColor(80, 80, 84), 1));
        p.setBrush(s == State::Pressed ? QColor(22, 22, 24) : QColor(44, 44, 48));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    }
    // Fixed at the left so that ticked and unticked faces line up when one replaces the other. For
    // a height of 23 the box starts at y = 6 and is 11 x 11.
    const QRectF box(4.5, (h - 12) / 2.0 + 0.5, 11, 11);
    // The accent fills the box when ticked, with a darker rim made from it, so one function serves
    // the kind colours and the orange switch.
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
    // Fixed to the window body colour, so this face fits on windows with that body and would show
    // its corners elsewhere.
    const QColor under = kWindowBody;
    QImage img = NewImage(w, h, under);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Disabled is left out here because it stands for the selected option, which lies flat on the
    // window like a normal one and differs in its mark.
    if (s == State::Hover || s == State::Pressed) {
        p.setPen(QPen(s == State::Pressed ? kOrange : QColor(80, 80, 84), 1));
        p.setBrush(s == State::Pressed ? QColor(22, 22, 24) : QColor(44, 44, 48));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    }
    const QPointF c(10.5, h / 2.0);
    p.setPen(QPen(s == State::Disabled ? kAmber : QColor(130, 130, 134), 1.2));
    p.setBrush(QColor(18, 18, 20));
    p.drawEllipse(c, 5, 5);
    // The filled dot and the amber ring above belong together: with four states, the first of the
    // option's pictures is the one that shows it as chosen.
    if (s == State::Disabled) {  // the selected look
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawEllipse(c, 2.6, 2.6);
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Icons of the message box (56 x 46) on the dialog body.

QImage MessageIcon(int kind) {
    // The drawing coordinates below are absolute in this 56 x 46 picture and do not scale. Kinds 0
    // to 3 become pictures 2227 to 2230, and kind 0 is also pasted into DialogBackground.
    QImage img = NewImage(56, 46, kDialogBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(28, 23);
    switch (kind) {
        case 0: {  // car, seen from the side, with the dash camera's lens glint
            QPainterPath body;
            body.moveTo(6, 31);
            body.lineTo(6, 25);
            body.quadTo(7, 22, 12, 21);
            body.lineTo(17, 13);
            body.quadTo(19, 11, 23, 11);
            body.lineTo(35, 11);
            body.quadTo(38, 11, 40, 13);
            body.lineTo(46, 21);
            body.quadTo(50, 22, 50, 26);
            body.lineTo(50, 31);
            body.closeSubpath();
            // The gradient spans the car's own height, 11 to 31, and not the whole picture, so the
            // roof gets the light end and the sill the dark one.
            QLinearGradient g(0, 11, 0, 31);
            g.setColorAt(0, QColor(255, 140, 40));
            g.setColorAt(1, kOrange.darker(115));
            p.setPen(QPen(kOrange.darker(160), 1));
            p.setBrush(g);
            p.drawPath(body);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 36, 44));
            QPolygonF w1, w2;
            w1 << QPointF(19, 20) << QPointF(22.5, 14) << QPointF(27.5, 14) << QPointF(27.5, 20);
            w2 << QPointF(30, 20) << QPointF(30, 14) << QPointF(36, 14) << QPointF(41, 20);
            p.drawPolygon(w1);
            p.drawPolygon(w2);
            p.setBrush(kAmber);
            p.drawRect(QRectF(46, 23, 3, 2.5));
            // The wheels are centred on the sill at y = 31 and drawn after the body, so they cover
            // its lower edge.
            for (double x : {15.0, 41.0}) {
                p.setBrush(QColor(16, 16, 16));
                p.drawEllipse(QPointF(x, 31), 5.2, 5.2);
                p.setBrush(QColor(150, 150, 156));
                p.drawEllipse(QPointF(x, 31), 2.4, 2.4);
            }
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.drawLine(QPointF(4, 37.5), QPointF(52, 37.5));
            break;
        }
        case 1: {  // alarm clock
            p.setPen(Qt::NoPen);
            p.setBrush(kAmber);
            // Bells and feet come before the case, which then hides their inner parts and makes
            // them look attached behind it.
            p.drawEllipse(QPointF(15, 9), 6, 6);
            p.drawEllipse(QPointF(41, 9), 6, 6);
            p.setPen(QPen(QColor(200, 200, 204), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(19, 37), QPointF(16, 42));
            p.drawLine(QPointF(37, 37), QPointF(40, 42));
            p.setPen(QPen(kAmber, 2.4));
            p.setBrush(QColor(40, 40, 44));
            p.drawEllipse(QPointF(28, 24), 15, 15);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(150, 150, 154));
            for (int i = 0; i < 12; ++i) {
                // One mark per 30 degrees, beginning at three o'clock. Quarter marks, where i is
                // 0, 3, 6 or 9, get a radius of 1.2 and the others 0.6.
                const double a = i * M_PI / 6;
                const double r = i % 3 == 0 ? 2.0 : 1.0;
                p.drawEllipse(QPointF(28 + 11.5 * std::cos(a), 24 + 11.5 * std::sin(a)), r * 0.6,
                              r * 0.6);
            }
            p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(28, 24), QPointF(28, 15.5));
            p.setPen(QPen(kOrange, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(28, 24), QPointF(34, 27.5));
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            // The cap goes on last to cover the ends of both hands where they meet at the centre.
            p.drawEllipse(QPointF(28, 24), 1.6, 1.6);
            break;
        }
        case 2: {  // warning triangle
            QPainterPath tri;
            tri.moveTo(28, 4);
            tri.lineTo(51, 42);
            tri.lineTo(5, 42);
            tri.closeSubpath();
            QLinearGradient g(0, 4, 0, 42);
            g.setColorAt(0, QColor(255, 214, 60));
            g.setColorAt(1, kAmber.darker(112));
            // The pen's round joins blunt the three sharp corners of the triangle.
            p.setPen(QPen(QColor(150, 110, 0), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(g);
            p.drawPath(tri);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 30));
            QPolygonF bar;
            bar << QPointF(25.6, 15) << QPointF(30.4, 15) << QPointF(29.4, 31) << QPointF(26.6, 31);
            p.drawPolygon(bar);
            p.drawEllipse(QPointF(28, 36), 2.4, 2.4);
            break;
        }
        default: {  // question mark in a disc
            // The light centre lies up and to the left of the disc's centre at (28, 23), which
            // makes the disc look like a lit ball.
            QRadialGradient g(QPointF(24, 17), 22);
            g.setColorAt(0, QColor(255, 132, 40));
            g.setColorAt(1, kOrange.darker(125));
            p.setPen(QPen(kOrange.darker(170), 1));
            p.setBrush(g);
            p.drawEllipse(c, 19, 19);
            QFont f = ArtFont(28, true);
            p.setFont(f);
            p.setPen(Qt::white);
            // The text rectangle starts one pixel lower than the picture, so the centred mark
            // moves down by the same amount.
            p.drawText(QRectF(0, 1, 56, 46), Qt::AlignCenter, "?");
            break;
        }
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Strips.

// Slider thumbs: four 8 x 14 images on magenta: disabled, normal, dragged, spare.
QImage ThumbStrip() {
    // An 8-pixel step per thumb with the 6 x 12 body one pixel in from each side leaves a magenta
    // border round it. Thumb 2, for example, starts at x = 16 and its body covers 17 to 22.
    QImage img = NewImage(32, 14, kMagenta);
    QPainter p(&img);
    const QColor fills[4][2] = {{QColor(90, 90, 92), QColor(64, 64, 66)},
                                {QColor(250, 250, 250), QColor(190, 190, 194)},
                                {QColor(255, 214, 60), kOrange},
                                {QColor(200, 200, 200), QColor(150, 150, 150)}};
    for (int i = 0; i < 4; ++i) {
        const QRect r(i * 8 + 1, 1, 6, 12);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, fills[i][0]);
        g.setColorAt(1, fills[i][1]);
        p.fillRect(r, g);
        PixelRect(p, r, QColor(8, 8, 8));
        // Rounded look without blending into magenta: cut the corners.
        for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            // Done after the outline, which had just painted these corners. Setting whole pixels
            // keeps the key colour exact, where antialiasing would have mixed it with the edge.
            img.setPixelColor(corner, kMagenta);
        }
        // A darker grip line across the middle, two pixels wide: for the first thumb it covers
        // columns 3 and 4 of a body from 1 to 6.
        HLine(p, r.left() + 2, r.right() - 2, r.top() + 6, fills[i][1].darker(140));
    }
    return img;
}

// Channel strip: four bands of 14 rows (filled disabled, empty disabled, filled, empty), each a
// horizontal profile drawn over the colour of the panel it sits on.
QImage ChannelStrip(const QColor& under, const QColor& fill) {
    // The picture is 10 wide but identical in each column, so it can be repeated along a slider of
    // any length. The height is 4 bands of 14.
    QImage img = NewImage(10, 56, under);
    QPainter p(&img);
    const QColor filled[4] = {QColor(86, 86, 88), QColor(14, 14, 14), fill, QColor(12, 12, 12)};
    for (int band = 0; band < 4; ++band) {
        const int y = band * 14;
        const QColor c = filled[band];
        // Bands 1 and 3 are the empty part of the channel, 0 and 2 the filled part; the empty ones
        // get a darker first row and no shading, so they look hollow.
        const bool empty = band == 1 || band == 3;
        // A 4-pixel groove with a dark upper lip and a light lower lip.
        HLine(p, 0, 9, y + 4, QColor(6, 6, 6));
        // Within a band rows 0 to 3 and 10 to 13 keep the panel colour, row 4 is the upper lip, 5
        // to 8 the groove and 9 the lower lip. In band 2 the groove thus covers rows 33 to 36 of
        // the picture.
        for (int row = 5; row <= 8; ++row) {
            QColor rc = c;
            if (!empty && row == 5) rc = c.lighter(125);
            if (!empty && row == 8) rc = c.darker(125);
            if (empty && row == 5) rc = QColor(4, 4, 4);
            HLine(p, 0, 9, y + row, rc);
        }
        HLine(p, 0, 9, y + 9, under.lighter(150));
    }
    return img;
}

// Scroll-bar strip: 9 columns x 3 rows of 13 x 13 cells, stored with a palette.
QImage ScrollStrip() {
    const int c = 13;
    // The grid is 117 x 39. Columns 0 to 3 belong to the vertical bar, 4 to 7 to the horizontal
    // one and 8 is the corner; within a bar the parts are first arrow, second arrow, thumb and
    // track.
    QImage img = NewImage(9 * c, 3 * c, QColor(16, 16, 16));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor track(16, 16, 16);
    for (int row = 0; row < 3; ++row) {
        const QColor face = row == 0   ? QColor(56, 56, 60)
                            : row == 1 ? QColor(78, 78, 82)
                                       : QColor(34, 34, 36);
        // Row 0 is the resting look, row 1 has amber arrows and row 2 orange ones with orange
        // outlines.
        const QColor glyph = row == 0 ? QColor(170, 170, 174) : row == 1 ? kAmber : kOrange;
        for (int col = 0; col < 9; ++col) {
            const QRect cell(col * c, row * c, c, c);
            p.fillRect(cell, track);
            const bool vertical = col < 4;
            const int part = col % 4;
            // Must come before the part tests: column 8 gives part 0 and would otherwise be drawn
            // as an arrow button of a horizontal bar.
            if (col == 8) {  // corner
                p.fillRect(cell, QColor(26, 26, 28));
                continue;
            }
            if (part == 3) {  // track: a faint guide line along the bar
                // Antialiasing is off for the line and back on before the next cell, since the
                // rounded shapes of the following columns depend on it.
                p.setRenderHint(QPainter::Antialiasing, false);
                if (vertical) {
                    VLine(p, cell.center().x(), cell.top(), cell.bottom(), QColor(30, 30, 32));
                } else {
                    HLine(p, cell.left(), cell.right(), cell.center().y(), QColor(30, 30, 32));
                }
                p.setRenderHint(QPainter::Antialiasing, true);
                continue;
            }
            if (part == 2) {  // thumb: rounded at both ends along the bar, so it can be cut
                // The thumb is narrower than its cell across the bar, 8 of 13 pixels, and nearly
                // fills it along the bar, so the track colour stays visible on both sides.
                QRectF t = vertical ? QRectF(cell.left() + 2.5, cell.top() + 0.5, 8, 12)
                                    : QRectF(cell.left() + 0.5, cell.top() + 2.5, 12, 8);
                p.setPen(QPen(row == 2 ? kOrange : QColor(100, 100, 104), 1));
                p.setBrush(row == 2 ? QColor(120, 70, 30) : face.lighter(row == 1 ? 125 : 115));
                p.drawRoundedRect(t, 3, 3);
                continue;
            }
            QRectF f = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
            p.setPen(QPen(row == 2 ? kOrange : QColor(90, 90, 94), 1));
            p.setBrush(face);
            p.drawRoundedRect(f, 2, 2);
            const QPointF m = QRectF(cell).center();
            QPolygonF tri;
            const double a = 2.6;
            const bool first = part == 0;
            if (vertical) {
                // The sign gives the direction. For the first arrow dy is -1.3, so the base lies
                // 1.3 below the centre and the tip 1.56 above it: it points up. The second arrow
                // is its mirror image.
                const double dy = first ? -1.3 : 1.3;
                tri << QPointF(m.x() - a, m.y() - dy) << QPointF(m.x() + a, m.y() - dy)
                    << QPointF(m.x(), m.y() + dy * 1.2);
            } else {
                const double dx = first ? -1.3 : 1.3;
                tri << QPointF(m.x() - dx, m.y() - a) << QPointF(m.x() - dx, m.y() + a)
                    << QPointF(m.x() + dx * 1.2, m.y());
            }
            p.setPen(Qt::NoPen);
            p.setBrush(glyph);
            p.drawPolygon(tri);
        }
    }
    // The painter is ended before the image is converted, so nothing is still drawing on it.
    p.end();
    // ThresholdDither maps each pixel to the nearest palette colour without a dot pattern, which
    // would show on flat faces. The eight-bit format is kept by main when it saves the pictures.
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

// List icon strip: eight 16 x 20 images; odd images on (51,51,51), even on black; image index =
// odd row + 2 x playing + 4 x selected.
QImage ListIconStrip(const QColor& kind) {
    QImage img = NewImage(128, 20, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 8; ++i) {
        const QRect cell(i * 16, 0, 16, 20);
        // The low bit picks the row background, the next one the triangle, the third the ring.
        // Image 5, at x = 80, is therefore an odd, selected row that is not playing: a dot with a
        // ring on grey.
        p.fillRect(cell, (i & 1) ? QColor(51, 51, 51) : QColor(0, 0, 0));
        const bool playing = (i & 2) != 0;
        const bool selected = (i & 4) != 0;
        const QPointF m(cell.left() + 8, 10);
        // The ring is independent of the mark inside it. At radius 6 it leaves room for both the
        // dot of 3.6 and the playing triangle.
        if (selected) {
            p.setPen(QPen(kind.lighter(140), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(m, 6, 6);
        }
        p.setPen(Qt::NoPen);
        if (playing) {
            p.setBrush(kind.lighter(115));
            QPolygonF t;
            t << QPointF(m.x() - 3, m.y() - 4.5) << QPointF(m.x() + 4.5, m.y())
              << QPointF(m.x() - 3, m.y() + 4.5);
            p.drawPolygon(t);
        } else {
            // The bright centre is moved up and left of the dot's middle for a lit look; the
            // colour reaches the plain kind colour at 4.5 from there.
            QRadialGradient g(m - QPointF(1.2, 1.2), 4.5);
            g.setColorAt(0, kind.lighter(150));
            g.setColorAt(1, kind);
            p.setBrush(g);
            p.drawEllipse(m, 3.6, 3.6);
        }
    }
    return img;
}

// Graph pin: a stem with a head, 13 x 44 on magenta, and its mask.
void PinPictures(bool marked, QImage* normal, QImage* pressed, QImage* mask) {
    // Should equal the colour MainBackground fills the graph area with, since the hole in an
    // unmarked pin's head is painted with it and not left open.
    const QColor graphBack(41, 41, 41);
    // Shared by both pictures and the mask, so their outlines agree pixel for pixel. Antialiasing
    // stays off because a half-covered pixel could be neither inside nor outside.
    auto draw = [&](QPainter& p, const QColor& head, const QColor& stem) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // The stem is the single column 6, the middle of the 13, from row 6 to the bottom row 43.
        // That column marks the pin's position on the graph.
        p.fillRect(QRect(6, 6, 1, 38), stem);
        if (marked) {
            // A marked pin carries a flag to the right of the stem with a notch in its lower edge;
            // the column at x = 6 is then filled again down to row 10 so that the pole has the
            // flag's colour.
            QPolygonF flag;
            flag << QPointF(6, 1) << QPointF(12, 1) << QPointF(12, 10) << QPointF(9, 7.5)
                 << QPointF(6, 10);
            p.setPen(Qt::NoPen);
            p.setBrush(head);
            p.drawPolygon(flag);
            p.fillRect(QRect(6, 1, 1, 10), head);
        } else {
            // The unmarked head is a 5 x 5 square centred on the stem with a 3 x 3 hole, so a ring
            // one pixel thick remains.
            p.fillRect(QRect(4, 2, 5, 5), head);
            p.fillRect(QRect(5, 3, 3, 3), graphBack);
        }
    };
    auto picture = [&](const QColor& head, const QColor& stem) {
        // Drawn over the graph's colour, then everything outside the mask set to magenta.
        QImage img = NewImage(13, 44, graphBack);
        QPainter p(&img);
        draw(p, head, stem);
        return img;
    };
    // Starts white, so whatever draw leaves untouched counts as outside.
    QImage m = NewImage(13, 44, Qt::white);
    {
        QPainter p(&m);
        draw(p, Qt::black, Qt::black);
    }
    *normal = picture(marked ? kAmber : QColor(140, 140, 140),
                      marked ? QColor(254, 198, 3, 255).darker(150) : QColor(80, 80, 80));
    *pressed = picture(kOrange, marked ? kOrange.darker(130) : QColor(150, 150, 150));
    // One mask serves the normal and the pressed picture, which works because both were drawn with
    // the same shape and differ in colour alone.
    for (QImage* img : {normal, pressed}) {
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 13; ++x) {
                // Only pure white counts as outside. The hole of an unmarked head is (41, 41, 41)
                // in the mask, so it stays part of the pin.
                if (m.pixelColor(x, y) == QColor(Qt::white)) img->setPixelColor(x, y, kMagenta);
            }
        }
    }
    *mask = m;
}

// ---------------------------------------------------------------------------------------------
// Window backgrounds.

// A skinned window: body, a title strip of the given height with an orange hairline, a frame.
QImage WindowBackground(int w, int h, int titleHeight, const QColor& body,
                        const QColor& titleColour) {
    // Common base of the dialog, memo, configuration, map and second camera windows. A title
    // height of 0 gives a plain framed body, and an invalid QColor as title colour asks for the
    // top bar gradient.
    QImage img = NewImage(w, h, body);
    QPainter p(&img);
    if (titleHeight > 0) {
        if (titleColour.isValid()) {
            p.fillRect(QRect(0, 0, w, titleHeight), titleColour);
        } else {
            VerticalGradient(p, QRect(0, 0, w, titleHeight), kTopBarTop, kTopBarBottom);
        }
        // The title fills rows 0 to titleHeight - 1, so the hairline lies directly below it: at
        // height 24 the orange line is row 24 and the dark one row 25. Contents must start below
        // these two.
        HLine(p, 1, w - 2, titleHeight, kOrange.darker(150));
        HLine(p, 1, w - 2, titleHeight + 1, QColor(12, 12, 12));
    }
    // The two frame lines come last, over the ends of the title and the body. They take the outer
    // two pixels on each side, which wells and pictures normally leave free.
    PixelRect(p, QRect(0, 0, w, h), QColor(8, 8, 8));
    PixelRect(p, QRect(1, 1, w - 2, h - 2), QColor(64, 64, 66));
    return img;
}

// The point is the left end of the text's baseline and not a top corner. The second word begins
// where the advance of the first ends, measured with the same font, so the two parts join at
// whatever size is given.
void Wordmark(QPainter& p, QPointF at, double size) {
    QFont bold = ArtFont(size, true);
    p.setFont(bold);
    QFontMetricsF fm(bold);
    p.setPen(Qt::white);
    p.drawText(at, "Nuvo");
    p.setPen(kAmber);
    p.drawText(at + QPointF(fm.horizontalAdvance("Nuvo"), 0), "Viewer");
}

QImage DialogBackground(int w, int h, bool withIcon) {
    // The empty QColor selects the gradient title. The title is 24 high, which suits the 12-pixel
    // word mark on baseline 17.
    QImage img = WindowBackground(w, h, 24, kDialogBody, QColor());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    Wordmark(p, QPointF(10, 17), 12);
    // The icon covers x 12 to 67 and y 38 to 83. Its own background is the dialog body colour, so
    // no edge shows.
    if (withIcon) p.drawImage(12, 38, MessageIcon(0));
    return img;
}

QImage AboutBackground() {
    // Builds on the dialog with the car icon and adds one line; changes to DialogBackground
    // therefore show in the about window too.
    QImage img = DialogBackground(364, 148, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A quiet rule under the texts; the artwork carries no words of any one language.
    HLine(p, 88, 337, 120, QColor(44, 44, 44));
    return img;
}

QImage LinkFace() {
    // The right-hand 20 columns stay in the dialog colour, beyond the part that is shown.
    QImage img = NewImage(270, 20, kDialogBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(170, 170, 176), 1));
    p.setBrush(QColor(226, 226, 230));
    p.drawRoundedRect(QRectF(0.5, 0.5, 249, 19), 9.5, 9.5);  // the button shows 250 columns
    // A small globe at the left.
    p.setPen(QPen(QColor(60, 90, 190), 1.1));
    p.setBrush(Qt::NoBrush);
    const QPointF c(12, 10);
    p.drawEllipse(c, 5.5, 5.5);
    // A narrow ellipse as a meridian and a line as the equator turn the circle into a globe; the
    // three shapes share the centre (12, 10).
    p.drawEllipse(c, 2.3, 5.5);
    p.drawLine(QPointF(6.5, 10), QPointF(17.5, 10));
    return img;
}

QImage SecondCameraBackground(int w, int h) {
    // A title of 19 puts the hairlines on rows 19 and 20, and the well then starts on row 20 and
    // replaces the second one.
    QImage img = WindowBackground(w, h, 19, kWindowBody, QColor());
    QPainter p(&img);
    // The picture area below the title, black behind the video.
    Well(p, QRect(1, 20, w - 2, h - 21), Qt::black);
    return img;
}

// Map windows: the browser fills the frame; the large window has a flat top bar for its dock,
// float and close buttons (their faces are drawn over the same colour).
QImage MapBackground(int w, int h, bool large) {
    // The large window's title gets the body colour, so the bar is flat and its buttons blend in;
    // the small one has no title and the title colour goes unused.
    QImage img = WindowBackground(w, h, large ? 37 : 0, kWindowBody, kWindowBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (large) {
        MapGlyph(p, QRectF(w / 2.0 - 10, 11, 20, 15), QColor(120, 120, 120));
        // Starts below the hairlines of rows 37 and 38 and stops at the frame: at a height of 600
        // it covers rows 40 to 597, with the two frame lines at 598 and 599.
        Well(p, QRect(2, 40, w - 4, h - 42), QColor(40, 40, 40));
    } else {
        Well(p, QRect(2, 2, w - 4, h - 4), QColor(40, 40, 40));
    }
    return img;
}

QImage MemoBackground() {
    // The title takes the memo caption colour, so this window and the caption bar in the main
    // window look alike.
    QImage img = WindowBackground(340, 340, 27, kWindowBody, kMemoCaption);
    QPainter p(&img);
    // Covers columns 11 to 328 and rows 29 to 300, directly under the title's two lines. The rows
    // below it stay free.
    Well(p, QRect(11, 29, 318, 272), QColor(25, 25, 25));
    // A pencil mark at the title's left.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Painted after the well, though the two do not overlap: the mark lies within the 27-pixel
    // title.
    MemoGlyph(p, QRectF(8, 6, 14, 14), kAmber);
    return img;
}

QImage ConfigBackground(int w, int h) {
    // Two heights are drawn from this, 354 and 396 at the same width; the title and its gear are
    // placed from the upper left, so they match in both.
    QImage img = WindowBackground(w, h, 27, kWindowBody, kMemoCaption);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    GearGlyph(p, QRectF(4, 7, 12, 12), kAmber);
    return img;
}

// ---------------------------------------------------------------------------------------------
// The main window background and the gauge.

// Gauge geometry inside its 135 x 112 rectangle.
const QPointF kDialCentre(nv::kGaugePivotX, nv::kGaugePivotY);
// The measures come from the skin header, so the pictures here use the same geometry as the other
// code that includes it.
constexpr double kDialRadius = nv::kGaugeDialRadius;
constexpr double kDialStartDeg = nv::kGaugeStartDegrees;
constexpr double kDialSweepDeg = nv::kGaugeSweepDegrees;
constexpr double kDialMax = nv::kGaugeMaxKmh;

// Speed to radians through the shared angle function, so ticks and numbers follow the same scale
// as that function.
double DialAngleRad(double kmh) {
    return qDegreesToRadians(nv::GaugeAngleDegrees(kmh));
}

// Point at distance r from the pivot in the direction of a speed. The sine is negated because Qt's
// y axis points down while the angle is counted anticlockwise: at 90 degrees the point lies above
// the pivot.
QPointF DialPoint(double kmh, double r) {
    const double a = DialAngleRad(kmh);
    return kDialCentre + QPointF(r * std::cos(a), -r * std::sin(a));
}

void DrawDial(QPainter& p) {
    // Works in gauge coordinates with the origin at the gauge's upper left corner; MainBackground
    // moves the painter there first. The order is face, red zone, ticks and numbers, so ticks lie
    // over the red arc.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Bezel.
    QRadialGradient face(kDialCentre, kDialRadius + 3);
    face.setColorAt(0, QColor(36, 36, 38));
    face.setColorAt(0.85, QColor(22, 22, 24));
    face.setColorAt(1, QColor(14, 14, 14));
    p.setPen(QPen(QColor(58, 58, 60), 1));
    p.setBrush(face);
    p.drawEllipse(kDialCentre, kDialRadius + 2.5, kDialRadius + 2.5);
    // The red zone from 180 km/h.
    p.setPen(QPen(QColor(200, 40, 30), 3.0, Qt::SolidLine, Qt::FlatCap));
    // The 3-wide pen centred on this radius covers the band from 4.5 to 1.5 inside the dial
    // radius.
    const double r = kDialRadius - 3;
    const QRectF arcRect(kDialCentre.x() - r, kDialCentre.y() - r, 2 * r, 2 * r);
    // Angles fall as the speed rises, so a0 is where 180 km/h lies and a1, the end of the scale,
    // is the smaller one. The arc is drawn from a1 anticlockwise to a0, which keeps its span
    // positive.
    const double a0 = kDialStartDeg - (180.0 / kDialMax) * kDialSweepDeg;
    const double a1 = kDialStartDeg - kDialSweepDeg;
    // drawArc takes sixteenths of a degree as integers, hence the factor and the cut.
    p.drawArc(arcRect, int(a1 * 16), int((a0 - a1) * 16));
    // Ticks: minor every 10 km/h, major every 20.
    for (int v = 0; v <= 220; v += 10) {
        // Gives 12 major ticks, from 0 to 220, and 11 minor ones between them. Both start 1 inside
        // the dial radius; major ticks are 7 long and minor ones 4. The limit of 220 is a literal
        // and does not follow kDialMax.
        const bool major = v % 20 == 0;
        p.setPen(QPen(major ? QColor(220, 220, 220) : QColor(120, 120, 120), major ? 1.6 : 1.0,
                      Qt::SolidLine, Qt::FlatCap));
        p.drawLine(DialPoint(v, kDialRadius - 1), DialPoint(v, kDialRadius - (major ? 8 : 5)));
    }
    // Numbers every 40 km/h and at the end of the scale.
    QFont f = ArtFont(9, true);
    p.setFont(f);
    for (int v : {0, 40, 80, 120, 160, 200}) {
        const QPointF at = DialPoint(v, nv::kGaugeNumberRadius);
        // Numbers from the red zone on get a reddish colour; among those listed that is 200.
        p.setPen(v >= 180 ? QColor(235, 90, 70) : QColor(200, 200, 200));
        // The text is centred in a 24 x 12 box round its point on the number radius, so one and
        // three digits are both balanced on the same circle.
        p.drawText(QRectF(at.x() - 12, at.y() - 6, 24, 12), Qt::AlignCenter, QString::number(v));
    }
}

// Needle image k, drawn at the gauge's own coordinates.
void DrawNeedle(QPainter& p, int k) {
    // Must use the same outline as the coverage drawing in GaugePictures, which repeats it; a
    // change here alone would cut off or add pixels at the needle's edge.
    p.setRenderHint(QPainter::Antialiasing, true);
    const double a = qDegreesToRadians(nv::GaugeImageAngleDegrees(k));
    const QPointF dir(std::cos(a), -std::sin(a));
    // The direction turned by a right angle, used for the needle's width. Both vectors have length
    // 1, so the factors below are pixels.
    const QPointF side(-dir.y(), dir.x());
    QPolygonF needle;
    // A kite: the tip 6 inside the dial radius, the widest place 2 behind the pivot with 2.2 to
    // either side, and the tail 11 behind. The points go round the outline in order.
    needle << kDialCentre + dir * (kDialRadius - 6) << kDialCentre + side * 2.2 - dir * 2
           << kDialCentre - dir * 11 << kDialCentre - side * 2.2 - dir * 2;
    p.setPen(QPen(kOrange.darker(140), 0.8));
    p.setBrush(kOrange);
    p.drawPolygon(needle);
    // Hub.
    QRadialGradient hub(kDialCentre - QPointF(1.5, 1.5), 7);
    // The hub comes after the needle and hides the place where it crosses the pivot. Its light
    // spot is shifted up and left.
    hub.setColorAt(0, QColor(120, 120, 124));
    hub.setColorAt(1, QColor(40, 40, 42));
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(hub);
    p.drawEllipse(kDialCentre, 5.5, 5.5);
}

// Place of the gauge in the main window. Its size must equal kGaugeWidth x kGaugeHeight, which
// main checks for the needle pictures cut with it.
const QRect kGaugeRect(851, 418, 135, 112);

QImage MainBackground() {
    using nv::LayoutTable;
    // Reads a control's rectangle from the shared layout table, so the frames for the video, the
    // graph and the list follow the table. The other areas below use literal coordinates.
    auto rect = [](int entry) {
        const nv::LayoutRect r = LayoutTable(entry, 0);
        return QRect(r.x, r.y, r.width, r.height);
    };
    QImage img = NewImage(1024, 600, kWindowBase);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Covers the base fill at once; later areas are painted over this gradient, so the sequence
    // from large panels to small details has to stay.
    VerticalGradient(p, QRect(0, 0, 1024, 600), QColor(26, 26, 27), QColor(16, 16, 17));

    // Top bar with the word mark; buttons sit on a flat band.
    VerticalGradient(p, QRect(0, 0, 1024, 36), kTopBarTop, kTopBarBottom);
    // The recessed band behind the top buttons. Its inside is kTopBarFace, the same colour those
    // buttons use as their under, so their corners vanish.
    Well(p, QRect(560, 3, 456, 31), kTopBarFace);
    HLine(p, 0, 1023, 36, QColor(8, 8, 8));
    HLine(p, 0, 1023, 37, QColor(48, 48, 50));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Logo: a lens ring and the word mark.
    p.setPen(QPen(kOrange, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(22, 18), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(22, 18), 3.2, 3.2);
    // Placed by its baseline at y = 24, beside the ring whose centre is at y = 18.
    Wordmark(p, QPointF(36, 24), 17);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Separators between the button groups.
    for (int x : {790 + 57 + 1}) VLine(p, x - 1, 9, 28, QColor(56, 56, 58));
    VLine(p, 960 - 1, 9, 28, QColor(56, 56, 58));

    // Video frame: the camera 1 picture area, with a quiet mark while nothing plays.
    const QRect video = rect(49);
    // Two outlines just outside the picture area, dark then light. They lie on the pixels next to
    // the video rectangle, so a picture filling it leaves the frame visible.
    PixelRect(p, video.adjusted(-2, -2, 2, 2), QColor(8, 8, 8));
    PixelRect(p, video.adjusted(-1, -1, 1, 1), QColor(60, 60, 62));
    p.fillRect(video, Qt::black);
    {
        // Fades from a dark grey in the centre to black at 380 pixels; beyond that the gradient
        // keeps its last colour, so the corners join the black.
        QRadialGradient glow(video.center(), 380);
        glow.setColorAt(0, QColor(24, 24, 26));
        glow.setColorAt(1, QColor(0, 0, 0));
        p.fillRect(video, glow);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF c = video.center();
        p.setPen(QPen(QColor(54, 54, 56), 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 34, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(44, 44, 46));
        QPolygonF play;
        // The triangle reaches from 10 left to 18 right of the centre, so its centre of mass lies
        // about at the ring's centre: (-10 + 18 - 10) / 3 is -0.67.
        play << c + QPointF(-10, -16) << c + QPointF(18, 0) << c + QPointF(-10, 16);
        p.drawPolygon(play);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    // Seek row: speed buttons and the seek bar on one panel.
    const QRect seekRow(8, 494, 804, 20);
    // The panel colours of this row and of the transport row are the under colours of the buttons
    // placed on them, so both must be changed together.
    p.fillRect(seekRow, kSeekPanel);
    PixelRect(p, seekRow.adjusted(-1, -1, 1, 1), QColor(10, 10, 10));
    HLine(p, seekRow.left(), seekRow.right(), seekRow.top(), QColor(44, 44, 44));

    // Graph strip: the two captions at the left, the graph area with a quiet grid.
    const QRect graphRow(8, 518, 804, 48);
    p.fillRect(graphRow, QColor(22, 22, 22));
    PixelRect(p, graphRow.adjusted(-1, -1, 1, 1), QColor(10, 10, 10));
    p.fillRect(QRect(8, 524, 51, 38), kCaptionBlock);
    // Divides the caption block into two halves, one for each of the captions.
    HLine(p, 8, 58, 543, QColor(52, 52, 52));
    // Legend swatches in the colours of the graph's two pens.
    p.fillRect(QRect(64, 532, 20, 2), QColor(140, 40, 10));
    p.fillRect(QRect(64, 552, 20, 2), QColor(60, 120, 40));
    const QRect graph = rect(33);
    p.fillRect(graph, QColor(41, 41, 41));
    // Vertical grid lines every 72 pixels from the left edge, the right edge included if it falls
    // on the step.
    for (int x = graph.left(); x <= graph.right(); x += 72) {
        VLine(p, x, graph.top(), graph.bottom(), QColor(50, 50, 50));
    }
    HLine(p, graph.left(), graph.right(), graph.center().y(), QColor(58, 58, 58));

    // Transport row: buttons, the position and file name plate, brightness and volume.
    const QRect transport(8, 569, 808, 26);
    p.fillRect(transport, kTransportPanel);
    PixelRect(p, transport.adjusted(-1, -1, 1, 1), QColor(10, 10, 10));
    HLine(p, transport.left(), transport.right(), transport.top(), QColor(54, 54, 54));
    // Sunk plate for the texts, in kLabelPlate; its lower edge is row 591, inside the transport
    // panel that ends at 594.
    Well(p, QRect(200, 570, 346, 22), kLabelPlate);
    p.setRenderHint(QPainter::Antialiasing, true);
    {
        // Sun beside the brightness slider.
        const QPointF c(566, 582);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 150, 150));
        p.drawEllipse(c, 2.8, 2.8);
        p.setPen(QPen(QColor(150, 150, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
        // Eight rays, 45 degrees apart, from 4.6 to 6.4 from the centre, which leaves a gap round
        // the disc of 2.8.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const QPointF d(std::cos(a), std::sin(a));
            p.drawLine(c + d * 4.6, c + d * 6.4);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // Right column: filter header, list frame, memo, gauge and trip panel.
    const QRect column(817, 38, 203, 560);
    p.fillRect(column, QColor(20, 20, 21));
    // The dark line stands one column left of the area, at x = 816.
    VLine(p, column.left() - 1, column.top(), column.bottom(), QColor(8, 8, 8));
    p.fillRect(QRect(818, 38, 202, 32), kFilterPanel);
    HLine(p, 818, 1019, 69, QColor(12, 12, 12));
    const QRect list = rect(30);
    PixelRect(p, list.adjusted(-1, -1, 1, 1), QColor(60, 60, 62));
    p.fillRect(list, Qt::black);
    {
        p.setRenderHint(QPainter::Antialiasing, true);
        // A faint folder as the mark of an empty list, centred with half of 28 x 20 taken off the
        // centre.
        FolderGlyph(p, QRectF(list.center().x() - 14, list.center().y() - 10, 28, 20),
                    QColor(52, 52, 54));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // Memo caption bar and the memo display.
    p.fillRect(QRect(820, 313, 196, 30), kMemoCaption);
    HLine(p, 820, 1015, 313, QColor(66, 66, 66));
    // Its first row, 342, is the last row of the caption bar above, so the well must come after
    // that bar to show its shadow line.
    Well(p, QRect(822, 342, 192, 50), QColor(25, 25, 25));
    // Gauge and trip panel.
    const QRect gaugePanel(818, 396, 202, 200);
    p.fillRect(gaugePanel, kGaugePanel);
    HLine(p, 818, 1019, 396, QColor(52, 52, 52));
    HLine(p, 826, 1012, 545, QColor(44, 44, 44));
    // The dial is drawn in its own coordinates, so the painter is moved to the gauge's corner and
    // put back right after. Without the reset the outer frame would be shifted by (851, 418).
    p.translate(kGaugeRect.topLeft());
    DrawDial(p);
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Outer frame.
    PixelRect(p, QRect(0, 0, 1024, 600), QColor(70, 70, 72));
    return img;
}

// Needle image k over the dial (so its edges blend with the real background) with the mask.
void GaugePictures(const QImage& background, int k, QImage* picture, QImage* mask) {
    // The crop has the gauge's origin, so DrawNeedle needs no translation here. The background
    // must already contain the dial.
    QImage over = background.copy(kGaugeRect);
    {
        QPainter p(&over);
        DrawNeedle(p, k);
    }
    // Coverage from a needle drawn alone, white on black.
    QImage cover(kGaugeRect.size(), QImage::Format_RGB32);
    cover.fill(Qt::black);
    {
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The same kite and hub as in DrawNeedle, with the same pen widths, so white marks exactly
        // the pixels touched there and its brightness tells how far each is covered.
        const double a = qDegreesToRadians(nv::GaugeImageAngleDegrees(k));
        const QPointF dir(std::cos(a), -std::sin(a));
        const QPointF side(-dir.y(), dir.x());
        QPolygonF needle;
        needle << kDialCentre + dir * (kDialRadius - 6) << kDialCentre + side * 2.2 - dir * 2
               << kDialCentre - dir * 11 << kDialCentre - side * 2.2 - dir * 2;
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(Qt::white);
        p.drawPolygon(needle);
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(kDialCentre, 5.5, 5.5);
    }
    *picture = NewImage(kGaugeRect.width(), kGaugeRect.height(), kMagenta);
    *mask = NewImage(kGaugeRect.width(), kGaugeRect.height(), Qt::white);
    // Pixels start as outside, magenta and white, and are switched to inside one by one.
    for (int y = 0; y < cover.height(); ++y) {
        for (int x = 0; x < cover.width(); ++x) {
            // The red channel is the coverage from 0 to 255. A pixel covered by 10% reads about 25
            // and is kept, one at 8% reads about 20 and is dropped. Kept pixels are copied whole
            // from the blended image, so soft edges already contain the dial.
            if (qRed(cover.pixel(x, y)) > 24) {
                picture->setPixel(x, y, over.pixel(x, y));
                mask->setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
}

// GIF files for the printed report. The LZW stream sends every pixel as its own code and clears
// the table before the code width would grow: larger files, but a writer of a few lines.
QByteArray GifBytes(const QImage& picture) {
    // GIF stores palette indices, at most 256 colours. Threshold dithering picks nearest colours,
    // which keeps flat areas free of dots.
    QImage img = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVector<QRgb> table = img.colorTable();
    // The table length is written as an exponent, so the size is rounded up to a power of two,
    // with two entries as the least: 5 colours give bits 3 and 8 entries.
    int bits = 1;
    while ((1 << bits) < table.size()) ++bits;
    table.resize(1 << bits);
    QByteArray out("GIF89a");
    // GIF numbers are little endian: a width of 615, 0x0267, becomes the bytes 0x67 and 0x02.
    auto put16 = [&out](int v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    put16(img.width());
    put16(img.height());
    // Flag for a global table, colour resolution and table size, the last two both as bits - 1.
    // Three bits give 0x80 + 0x20 + 0x02, or 0xA2.
    out += char(0x80 | ((bits - 1) << 4) | (bits - 1));
    out += char(0);
    out += char(0);
    for (QRgb c : table) {
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    // The comma opens the image descriptor: position (0, 0), full size, and a zero flag byte for
    // no local colour table and no interlacing.
    out += ',';
    put16(0);
    put16(0);
    put16(img.width());
    put16(img.height());
    out += char(0);
    // Fixed at 8 even when the table is smaller; codes 0 to 255 are then pixel indices, 256 is
    // clear and 257 the end, and codes start nine bits wide.
    const int minCode = 8;
    out += char(minCode);
    QByteArray data;
    quint32 acc = 0;
    int accBits = 0;
    // Adds the code above the bits still waiting and moves out whole bytes from the low end. Fewer
    // than 8 bits remain after a call, so the next nine always fit into acc.
    auto put = [&](int code) {
        acc |= quint32(code) << accBits;
        accBits += 9;
        while (accBits >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            accBits -= 8;
        }
    };
    const int clear = 1 << minCode;
    int sinceClear = 0;
    put(clear);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            // The clear must come before the decoder's table reaches 512 entries, as it would then
            // read ten-bit codes. 250 pixels after a clear take it to entry 506, so there is a
            // small reserve.
            if (sinceClear == 250) {
                put(clear);
                sinceClear = 0;
            }
            put(line[x]);
            ++sinceClear;
        }
    }
    put(clear + 1);
    // Sends the last incomplete byte; its unused high bits are zero.
    if (accBits > 0) data += char(acc & 0xFF);
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        // The length goes into one byte, hence the limit of 255 for a block. The last block may be
        // shorter, and the zero after the loop tells the reader that no more follow.
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

// A rounded light panel with a soft border, the background of a box of the report.
QImage ReportPanel(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(170, 170, 170), 1));
    p.setBrush(QColor(247, 247, 247));
    // The corners outside the curve stay white, so the panel suits white paper.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 8, 8);
    p.setPen(QPen(kOrange, 2));
    // The orange line stops 10 short of both sides, clear of the corners with their radius of 8.
    p.drawLine(QPointF(10, 3), QPointF(w - 10, 3));
    return img;
}

// The six report pictures, by file name.
std::map<QString, QImage> ReportPictures() {
    std::map<QString, QImage> out;
    QImage blank(5, 5, QImage::Format_RGB32);
    blank.fill(Qt::white);
    out["_blank.gif"] = blank;
    QImage dot(9, 9, QImage::Format_RGB32);
    dot.fill(Qt::white);
    {
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        // A circle 7 wide in a 9 x 9 picture leaves one white pixel on each side.
        p.drawEllipse(QRectF(1, 1, 7, 7));
    }
    out["_dot.gif"] = dot;
    QImage footer(615, 23, QImage::Format_RGB32);
    {
        QPainter p(&footer);
        VerticalGradient(p, footer.rect(), QColor(70, 70, 74), QColor(30, 30, 32));
        // The orange line is at the top of the footer and at the bottom of the header, so in both
        // it lies on the side towards the report's text.
        HLine(p, 0, 614, 0, kOrange);
    }
    out["_footer.gif"] = footer;
    out["_info_bg.gif"] = ReportPanel(286, 166);
    out["_memo_bg.gif"] = ReportPanel(286, 266);
    QImage top(615, 42, QImage::Format_RGB32);
    {
        QPainter p(&top);
        VerticalGradient(p, top.rect(), QColor(70, 70, 74), QColor(30, 30, 32));
        HLine(p, 0, 614, 41, kOrange);
        Wordmark(p, QPointF(12, 28), 18);
    }
    out["_top_bg.gif"] = top;
    return out;
}

// Expects resourcesDir to hold or receive report.qrc, with the pictures in report below it; the
// list names them relative to itself. False means that a file could not be opened, in which case
// the list may be incomplete.
bool WriteReportPictureFiles(const QString& resourcesDir) {
    QDir().mkpath(resourcesDir + "/report");
    QFile qrc(resourcesDir + "/report.qrc");
    // Truncate drops a previous list, so entries from an earlier run do not remain.
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream list(&qrc);
    list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/report\">\n";
    for (const auto& [name, image] : ReportPictures()) {
        QFile f(resourcesDir + "/report/" + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(GifBytes(image));
        list << "    <file alias=\"" << name << "\">report/" << name << "</file>\n";
    }
    list << "</qresource>\n</RCC>\n";
    return true;
}

// The application icon: a rounded dark tile with the lens mark and a play triangle.
QImage AppIcon(int size) {
    // Unlike the skin pictures this one keeps alpha, so the area round the rounded tile is
    // transparent.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The drawing below is laid out for 256 x 256 and scaled as vectors. At size 16 the factor is
    // 1/16, so the ring's 22-wide pen becomes about 1.4 pixels.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(58, 58, 62));
    tile.setColorAt(1, QColor(22, 22, 24));
    p.setPen(QPen(QColor(10, 10, 10), 4));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(10, 10, 236, 236), 48, 48);
    p.setPen(QPen(kOrange, 22));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 78, 78);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    QPolygonF play;
    play << QPointF(104, 86) << QPointF(170, 128) << QPointF(104, 170);
    p.drawPolygon(play);
    return img;
}

// ---------------------------------------------------------------------------------------------

struct GlyphFamily {
    // Pictures of a family have consecutive numbers from first on: 2011 with count 4 fills 2011 to
    // 2014. The table in DrawAll initialises the members by position, so their order matters.
    int first;
    int count;  // 4: disabled, normal, pressed, hover; 3: normal, pressed, hover
    int w, h;
    // The panel behind the button, which shows at the rounded corners.
    QColor under;
    double gw, gh;
    Glyph glyph;
};

// Translates a picture's offset within its family into a state. Offset 1 is Normal in a family of
// four but Pressed in one of three. The index must be below count, and any count other than 4 is
// read as three.
State StateOf(int index, int count) {
    if (count == 4) {
        static const State order[4] = {State::Disabled, State::Normal, State::Pressed,
                                       State::Hover};
        return order[index];
    }
    static const State order[3] = {State::Normal, State::Pressed, State::Hover};
    return order[index];
}

// Builds the complete set of numbered pictures in memory; main compares it with the listed sizes
// before saving. Numbers are map keys, so a number used twice would silently replace the earlier
// picture.
std::map<int, QImage> DrawAll() {
    std::map<int, QImage> out;
    const std::vector<GlyphFamily> families = {
        {2011, 4, 52, 25, kTopBarFace, 17, 13, FolderGlyph},
        {2015, 4, 52, 25, kTopBarFace, 17, 13, MapGlyph},
        {2021, 4, 52, 25, kTopBarFace, 17, 13, CameraGlyph},
        {2025, 4, 52, 25, kTopBarFace, 14, 14, GearGlyph},
        {2063, 4, 52, 25, kTopBarFace, 16, 14, PrinterGlyph},
        {2267, 4, 52, 25, kTopBarFace, 16, 13, FullScreenGlyph},
        {2271, 3, 52, 25, kTopBarFace, 15, 15, InfoGlyph},
        {2031, 4, 24, 16, kTopBarFace, 9, 8, MinimiseGlyph},
        {2036, 3, 24, 16, kTopBarFace, 7, 7, CloseGlyph},
        {2041, 4, 23, 16, kTransportPanel, 10, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, false, true); }},
        {2045, 4, 23, 16, kTransportPanel, 11, 9,
         [](QPainter& p, const QRectF& g, const QColor& c) { BookmarkJumpGlyph(p, g, c, false); }},
        {2051, 4, 23, 16, kTransportPanel, 11, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, false, false); }},
        {2155, 4, 23, 16, kTransportPanel, 8, 9, PlayGlyph},
        {2161, 4, 23, 16, kTransportPanel, 8, 9, PauseGlyph},
        {2165, 4, 23, 16, kTransportPanel, 11, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, true, false); }},
        {2171, 4, 23, 16, kTransportPanel, 11, 9,
         [](QPainter& p, const QRectF& g, const QColor& c) { BookmarkJumpGlyph(p, g, c, true); }},
        {2175, 4, 23, 16, kTransportPanel, 10, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, true, true); }},
        {2181, 4, 23, 16, kTransportPanel, 12, 9,
         [](QPainter& p, const QRectF& g, const QColor& c) { SpeakerGlyph(p, g, c, false); }},
        {2191, 4, 24, 22, kMemoCaption, 13, 12, MemoGlyph},
        {2238, 4, 24, 22, kFilterPanel, 12, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { SortGlyph(p, g, c, true); }},
        {2242, 4, 24, 22, kFilterPanel, 12, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { SortGlyph(p, g, c, false); }},
        {2246, 4, 23, 16, kSeekPanel, 8, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { PlusMinusGlyph(p, g, c, false); }},
        {2254, 4, 23, 16, kSeekPanel, 8, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { PlusMinusGlyph(p, g, c, true); }},
        {2213, 3, 52, 25, kWindowBody, 11, 14,
         [](QPainter& p, const QRectF& g, const QColor& c) { LockGlyph(p, g, c, false); }},
        {2216, 3, 52, 25, kWindowBody, 11, 14,
         [](QPainter& p, const QRectF& g, const QColor& c) { LockGlyph(p, g, c, true); }},
        {2234, 4, 24, 16, kWindowBody, 11, 11, ZoomGlyph},
        {2287, 3, 24, 16, kWindowBody, 10, 8, ExpandGlyph},
        {2264, 3, 32, 25, kWindowBody, 15, 12, FolderGlyph},
    };
    // Face height decides the corner radius: 2.5 for the faces 16 high and 3 for the taller ones.
    for (const GlyphFamily& f : families) {
        for (int i = 0; i < f.count; ++i) {
            out[f.first + i] = GlyphButton(f.w, f.h, StateOf(i, f.count), f.under, f.gw, f.gh,
                                           f.glyph, f.h <= 16 ? 2.5 : 3.0);
        }
    }
    // Muted: the speaker with a cross, the same face in every state.
    out[2186] = GlyphButton(
        23, 16, State::Normal, kTransportPanel, 12, 9,
        [](QPainter& p, const QRectF& g, const QColor& c) { SpeakerGlyph(p, g, c, true); });
    // Plain faces with captions drawn by the buttons.
    for (int i = 0; i < 4; ++i) {
        // The glyph is a function that draws nothing. An empty std::function would throw when
        // GlyphButton calls it, so it cannot be left out.
        out[2250 + i] = GlyphButton(
            30, 16, StateOf(i, 4), kSeekPanel, 0, 0, [](QPainter&, const QRectF&, const QColor&) {},
            2.5);
    }
    for (int i = 0; i < 3; ++i) {
        out[2231 + i] = GlyphButton(
            60, 22, StateOf(i, 3), kDialogBody, 0, 0,
            [](QPainter&, const QRectF&, const QColor&) {}, 3.0);
    }
    // Kind filters and the time-set switch.
    for (int i = 0; i < 3; ++i) {
        // The three filter states share a loop: ticked pictures start at 2198, 2219 and 2277, and
        // the unticked ones follow three numbers later.
        const State s = StateOf(i, 3);
        out[2198 + i] = CheckFace(54, 23, s, true, kNormalKind, kFilterPanel);
        out[2201 + i] = CheckFace(54, 23, s, false, kNormalKind, kFilterPanel);
        out[2219 + i] = CheckFace(54, 23, s, true, kEventKind, kFilterPanel);
        out[2222 + i] = CheckFace(54, 23, s, false, kEventKind, kFilterPanel);
        out[2277 + i] = CheckFace(54, 23, s, true, kOrange, kWindowBody);
        out[2280 + i] = CheckFace(54, 23, s, false, kOrange, kWindowBody);
    }
    // Four states, where offset 0 is the selected look drawn by OptionFace.
    for (int i = 0; i < 4; ++i) out[2260 + i] = OptionFace(60, 20, StateOf(i, 4));

    // Message icons.
    for (int i = 0; i < 4; ++i) out[2227 + i] = MessageIcon(i);

    // Strips.
    out[2002] = ScrollStrip();
    // The channel strips below get the colour of the panel they lie on, so the rows above and
    // under the groove cannot be told from it.
    out[2003] = ThumbStrip();
    out[2004] = ChannelStrip(kSeekPanel, kOrange);
    out[2005] = ChannelStrip(kTransportPanel, kAmber);
    out[2290] = ChannelStrip(QColor(34, 34, 36), kAmber);
    out[2010] = ListIconStrip(kNormalKind);
    out[2019] = ListIconStrip(kEventKind);
    out[2020] = ListIconStrip(kUserKind);
    // Pointers into the map are fine here: std::map does not move its elements when others are
    // inserted, so the three addresses stay valid while the arguments are being created.
    PinPictures(true, &out[2195], &out[2196], &out[2197]);
    PinPictures(false, &out[2204], &out[2205], &out[2206]);

    // Window backgrounds.
    out[2001] = MainBackground();
    // Small and large map windows differ in the flag as well as in size; it decides about the top
    // bar.
    out[2006] = MapBackground(300, 150, false);
    out[2007] = MapBackground(500, 600, true);
    out[2008] = DialogBackground(364, 150, false);
    out[2276] = DialogBackground(364, 121, false);
    out[2274] = AboutBackground();
    out[2275] = LinkFace();
    out[2009] = MemoBackground();
    out[2291] = ConfigBackground(746, 354);
    out[2258] = ConfigBackground(746, 396);
    // A plain orange strip without further drawing.
    out[2259] = NewImage(10, 2, kOrange);
    out[2284] = SecondCameraBackground(224, 186);
    out[2285] = SecondCameraBackground(664, 537);
    {
        // Title plate above the video: a tab whose text sits low, like the camera title's.
        QImage plate = NewImage(228, 22, QColor(30, 30, 32));
        QPainter p(&plate);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Given in picture coordinates, rows 3 to 22. The smaller plate below reuses it although
        // its shape starts at row 0, so its first rows have the plain upper colour.
        QLinearGradient g(0, 3, 0, 22);
        g.setColorAt(0, QColor(58, 58, 62));
        g.setColorAt(1, QColor(34, 34, 36));
        p.setPen(QPen(QColor(84, 84, 88), 1));
        p.setBrush(g);
        // Ends at y = 27.5, past the 22 rows of the picture, so the lower rounded corners are cut
        // off and the tab is open at the bottom.
        p.drawRoundedRect(QRectF(0.5, 3.5, 227, 24), 4, 4);
        p.setPen(QPen(kOrange, 1));
        p.drawLine(QPointF(40, 4.5), QPointF(188, 4.5));
        // A painter is still active on plate; QImage makes a full copy in that case, so the stored
        // picture is independent of it.
        out[2283] = plate;
        QImage small = NewImage(104, 18, QColor(30, 30, 32));
        QPainter q(&small);
        q.setRenderHint(QPainter::Antialiasing, true);
        q.setPen(QPen(QColor(84, 84, 88), 1));
        q.setBrush(g);
        // The same trick as above: 22.5 lies below the picture's 18 rows, and just the upper
        // corners are round.
        q.drawRoundedRect(QRectF(0.5, 0.5, 103, 22), 4, 4);
        out[2286] = small;
    }

    // Gauge needles over the dial of the background.
    for (int k = 0; k < nv::kGaugeImages; ++k) {
        // Needs picture 2001 with its dial, so the loop has to follow MainBackground. Needle k
        // takes two numbers, its picture at first + 2k and the mask at the next: k = 3 gives first
        // + 6 and first + 7.
        GaugePictures(out[2001], k, &out[nv::kGaugeFirstPicture + 2 * k],
                      &out[nv::kGaugeFirstPicture + 2 * k + 1]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Buttons of the map page: drawn over the map itself, so a translucent dark tile with alpha
// keeps them readable on light and dark tiles alike.

// The tile: rounded, dark, a light hairline; `accent` rings it in orange (a mode that is on).
QImage MapTile(int size, bool accent) {
    // Premultiplied alpha is the format QPainter blends into most directly; main converts to plain
    // ARGB32 before saving.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // An alpha of 225 out of 255 makes the tile about 88% opaque, so the map shines through
    // slightly while the glyph keeps its contrast.
    g.setColorAt(0, QColor(62, 62, 66, 225));
    g.setColorAt(1, QColor(30, 30, 32, 225));
    p.setBrush(g);
    p.setPen(QPen(accent ? kOrange : QColor(120, 120, 124, 230), 1));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 36), 1));
    // A faint white line under the upper edge, kept clear of the corners, gives the tile the same
    // raised look as the skin's faces.
    p.drawLine(QPointF(3.5, 1.5), QPointF(size - 3.5, 1.5));
    return img;
}

QImage MapButton(int size, bool accent, double gw, double gh, const Glyph& glyph,
                 const QColor& colour = kGlyph) {
    // Tile first, then the glyph centred on it: a 14 x 14 glyph on a 24 tile starts at (5, 5).
    // These buttons have a single picture and no states.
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
    // Length of an arrow along each axis, 36% of the box: about 5 pixels in a box of 14, so
    // opposite arrows leave a gap of about 4.
    const double a = g.width() * 0.36;
    const QPointF corners[4] = {g.topLeft(), g.topRight(), g.bottomRight(), g.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        const QPointF k = corners[i];
        // The signs point from the corner towards the middle of the box. Corners go clockwise from
        // the upper left, so the upper right has (-1, 1) and the lower right (-1, -1).
        const double sx = (i == 1 || i == 2) ? -1 : 1;
        const double sy = (i >= 2) ? -1 : 1;
        // The arrow's tip at the corner (out) or a short way inside it (in).
        const QPointF tip = out ? k : k + QPointF(sx * a, sy * a);
        const QPointF tail = out ? k + QPointF(sx * a, sy * a) : k;
        // The barbs run from the tip back towards the tail. With the tip at the corner that is
        // inwards, and with the tip inside it is outwards, so the signs flip.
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
    // A box 12 high gives a letter of 15 pixels. The text box is widened by 2 on all sides to 16 x
    // 16 so that the larger letter has room.
    p.setFont(ArtFont(g.height() * 1.25, true));
    p.drawText(g.adjusted(-2, -2, 2, 2), Qt::AlignCenter, letter);
}

// A satellite: body, two panels and a dish arc.
void SatelliteGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    p.save();
    // Moves the origin to the centre and turns the axes 45 degrees anticlockwise, so the satellite
    // can be described along straight axes. The save and restore pair undoes both.
    p.translate(g.center());
    p.rotate(-45);
    // The satellite is 14 units wide: panels from -7 to -3 and from 3 to 7, and the body from -2
    // to 2. The gaps of one unit separate them.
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
    // Begins at 200 degrees and sweeps 140 to 340, the lower part of the ellipse, so the dish
    // bulges away from the body.
    p.drawArc(QRectF(-2.5 * u, 2.2 * u, 5 * u, 4 * u), 200 * 16, 140 * 16);
    p.restore();
}

// Cross hairs around the vehicle: the map follows it.
void FollowGlyph(QPainter& p, const QRectF& g, const QColor& c) {
    const QPointF m = g.center();
    // For a box of 16 the ring's radius is 5.5 and the hairs run from 8 out to 4, so they cross
    // the ring and stop short of the dot of radius 2.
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

// Numbered as the page's resources: 202 large map, 203 Daum, 204 Google, 205 road map,
// 206 satellite, 207 stop following (shown while following), 208 follow, 209 small map,
// 210 zoom in, 211 zoom out.
std::map<int, QImage> DrawMapButtons() {
    // Keys become the file names in main. This map is kept apart from DrawAll's, whose pictures
    // lose their alpha when saved and are checked against the skin list.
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
    // Both follow buttons use the same glyph; the active one differs by its orange ring and orange
    // strokes.
    out[207] = MapButton(24, true, 16, 16, FollowGlyph, kOrange);
    out[208] = MapButton(24, false, 16, 16, FollowGlyph);
    // The zoom buttons are smaller, 18 instead of 24, with an 8 x 8 sign starting at (5, 5).
    out[210] = MapButton(18, false, 8, 8, [](QPainter& p, const QRectF& g, const QColor& c) {
        PlusMinusGlyph(p, g, c, true);
    });
    out[211] = MapButton(18, false, 8, 8, [](QPainter& p, const QRectF& g, const QColor& c) {
        PlusMinusGlyph(p, g, c, false);
    });
    return out;
}

}  // namespace

// A contact sheet of the small pictures, enlarged, to look at them side by side.
bool WriteSheet(const std::map<int, QImage>& pictures, const QString& file, int scale) {
    QImage sheet(1600, 1200, QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 90));
    QPainter p(&sheet);
    p.setFont(ArtFont(10));
    int x = 4, y = 4, rowHeight = 0;
    for (const auto& [number, image] : pictures) {
        // Leaves out wide pictures such as the window backgrounds, and keeps gauge pictures whose
        // number is a multiple of eight, so the many needles do not fill the sheet.
        if (image.width() > 140 || (nv::IsGaugePicture(number) && number % 8 != 0)) continue;
        const QSize size = image.size() * scale;
        // Starts a new row when the picture would pass the right edge. The row just finished
        // counts with its tallest picture, and 16 more pixels make room for the number written 11
        // below each picture.
        if (x + size.width() > sheet.width()) {
            x = 4;
            y += rowHeight + 16;
            rowHeight = 0;
        }
        // Without smooth scaling set, enlarged pixels stay sharp blocks, so single pixels can be
        // judged.
        p.drawImage(QRect(QPoint(x, y), size), image);
        p.setPen(Qt::white);
        p.drawText(QPointF(x, y + size.height() + 11), QString::number(number));
        x += size.width() + 6;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The suffix of the file name chooses the image format; false means that it could not be
    // written.
    return sheet.save(file);
}

int main(int argc, char** argv) {
    // Needed before anything is drawn, because Qt's fonts depend on a running QGuiApplication.
    QGuiApplication app(argc, argv);
    // The sheet mode draws the pictures and writes the one file, without the size check or the
    // resource files. Its exit code is 0 or 1, while wrong arguments give 2.
    if (argc == 4 && QString(argv[1]) == "--sheet") {
        return WriteSheet(DrawAll(), QString::fromLocal8Bit(argv[2]), QString(argv[3]).toInt()) ? 0
                                                                                                : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: nuvoviewer-skinart OUT_DIR | --sheet FILE SCALE\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // Drawn completely before the first file is opened, so a wrong picture is found while the old
    // files are still untouched.
    const std::map<int, QImage> pictures = DrawAll();

    // Every listed number must be drawn at its size, and nothing else.
    int failures = 0;
    // Reports each mismatch and counts it instead of stopping, so one run shows the whole list of
    // missing or wrongly sized pictures.
    auto check = [&](int number, int w, int h) {
        auto it = pictures.find(number);
        if (it == pictures.end() || it->second.width() != w || it->second.height() != h) {
            std::fprintf(stderr, "skinart: picture %d missing or not %dx%d\n", number, w, h);
            ++failures;
        }
    };
    for (const nv::SkinPictureSize& s : nv::kSkinPictures) check(s.number, s.width, s.height);
    for (int n = nv::kGaugeFirstPicture; n < nv::kGaugeFirstPicture + 2 * nv::kGaugeImages; ++n) {
        check(n, nv::kGaugeWidth, nv::kGaugeHeight);
    }
    // The loops above prove that listed pictures exist; the count then reveals extra ones. One
    // surplus number makes the map larger by one even when the checks have passed.
    if (pictures.size() != std::size(nv::kSkinPictures) + 2 * nv::kGaugeImages) {
        std::fprintf(stderr, "skinart: pictures drawn that are not listed\n");
        ++failures;
    }
    if (failures) return 1;

    // The list lies beside OUT_DIR and names the files as skin/NUMBER.png relative to itself, so
    // OUT_DIR has to be a directory called skin for the entries to resolve.
    QFile qrc(outDir + "/../skin.qrc");
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "skinart: cannot write skin.qrc\n");
        return 1;
    }
    QTextStream list(&qrc);
    list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
    for (const auto& [number, image] : pictures) {
        const QString name = QString::number(number) + ".png";
        // Palette pictures keep their format, which the scroll strip needs. The others are saved
        // as 24-bit RGB without alpha, as their transparency is given by mask pictures.
        QImage out = image.format() == QImage::Format_Indexed8
                         ? image
                         : image.convertToFormat(QImage::Format_RGB888);
        if (!out.save(outDir + "/" + name, "PNG")) {
            std::fprintf(stderr, "skinart: cannot write %s\n", qPrintable(name));
            return 1;
        }
        list << "    <file alias=\"" << name << "\">skin/" << name << "</file>\n";
    }
    // A second prefix in the same list for the application icon, which is written after the list
    // text but before any resource compiler can read it.
    list << "</qresource>\n<qresource prefix=\"/icon\">\n";
    list << "    <file alias=\"128.png\">icon/128.png</file>\n";
    list << "</qresource>\n</RCC>\n";
    QDir().mkpath(outDir + "/../icon");
    if (!AppIcon(256).save(outDir + "/../icon/128.png", "PNG")) {
        std::fprintf(stderr, "skinart: cannot write the application icon\n");
        return 1;
    }
    // The desktop's icon theme sizes, each drawn at its own size so small ones stay crisp.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // arg() replaces both marks with the size, so 48 gives icon/hicolor/48x48.
        const QString dir = outDir + QStringLiteral("/../icon/hicolor/%1x%1").arg(size);
        QDir().mkpath(dir);
        if (!AppIcon(size).save(dir + "/nuvoviewer.png", "PNG")) {
            std::fprintf(stderr, "skinart: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    // The parent of OUT_DIR serves as the resource directory, so report.qrc ends up next to
    // skin.qrc.
    if (!WriteReportPictureFiles(outDir + "/..")) {
        std::fprintf(stderr, "skinart: cannot write the report pictures\n");
        return 1;
    }
    // The map page's buttons keep their alpha; the page lists them itself.
    const QString mapDir = outDir + QStringLiteral("/../maps");
    QDir().mkpath(mapDir);
    for (const auto& [number, image] : DrawMapButtons()) {
        // Converts from premultiplied to plain ARGB32 and so keeps the translucent tile, where the
        // RGB888 used for the skin pictures would drop it.
        if (!image.convertToFormat(QImage::Format_ARGB32)
                 .save(mapDir + QStringLiteral("/%1.png").arg(number), "PNG")) {
            std::fprintf(stderr, "skinart: cannot write map button %d\n", number);
            return 1;
        }
    }
    // The count covers the skin pictures including needles and masks, but not the icons, report
    // pictures or map buttons.
    std::printf("skinart: %zu pictures written to %s\n", pictures.size(), qPrintable(outDir));
    return 0;
}
