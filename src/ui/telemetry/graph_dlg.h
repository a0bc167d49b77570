#pragma once
// CGraphDlg: the strip under the seek bar that draws the whole recording's speed and G level
// second by second, with a bookmark pin every 5 seconds to jump there and add or remove a
// bookmark.

#include <QDialog>
#include <QPolygon>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "telemetry/telemetry_model.h"

namespace nv {

class CColorToolTip;
class CxSkinButton;

// What the graph needs of the main window.
struct GraphHost {
    std::function<int()> engineState;        // the main engine's state
    std::function<void(int second)> jumpTo;  // JumpToSecond (pauses)
    std::function<int(int second)> addBookmark;
    std::function<int(int second)> removeBookmark;
    std::function<void()> play;  // the play command
    // The Yes / No question with its top-left corner at `at` (screen); 1 for Yes.
    std::function<int(const QString& text, const QPoint& at)> ask;
};

class CGraphDlg : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStep = 5;
    static constexpr int kFirstButtonId = 25000;

    CGraphDlg(QWidget* mainWindow, GraphHost host);

    // Takes the series of the recording just loaded and rebuilds the pins.
    void RebuildGraph(const Telemetry& telemetry, const std::vector<std::uint8_t>* flags,
                      int durationSec);
    // The two curves as drawn (empty without their series).
    QPolygon SpeedCurve() const;
    QPolygon GLevelCurve() const;
    // Pin k (second 5k); null when there is none.
    CxSkinButton* markedButton(int k) const;
    CxSkinButton* unmarkedButton(int k) const;
    int buttonCount() const { return int(marked_.size()); }
    CColorToolTip* toolTip() const { return tip_; }
    // Second k of the pin text ("%02d:%02d", or "%d %%" for a recording below one second).
    QString SecondText(int second) const;
    // A click on pin k (as the button's own click does).
    void PinClicked(int k);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void ClearButtons();
    QWidget* mainWindow_;
    GraphHost host_;
    CColorToolTip* tip_;
    int durationSec_ = 0;
    std::vector<std::int32_t> timelineX_;
    std::vector<std::int32_t> speeds_;
    std::vector<std::int32_t> gLevels_;
    std::vector<CxSkinButton*> marked_;  // element k for second 5k; element 0 unused
    std::vector<CxSkinButton*> unmarked_;
    int languageIndex_ = 0;
};

}  // namespace nv
