#pragma once
// CColorToolTip: a borderless pop-up that shows a short text centred above a point and hides
// itself after its display time.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace nv {

class CColorToolTip : public QWidget {
    Q_OBJECT
  public:
    // The colours a tip has until it is given others.
    static inline const QColor kDefaultBackground{249, 249, 238};
    static inline const QColor kDefaultText{0, 0, 0};
    static inline const QColor kDefaultBorder{155, 110, 53};

    explicit CColorToolTip(QWidget* owner = nullptr);

    // Sizes the pop-up; it starts hidden.
    void CreateToolTip(int width, int height);
    // Shows `text` centred on x with its bottom edge 2 pixels above y (screen coordinates) and
    // starts the display time anew.
    void ShowToolTip(const QString& text, int x, int y);
    void HideToolTip();

    void setDisplayTime(int ms) { displayTimeMs_ = ms; }
    int displayTime() const { return displayTimeMs_; }
    void setColours(const QColor& text, const QColor& background, const QColor& border);
    QString text() const { return text_; }
    // Milliseconds until the pop-up hides itself; -1 when it is not counting.
    int remainingDisplayTime() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QColor backgroundColour_ = kDefaultBackground;
    QColor textColour_ = kDefaultText;
    QColor borderColour_ = kDefaultBorder;
    int displayTimeMs_ = 500;
    QTimer hideTimer_;
};

}  // namespace nv
