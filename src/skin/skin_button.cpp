/*
 * Draws a button from face pictures and follows the mouse to choose among them. The mouse and
 * focus handlers change tracking_ and the down state, currentLook reduces these to one look, and
 * paintEvent draws that look with border, focus frame and caption on top. Most look signals are
 * sent from paintEvent, so a repaint without a change of state sends them again. SetSkinImages
 * also sets the shape, which hitButton uses to decide where a press counts.
 */
#include "skin/skin_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "skin/skin_image.h"

namespace nv {

namespace {

QPixmap Face(int number) {
    if (number == 0) return {};
    const QImage image = LoadSkinImage(number);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace

CxSkinButton::CxSkinButton(QWidget* parent, int controlId)
    : QAbstractButton(parent), controlId_(controlId) {
    textColour_ = palette().color(QPalette::ButtonText);
    activeTextColour_ = textColour_;
    // Hover is held in tracking_; enterEvent and leaveEvent call update() themselves, so Qt's own
    // hover repaints are not needed.
    setAttribute(Qt::WA_Hover, false);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

void CxSkinButton::SetFaces(int normal, int pressed, int hover, int disabled) {
    normal_ = Face(normal);
    pressed_ = Face(pressed);
    hover_ = Face(hover);
    // Assigned after normal_, which it may share. A non-zero number whose picture does not load
    // leaves it null, and the disabled button is then a plain fill.
    disabled_ = disabled ? Face(disabled) : normal_;
    update();
}

void CxSkinButton::SetSkin(int normal, int pressed, int hover, int disabled, int mask) {
    auto image = [](int n) { return n ? LoadSkinImage(n) : QImage(); };
    SetSkinImages(image(normal), image(pressed), image(hover),
                  disabled ? image(disabled) : QImage(), image(mask));
}

void CxSkinButton::SetSkinImages(const QImage& normal, const QImage& pressed, const QImage& hover,
                                 const QImage& disabled, const QImage& mask) {
    auto pixmap = [](const QImage& i) { return i.isNull() ? QPixmap() : QPixmap::fromImage(i); };
    normal_ = pixmap(normal);
    pressed_ = pixmap(pressed);
    hover_ = pixmap(hover);
    disabled_ = disabled.isNull() ? normal_ : pixmap(disabled);
    // A new skin undoes earlier setDrawMode, setBorder and setFocusMargin calls, so those must
    // come after it.
    drawMode_ = kDrawCopy;
    border_ = false;
    focusMargin_ = 0;
    maskImage_ = mask;
    if (!mask.isNull()) {
        region_ = RegionFromMask(mask);
        resize(mask.size());
        // An all-white mask leaves an empty shape: the button can be neither seen nor clicked.
        // setMask takes an empty region as "no mask", so a pixel off the widget stands in.
        setMask(region_.isEmpty() ? QRegion(-1, -1, 1, 1) : region_);
    } else {
        region_ = QRegion();
        clearMask();
    }
    update();
}

// Down is tested before hover, so a held button looks pressed with the mouse over it. Hover needs
// a normal face as well as a hover one; lacking either, the normal look is used.
CxSkinButton::Look CxSkinButton::currentLook() const {
    if (!isEnabled()) return kLookDisabled;
    if (isDown()) return kLookPressed;
    if (tracking_ && !hover_.isNull() && !normal_.isNull()) return kLookHover;
    return kLookNormal;
}

void CxSkinButton::drawFace(QPainter& p, const QPixmap& face) {
    switch (drawMode_) {
        case kDrawCopy:
            p.drawPixmap(0, 0, face);
            break;
        case kDrawStretch:
            p.drawPixmap(rect(), face);
            break;
        case kDrawTile:
            p.drawTiledPixmap(rect(), face);
            break;
    }
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor buttonFace = palette().color(QPalette::Button);
    QColor caption = textColour_;
    bool sunken = false;
    switch (currentLook()) {
        case kLookDisabled:
            if (disabled_.isNull()) {
                p.fillRect(rect(), buttonFace);
            } else {
                drawFace(p, disabled_);
            }
            break;
        case kLookPressed:
            sunken = true;
            if (pressed_.isNull()) {
                p.fillRect(rect(), buttonFace);
            } else {
                drawFace(p, pressed_);
                caption = activeTextColour_;
                emit activeLookShown(controlId_);
            }
            break;
        case kLookHover:
            drawFace(p, hover_);
            caption = activeTextColour_;
            emit activeLookShown(controlId_);
            break;
        case kLookNormal:
            if (normal_.isNull()) {
                p.fillRect(rect(), buttonFace);
            } else {
                emit normalLookShown(controlId_);
                drawFace(p, normal_);
            }
            break;
    }
    if (border_) {
        const QRect r = rect().adjusted(0, 0, -1, -1);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        p.setPen(sunken ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (focusMargin_ > 0 && hasFocus()) {
        p.setPen(QPen(caption, 1, Qt::DotLine));
        // drawRect's outline reaches one pixel beyond the rectangle's size, hence the extra 1:
        // with margin 3 in a width of 80 it runs from 3 to 76, leaving 3 pixels on both sides.
        p.drawRect(
            rect().adjusted(focusMargin_, focusMargin_, -focusMargin_ - 1, -focusMargin_ - 1));
    }
    if (!text().isEmpty()) {
        const int inset = focusMargin_ + 2;
        // Only the top edge moves by textOffset_, so a vertically centred caption shifts by half
        // of it: 4 lowers it by 2.
        const QRect textRect = rect().adjusted(inset, textOffset_, -inset, 0);
        const Qt::Alignment align =
            textFormat_ == Qt::Alignment() ? Qt::Alignment(Qt::AlignCenter) : textFormat_;
        p.setPen(caption);
        p.setFont(font());
        p.drawText(textRect, int(align) | Qt::TextSingleLine, text());
    }
}

void CxSkinButton::enterEvent(QEnterEvent* event) {
    if (!tracking_) {
        tracking_ = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event) {
    // Sent here as well as from painting, so listeners hear of the leave even when there is no
    // normal face to draw.
    emit normalLookShown(controlId_);
    tracking_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CxSkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // With this cleared, a press dragged off the button shows the normal face, not the hover
        // one.
        tracking_ = false;
        buttonDown_ = true;
    }
    QAbstractButton::mousePressEvent(event);
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) buttonDown_ = false;
    QAbstractButton::mouseReleaseEvent(event);
    // Released over the button: it is hovered again.
    if (rect().contains(event->position().toPoint())) tracking_ = true;
    update();
}

void CxSkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick double click is two clicks: the second press counts like the first.
    mousePressEvent(event);
}

void CxSkinButton::focusOutEvent(QFocusEvent* event) {
    // Losing focus with the left button held ends the press, so the button is not left drawn
    // pressed.
    if (buttonDown_) {
        buttonDown_ = false;
        setDown(false);
    }
    QAbstractButton::focusOutEvent(event);
}

bool CxSkinButton::hitButton(const QPoint& pos) const {
    // hasMask looks at the picture, not the region, so an all-white mask still counts as a mask
    // and no point hits.
    if (!hasMask()) return rect().contains(pos);
    return region_.contains(pos);
}

}  // namespace nv
