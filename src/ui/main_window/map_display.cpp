// The main window's map windows: created with the window, shown, centred and moved as the
// controller asks, following the main window and its activation, and counted as their pages
// become ready.

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/map_dlg.h"

namespace nv {

namespace {

// Moves of the main window reach the map windows through this filter, so the main window's
// own move handling stays as it is.
class MapFollower : public QObject {
  public:
    explicit MapFollower(CNuvoViewerDlg* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Move) window_->FollowMapWindows();
        return false;
    }

  private:
    CNuvoViewerDlg* window_;
};

// Deletes the top-level windows the main window owns without being their Qt parent (the map
// windows, the report's hidden map view and print window) when the main window goes.
class WindowOwner : public QObject {
  public:
    static constexpr const char* kName = "nvWindowOwner";
    explicit WindowOwner(QObject* main) : QObject(main) { setObjectName(QLatin1String(kName)); }
    ~WindowOwner() override {
        for (const QPointer<QWidget>& w : windows) delete w.data();
    }
    QList<QPointer<QWidget>> windows;
};

}  // namespace

void CNuvoViewerDlg::OwnWindow(QWidget* window) {
    // Found by its name: the class has no meta-object of its own for findChild to tell it by.
    auto* owner = dynamic_cast<WindowOwner*>(
        findChild<QObject*>(QLatin1String(WindowOwner::kName), Qt::FindDirectChildrenOnly));
    if (!owner) owner = new WindowOwner(this);
    owner->windows << window;
}

void CNuvoViewerDlg::BuildMapWindows() {
    mapSettings_ = ReadMapSettings(paths_.settingsFile);
    WriteMapFiles(paths_.workFolder, ChooseMapPage(languageIndex_, mapSettings_), mapSettings_);
    const QString work = QString::fromStdString(paths_.workFolder);
    smallMap_ = new CSmallMapDlg(this, work, &mapState_);
    largeMap_ = new CLargeMapDlg(this, work, &mapState_);
    OwnWindow(smallMap_);
    OwnWindow(largeMap_);
    for (CMapDlg* w : {static_cast<CMapDlg*>(smallMap_), static_cast<CMapDlg*>(largeMap_)}) {
        w->hide();
        w->mainTopLeft = [this] { return frameGeometry().topLeft(); };
        w->mainFrame = [this] { return frameGeometry(); };
        w->onKey = [this](int key) { MapKey(key); };
    }
    connect(smallMap_, &CMapDlg::pageBecameReady, this,
            [this] { MapPageReady(MapWindow::kSmall); });
    connect(largeMap_, &CMapDlg::pageBecameReady, this,
            [this] { MapPageReady(MapWindow::kLarge); });
    connect(smallMap_, &CSmallMapDlg::largeMapRequested, this,
            [this] { ShowSmallMapInstead(false); });
    connect(largeMap_, &CLargeMapDlg::smallMapRequested, this,
            [this] { ShowSmallMapInstead(true); });
    connect(largeMap_, &CLargeMapDlg::moveNotification, this, [this] { FollowMapWindows(); });
    new MapFollower(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this] { EnableMapWindowsForFocus(); });
    smallMap_->Start();
    largeMap_->Start();
}

CMapDlg* CNuvoViewerDlg::MapWindowOf(MapWindow map) const {
    if (map == MapWindow::kSmall) return smallMap_;
    return largeMap_;
}

void CNuvoViewerDlg::ShowSmallMapInstead(bool small) {
    controller_->setMapSize(small ? "0" : "1");
    if (small) {
        smallMap_->show();
        largeMap_->hide();
    } else {
        smallMap_->hide();
        largeMap_->show();
    }
}

void CNuvoViewerDlg::MapPageReady(MapWindow map) {
    ++readyMapCount_;
    // A folder loaded before the page was ready (a folder given at start): the page catches up
    // with the marker, the state and the position it missed.
    if (controller_->mode() == ControlMode::kEmpty) return;
    CMapDlg* w = MapWindowOf(map);
    const Telemetry& t = controller_->routeTelemetry();
    const int s = controller_->currentSec();
    if (controller_->recordingOpen() && s >= 0 && size_t(s) < t.positions.size() &&
        IsMapPosition(t.positions[size_t(s)].latitude, t.positions[size_t(s)].longitude)) {
        w->SetMarker(mapState_.mapMarker);
        ShowMapPosition(map, t.positions[size_t(s)].latitude, t.positions[size_t(s)].longitude);
    } else {
        CentreMap(map, kDefaultLatitude, kDefaultLongitude);
        if (controller_->recordingOpen()) w->ClearPosition(true);
    }
}

