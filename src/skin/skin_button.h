#pragma once
// CxSkinButton: a push button drawn from up to four face pictures chosen by its state, shaped by
// an optional mask picture, with its caption drawn over the face.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRegion>

namespace nv {

class CxSkinButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum DrawMode { kDrawCopy = 0, kDrawStretch = 1, kDrawTile = 2 };

    explicit CxSkinButton(QWidget* parent = nullptr, int controlId = 0);

    int controlId() const { return controlId_; }
    void setControlId(int id) { controlId_ = id; }

    // Face pictures by number (0 for none). A disabled number of 0 makes the normal face serve
    // when disabled. A mask shapes the button and sizes it to the mask, without moving it.
    void SetSkin(int normal, int pressed, int hover, int disabled, int mask = 0);
    // The same from pictures already loaded (null images for none).
    void SetSkinImages(const QImage& normal, const QImage& pressed, const QImage& hover,
                       const QImage& disabled, const QImage& mask = QImage());
    // Replaces the faces only; draw mode, border and focus margin stay as they are.
    void SetFaces(int normal, int pressed, int hover, int disabled);

    void setDrawMode(DrawMode mode) {
        drawMode_ = mode;
        update();
    }
    DrawMode drawMode() const { return drawMode_; }
    void setTextColour(const QColor& c) {
        textColour_ = c;
        update();
    }
    void setActiveTextColour(const QColor& c) {
        activeTextColour_ = c;
        update();
    }
    QColor textColour() const { return textColour_; }
    QColor activeTextColour() const { return activeTextColour_; }
    // Qt alignment flags for the caption; 0 means centred both ways. Always one line.
    void setTextFormat(Qt::Alignment format) {
        textFormat_ = format;
        update();
    }
    void setTextOffset(int pixelsDown) {
        textOffset_ = pixelsDown;
        update();
    }
    void setFocusMargin(int margin) {
        focusMargin_ = margin;
        update();
    }
    void setBorder(bool on) {
        border_ = on;
        update();
    }

    bool hasMask() const { return !maskImage_.isNull(); }
    const QRegion& shape() const { return region_; }
    bool tracking() const { return tracking_; }

    // The face the button shows now (for tests and for windows that copy it).
    enum Look { kLookDisabled, kLookPressed, kLookHover, kLookNormal };
    Look currentLook() const;

  signals:
    // The hover or pressed face is drawn.
    void activeLookShown(int controlId);
    // The normal face is drawn, or the mouse left the button.
    void normalLookShown(int controlId);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    void drawFace(QPainter& p, const QPixmap& face);

    int controlId_ = 0;
    QPixmap normal_, pressed_, hover_, disabled_;
    QImage maskImage_;
    QRegion region_;
    DrawMode drawMode_ = kDrawStretch;
    QColor textColour_;
    QColor activeTextColour_;
    Qt::Alignment textFormat_ = {};
    int textOffset_ = 0;
    int focusMargin_ = 0;
    bool border_ = false;
    bool tracking_ = false;
    bool buttonDown_ = false;
};

}  // namespace nv
