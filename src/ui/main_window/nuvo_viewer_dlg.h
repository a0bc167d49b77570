#pragma once
// CNuvoViewerDlg: the main window. This file covers its construction: every control at its
// layout rectangle with its faces, captions, fonts, colours and tool tips, the initial look, and
// the window's own behaviour (captionless, dragged by any free point or label).

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <array>
#include <map>
#include <optional>

#include "app/app_paths.h"
#include "app/settings.h"
#include "ui/main_window/control_ids.h"

class QListWidget;
class QPushButton;

namespace nv {

class CxSkinButton;
class CMySliderCtrl;
class CSkinStatic;
class CSkinEdit;
class CColorToolTip;
class WindowMover;

inline constexpr int kGaugeImageCount = 88;

// What the window is built from: its files, and the language and screen when a caller (a test,
// a screenshot) fixes them instead of the system.
struct MainWindowOptions {
    AppPaths paths;
    std::optional<int> languageIndex;
    std::optional<QSize> screenSize;
    // The maker's web address shown by the about window when the settings give none.
    QString defaultWebAddress = QStringLiteral("www.merivex-soltis.example");
};

class CNuvoViewerDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CNuvoViewerDlg(const MainWindowOptions& options, QWidget* parent = nullptr);
    ~CNuvoViewerDlg() override;

    int languageIndex() const { return languageIndex_; }
    int layoutIndex() const { return layoutIndex_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    const ViewerSettings& settings() const { return settings_; }
    const AppPaths& paths() const { return paths_; }
    QString webAddress() const { return webAddress_; }

    const QFont& normalFont() const { return normalFont_; }
    const QFont& boldFont() const { return boldFont_; }
    const QFont& largeBoldFont() const { return largeBoldFont_; }

    // Controls by identifier (buttons and sliders); nullptr for an unknown identifier.
    CxSkinButton* button(int id) const;
    CMySliderCtrl* slider(int id) const;
    CSkinEdit* memoDisplay() const { return memoDisplay_; }
    CxSkinButton* gaugeImage(int k) const { return gauge_.at(size_t(k)); }
    int gaugeIndex() const { return gaugeIndex_; }
    QListWidget* rowMap() const { return rowMap_; }

    CSkinStatic* memoCaption() const { return memoCaption_; }
    CSkinStatic* positionLabel() const { return positionLabel_; }
    CSkinStatic* fileNameLabel() const { return fileNameLabel_; }
    CSkinStatic* speedLabel() const { return speedLabel_; }
    CSkinStatic* distanceCaption() const { return distanceCaption_; }
    CSkinStatic* distanceValue() const { return distanceValue_; }
    CSkinStatic* averageMaxCaption() const { return averageMaxCaption_; }
    CSkinStatic* averageMaxValue() const { return averageMaxValue_; }
    CSkinStatic* gValueCaption() const { return gValueCaption_; }
    CSkinStatic* speedCaption() const { return speedCaption_; }

    CColorToolTip* positionToolTip() const { return positionTip_; }
    CColorToolTip* volumeToolTip() const { return volumeTip_; }
    CColorToolTip* brightnessToolTip() const { return brightnessTip_; }

    ControlMode controlMode() const { return mode_; }
    // Sets the enabled and shown states of the controls for a mode, and for Empty and Listed
    // clears the texts of the recording.
    void SetControlMode(ControlMode mode);
    // Shows gauge image k (0 to 87) and hides the one shown before.
    void ShowGaugeImage(int k);
    // The title above the video: "◑" when mirrored, an ideographic space, "Camera 1".
    static QString CameraTitle(bool mirrored, int cameraRow, int languageIndex);

    int readyMapCount() const { return readyMapCount_; }

    // Exit command: asks, then saves the settings, removes the work files and closes.
    void ExitViewer();

    // Timers (identifier and period beside each).
    QTimer sliderRepaintTimer;  // 1: 100 ms, one-shot: repaint the three sliders
    QTimer positionTimer;       // 2: 1000 ms: position update
    QTimer secondCameraTimer;   // 3: 200 ms, one-shot: show the second-camera window
    QTimer mapTimer;            // 4: 1000 ms: map follow-up
    QTimer mapWaitTimer;        // 5: 10000 ms, one-shot: stop waiting for the map pages
    QTimer printStepTimer;      // 7: 100 ms, one-shot: print step
    QTimer printTimer;          // 9: 1000 ms, one-shot: print step
    QTimer busyTimer;           // 14: 3000 / 6000 ms, one-shot: clear the busy flag

    // Controller values the construction sets up.
    int seekThumbX = 0;
    int volume = 50;
    int brightness = 50;
    int speedIndex = 3;
    int mirrorCam1 = 0;
    int mirrorCam2 = 0;
    int mapVisible = 1;
    bool busy = false;

  signals:
    // A button of the window was clicked (the controller acts on it).
    void commandClicked(int id);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void BuildControls();
    CxSkinButton* MakeButton(int id, int entry, int normal, int pressed, int hover, int disabled,
                             int tipRow);
    CSkinStatic* MakeStatic(int entry, const QString& text, const QFont& font, unsigned textBgr,
                            unsigned backgroundBgr, Qt::Alignment format);
    CSkinStatic* MakeStatic(const QRect& r, const QString& text, const QFont& font,
                            unsigned textBgr, unsigned backgroundBgr, Qt::Alignment format);
    CMySliderCtrl* MakeSlider(int id, const QRect& r, int picture, int range, int value);
    void RepaintSliders();
    void OnCommand(int id);
    QString Text(int row) const;

    AppPaths paths_;
    ViewerSettings settings_;
    QString webAddress_;
    int languageIndex_ = 0;
    int layoutIndex_ = 0;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    QImage background_;
    QFont normalFont_, boldFont_, largeBoldFont_;
    ControlMode mode_ = ControlMode::kEmpty;
    int gaugeIndex_ = 0;
    int readyMapCount_ = 0;

    std::map<int, CxSkinButton*> buttons_;
    std::map<int, CMySliderCtrl*> sliders_;
    std::array<CxSkinButton*, kGaugeImageCount> gauge_{};
    CSkinEdit* memoDisplay_ = nullptr;
    QListWidget* rowMap_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    CSkinStatic* memoCaption_ = nullptr;
    CSkinStatic* positionLabel_ = nullptr;
    CSkinStatic* fileNameLabel_ = nullptr;
    CSkinStatic* speedLabel_ = nullptr;
    CSkinStatic* distanceCaption_ = nullptr;
    CSkinStatic* distanceValue_ = nullptr;
    CSkinStatic* averageMaxCaption_ = nullptr;
    CSkinStatic* averageMaxValue_ = nullptr;
    CSkinStatic* gValueCaption_ = nullptr;
    CSkinStatic* speedCaption_ = nullptr;
    CColorToolTip* positionTip_ = nullptr;
    CColorToolTip* volumeTip_ = nullptr;
    CColorToolTip* brightnessTip_ = nullptr;
    WindowMover* mover_ = nullptr;
};

// A colour written as 0xBBGGRR.
QColor ColourFromBgr(unsigned bgr);

}  // namespace nv
