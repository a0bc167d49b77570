#pragma once
// CSkinStatic: a text label with its own background colour. Pressing it asks its window to move,
// so labels never take clicks.

#include <QColor>
#include <QWidget>

namespace nv {

class CSkinStatic : public QWidget {
    Q_OBJECT
  public:
    explicit CSkinStatic(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // Qt alignment flags; single line.
    void setTextFormat(Qt::Alignment format) {
        format_ = format;
        update();
    }
    Qt::Alignment textFormat() const { return format_; }
    // Lines too long for the width wrap at spaces, and "\n" starts a line; single line when off.
    void setWordWrap(bool on) {
        wordWrap_ = on;
        update();
    }
    void setTextColour(const QColor& c) {
        textColour_ = c;
        update();
    }
    void setBackgroundColour(const QColor& c) {
        backgroundColour_ = c;
        update();
    }
    QColor textColour() const { return textColour_; }
    QColor backgroundColour() const { return backgroundColour_; }

  signals:
    // The left button went down: the window starts moving as if by its title bar.
    void dragRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QString text_;
    Qt::Alignment format_ = Qt::AlignCenter;
    QColor textColour_{8, 3, 69};
    bool wordWrap_ = false;
    QColor backgroundColour_{236, 232, 213};
};

}  // namespace nv