void CNuvoViewerDlg::FollowMapWindows() {
    if (readyMapCount_ <= 0) return;
    if (smallMap_) smallMap_->FollowMainWindow();
    if (largeMap_) largeMap_->FollowMainWindow();
}

void CNuvoViewerDlg::EnableMapWindowsForFocus() {
    // Read once the focus has settled: moving between our own windows passes through none.
    QTimer::singleShot(0, this, [this] {
        QWindow* focus = QGuiApplication::focusWindow();
        const bool ours = focus && (focus == windowHandle() ||
                                    (smallMap_ && focus == smallMap_->windowHandle()) ||
                                    (largeMap_ && focus == largeMap_->windowHandle()));
        if (smallMap_) smallMap_->setEnabled(ours);
        if (largeMap_) largeMap_->setEnabled(ours);
    });
}

void CNuvoViewerDlg::MapKey(int key) {
    switch (key) {
        case Qt::Key_Space:
            controller_->Command(IsShown(kIdPause) ? kIdPause : kIdPlay);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (FullScreenShown()) {
                controller_->NextFullScreenCamera();
            } else {
                controller_->Command(kIdFullScreen);
            }
            break;
        case Qt::Key_1:
        case Qt::Key_2:
            controller_->ToggleMirror(key == Qt::Key_1 ? 1 : 2);
            break;
        case Qt::Key_3:
            controller_->NextSecondChannel();
            break;
        default:
            controller_->Key(key);
            break;
    }
}

bool CNuvoViewerDlg::MapPagesSettled() {
    bool settled = true;
    for (CMapDlg* w : {static_cast<CMapDlg*>(smallMap_), static_cast<CMapDlg*>(largeMap_)}) {
        // Every page is asked, so all answers arrive in one round.
        if (w && w->isVisible() && !w->Settled()) settled = false;
    }
    return settled;
}

bool CNuvoViewerDlg::MapExists(MapWindow map) const {
    return MapWindowOf(map) != nullptr;
}

bool CNuvoViewerDlg::MapShown(MapWindow map) const {
    const CMapDlg* w = MapWindowOf(map);
    return w && w->isVisible();
}

void CNuvoViewerDlg::ShowMap(MapWindow map, bool on) {
    if (CMapDlg* w = MapWindowOf(map)) w->setVisible(on);
}

void CNuvoViewerDlg::CentreMap(MapWindow map, const std::string& latitude,
                               const std::string& longitude) {
    CMapDlg* w = MapWindowOf(map);
    if (!w) return;
    w->SetMarker(mapState_.mapMarker);
    // A centre is no position of the vehicle.
    w->ClearPosition(false);
    w->CenterOn(latitude, longitude);
}

void CNuvoViewerDlg::ShowNoMapPosition(MapWindow map) {
    if (CMapDlg* w = MapWindowOf(map)) w->ClearPosition(true);
}

void CNuvoViewerDlg::ShowMapPosition(MapWindow map, double latitude, double longitude) {
    CMapDlg* w = MapWindowOf(map);
    if (!w) return;
    // The keyless page draws the recording's track: sent once per opened recording.
    std::string& sent = trackSent_[map == MapWindow::kSmall ? 0 : 1];
    // A trip's whole route, or the recording's track.
    const int trip = controller_->playingTrip();
    const std::string path = trip >= 0
                                 ? controller_->recordingsRoot() + "\ttrip " + std::to_string(trip)
                                 : controller_->currentPath();
    if (!path.empty() && sent != path) {
        if (w->SetTrack(TrackOf(controller_->routeTelemetry().positions))) sent = path;
    }
    w->ShowPosition(latitude, longitude);
}

}  // namespace nv
