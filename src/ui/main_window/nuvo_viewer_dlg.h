#pragma once
// CNuvoViewerDlg: the main window. Its behaviour is split by role: nuvo_viewer_dlg.cpp builds
// every control at its layout rectangle with its faces, captions, fonts, colours and tool tips
// and gives the window its own behaviour (captionless, dragged by any free point or label);
// nuvo_viewer_wiring.cpp connects commands, keys, the wheel, sliders and timers to the playback
// controller and runs the modal windows; position_display.cpp is the controller's view of the
// controls (labels, gauge, sliders, tool tips, child windows).

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "base/app_paths.h"
#include "base/settings.h"
#include "controller/control_ids.h"
#include "controller/playback_controller.h"
#include "export/clip_export.h"
#include "maps/map_page.h"
#include "maps/map_state.h"
#include "media/playback_engine.h"
#include "ui/device_config/config2_dlg.h"
#include "ui/export/clip_export_dlg.h"
#include "ui/export/evidence_dlg.h"

class QListWidget;
class QPushButton;

namespace nv {

class CxSkinButton;
class CMySliderCtrl;
class CSkinStatic;
class CSkinEdit;
class CColorToolTip;
class WindowMover;
class CVstVideoView;
class CRecListDlg;
class CVideo2Dlg;
class CFullScreenDlg;
class CGraphDlg;
class CPrintDlg;
class CCaptureMapDlg;
class CProgressDlg;
struct ReportValues;
class CSmallMapDlg;
class CLargeMapDlg;
class CMapDlg;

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

class CNuvoViewerDlg : public QDialog, public IControllerView {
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

    ControlMode controlMode() const { return controller_->mode(); }
    void SetControlMode(ControlMode mode) { controller_->SetControlMode(mode); }
    // Shows gauge image k (0 to 87) and hides the one shown before.
    void ShowGaugeImage(int k);
    // The title above the video: "◑" when mirrored, an ideographic space, "Camera 1".
    static QString CameraTitle(bool mirrored, int cameraRow, int languageIndex);

    PlaybackController& controller() { return *controller_; }
    PlaybackEngine& mainEngine() { return mainEngine_; }
    CVstVideoView* videoView() const { return video1_; }
    CRecListDlg* listWindow() const { return list_; }
    CVideo2Dlg* secondCameraWindow() const { return video2_; }
    CFullScreenDlg* fullScreenWindow() const { return full_; }
    CGraphDlg* graphWindow() const { return graph_; }
    // The full-screen watcher runs (between entering and leaving full screen).
    bool fullScreenWatching() const { return watcher_.joinable(); }
    // The viewer's own top-level windows that are shown now, main window first.
    QList<QWidget*> VisibleWindows() const;

    int readyMapCount() const { return readyMapCount_; }

    // ---- Map windows (map_display.cpp)
    CSmallMapDlg* smallMapWindow() const { return smallMap_; }
    CLargeMapDlg* largeMapWindow() const { return largeMap_; }
    MapState& mapState() { return mapState_; }
    const MapSettings& mapSettings() const { return mapSettings_; }
    // True when every shown map page is ready and shows its tiles (asks the pages again).
    bool MapPagesSettled();
    // Places the map windows after the main window moved (once a page has loaded).
    void FollowMapWindows();
    // Map windows take input only while they or the main window are in front.
    void EnableMapWindowsForFocus();

  private:
    void BuildMapWindows();
    // Deletes a top-level window without a Qt parent together with the main window.
    void OwnWindow(QWidget* window);
    CMapDlg* MapWindowOf(MapWindow map) const;
    void MapPageReady(MapWindow map);
    void MapKey(int key);
    void ShowSmallMapInstead(bool small);
    CSmallMapDlg* smallMap_ = nullptr;
    CLargeMapDlg* largeMap_ = nullptr;
    MapState mapState_;
    MapSettings mapSettings_;
    std::string trackSent_[2];  // the recording whose track each map page has

  public:
    // Exit command: asks, then saves the settings, removes the work files and closes.
    void ExitViewer() { controller_->ExitViewer(); }

    // The controller's view of the window.
    void SetEnabled(int id, bool on) override;
    void SetShown(int id, bool on) override;
    bool IsShown(int id) const override;
    void SetButtonText(int id, const std::string& text) override;
    void SetLabel(Label label, const std::string& text) override;
    void ShowGaugeImage(int k, int previous) override;
    void SetSliderValue(int id, int value) override;
    int SliderValue(int id) const override;
    void StartTimer(int id) override;
    void StopTimer(int id) override;
    void SetWaitCursor(bool on) override;
    void SetOutputVolume(int level) override;
    std::optional<ClientPoint> CursorPosition() const override;
    void ShowTip(Tip tip, const std::string& text) override;
    void HideTip(Tip tip) override;
    void FocusRowMap() override;
    void MinimiseWindow() override;
    void CloseViewer() override;
    void ShowVideo(bool on) override;
    void ShowSecondCamera(bool on) override;
    void SetCameraTitle(int camera, bool mirrored) override;
    void FillList(const ListContent& content) override;
    void SetRowData(int row, int data) override;
    void SelectListRow(int row) override;
    void ShowListWindow(bool on) override;
    void EnableListWindow(bool on) override;
    void ShowGraph(bool on) override;
    bool MapExists(MapWindow map) const override;
    bool MapShown(MapWindow map) const override;
    void ShowMap(MapWindow map, bool on) override;
    void CentreMap(MapWindow map, const std::string& latitude,
                   const std::string& longitude) override;
    void ShowMapPosition(MapWindow map, double latitude, double longitude) override;
    void ShowNoMapPosition(MapWindow map) override;
    void SetRowProblem(int row, const std::string& reason) override;
    void SetRowTip(int row, const std::string& tip) override;
    void SetRowText(int row, const std::string& text) override;
    void SetTimelineMarks(const std::vector<TimelineMark>& marks) override;
    bool OfferRecovery(int entry) override;
    // The list's context menu: trips shown, times, fold, split and merge.
    void ListMenu(int row, const QPoint& globalPos);
    bool FullScreenExists() const override;
    bool FullScreenShown() const override;
    void ShowFullScreen(bool on) override;
    void HideFullScreen() override;
    void ShowFullScreenCamera(int camera) override;
    int Ask(int kind, int textRow) override;
    std::optional<std::string> ChooseFolder(const std::string& preselect) override;
    int RunLoadingWindow() override;
    void RunModal(Modal which) override;

