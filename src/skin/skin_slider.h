#pragma once
// CMySliderCtrl: the horizontal slider drawn from a channel strip and the thumb strip, with the
// click, drag, limit and mark rules of SliderModel.

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <vector>

#include "skin/slider_model.h"

namespace nv {

class CMySliderCtrl : public QWidget {
    Q_OBJECT
  public:
    explicit CMySliderCtrl(QWidget* parent = nullptr, int controlId = 0);

    int controlId() const { return controlId_; }

    // Channel picture number and sizes; the thumbs are cut from the thumb strip.
    void SetSliderImages(int channelPicture, int width, int height, int thumbWidth,
                         int thumbHeight);
    void SetSliderRange(int n);
    void SetSliderLimit(int n);
    void SetSliderPosition(int v);
    void SetSliderMark(int v);
    int GetSliderPosition() const { return model_.position; }
    // Drawn in the disabled bands; clicks and drags change nothing but are still reported.
    void setSliderEnabled(bool on);
    bool sliderEnabled() const { return model_.enabled; }

    const SliderModel& model() const { return model_; }
    // Marks drawn over the channel at slider positions (a trip's incidents), each with its tip.
    struct Mark {
        // A wedge from the top edge (an incident), or the bracket of a range's start or end.
        enum Shape { kWedge, kRangeStart, kRangeEnd };
        int position = 0;
        QColor colour;
        QString tip;
        Shape shape = kWedge;
    };
    void SetMarks(std::vector<Mark> marks);
    const std::vector<Mark>& marks() const { return marks_; }
    // The pixel of a position's mark; the mark nearest a pixel (within a few pixels), or -1.
    int MarkPixel(int position) const;
    int MarkAt(int x) const;

  signals:
    void mouseHovered(int controlId);     // the mouse rests on the slider
    void mouseLeft(int controlId);        // the mouse left it
    void pressed(int controlId);          // after a click moved the position (or not)
    void releasedChanged(int controlId);  // capture ended with a changed position
    void released(int controlId);         // capture ended, changed or not (after releasedChanged)
    void dragged(int controlId);          // the thumb moved while dragged

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void drawBand(QPainter& p, int band, int x0, int x1);

    int controlId_ = 0;
    SliderModel model_;
    QImage channel_;
    QImage thumbs_;  // the thumb strip with the key colour transparent
    std::vector<Mark> marks_;
};

}  // namespace nv