    // Capture and print (the busy flag keeps them apart).
    void CaptureCommand();
    void PrintCommand();
    CPrintDlg* printWindow() const { return print_; }
    // The clip's export window, then the export in the background with its progress box; the
    // evidence package's window, then the package with its progress box.
    void ExportClipCommand();
    void EvidenceCommand();
    // The export running (null when none) and its progress box.
    ExportJob* exportJob() const { return exportJob_.get(); }
    CProgressDlg* exportProgress() const { return exportBox_; }
    // Waits for the export running to end (tests, and the window's end).
    void WaitForExport();
    // Where the export and evidence windows' folder buttons ask (tests answer themselves).
    FolderPicker exportFolderPicker;
    // The export and evidence windows are answered by tests instead of shown.
    std::function<std::optional<ClipExportChoices>(const ClipExportContext&)> exportDialog;
    std::function<std::optional<EvidenceChoices>(const EvidenceContext&)> evidenceDialog;
    CCaptureMapDlg* captureMapWindow() const;
    // Opens the capture folder after "Open" (the desktop's file manager by default).
    std::function<void(const QString& folder)> openFolder;
    // The hidden map view of the report: made and aimed at the moment by the print command,
    // copied at its last step and then deleted. Without them the report has no map picture.
    std::function<void(const ReportValues& values)> prepareReportMap;
    std::function<QImage()> grabReportMap;
    // True once the hidden map's tiles have loaded (polled before the grab); deletes the view.
    std::function<bool()> reportMapSettled;
    std::function<void()> hideReportMap;

    // Replaces the folder browser (tests answer it themselves).
    std::function<std::optional<std::string>(const std::string& preselect)> folderBrowser;
    // Replaces the configuration window's folder browser.
    FolderChooser configFolderBrowser;

    // Timers (identifier and period beside each).
    QTimer sliderRepaintTimer;  // 1: 100 ms, one-shot: repaint the three sliders
    QTimer positionTimer;       // 2: 1000 ms: position update
    QTimer secondCameraTimer;   // 3: 200 ms, one-shot: show the second-camera window
    QTimer mapTimer;            // 4: 1000 ms: map follow-up
    QTimer mapWaitTimer;        // 5: 10000 ms, one-shot: stop waiting for the map pages
    QTimer printStepTimer;      // 7: 100 ms, one-shot: print step
    QTimer printTimer;          // 9: 100 ms, one-shot: print step
    QTimer busyTimer;           // 14: 3000 / 6000 ms, one-shot: clear the busy flag
    QTimer tripsTimer;          // 15: 500 ms: take up what the background reading found

  signals:
    // A button of the window was clicked (the controller acts on it).
    void commandClicked(int id);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    void BuildChildWindows();
    void WireController();
    QTimer* TimerById(int id);
    // Keys of the second-camera and full-screen windows.
    void PlaybackWindowKey(int key, bool fromFullScreen);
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

    PlaybackEngine mainEngine_;
    CVstVideoView* video1_ = nullptr;
    CRecListDlg* list_ = nullptr;
    CVideo2Dlg* video2_ = nullptr;
    CFullScreenDlg* full_ = nullptr;
    CGraphDlg* graph_ = nullptr;
    CPrintDlg* print_ = nullptr;
    // The clip export: one at a time, on a pool of its own so the window's end can wait for it.
    QThreadPool exportPool_;
    std::unique_ptr<ExportJob> exportJob_;
    CProgressDlg* exportBox_ = nullptr;
    void ExportEnded(const ExportResult& result, const QString& path);
    // A message with "Open" and "Close": Open shows the folder in the desktop's file manager.
    void OfferToOpen(const QString& message, const QString& folder);
    // The pictures saved in this run, by the catalogue entry they show: an evidence package of
    // that recording carries them.
    std::multimap<int, std::string> captures_;
    QPointer<CCaptureMapDlg> captureMap_;  // only while a print runs
    void BuildCaptureMap();
    int printSecond_ = 0;
    QElapsedTimer printClock_;  // since the print command
    void PrintFrames();         // timer 9
    void PrintReport();         // timer 7
    // Leaves full screen when the recording ends there: reads the main engine's position every
    // 500 ms until stopped.
    std::jthread watcher_;
    void StartWatcher();
    void StopWatcher();
    std::unique_ptr<PlaybackController> controller_;
    // The configuration folder of this run: empty at every start.
    std::string configFolder_;
};

// A colour written as 0xBBGGRR.
QColor ColourFromBgr(unsigned bgr);

}  // namespace nv
