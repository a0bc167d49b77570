#include "ui/report/capture_map_dlg.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>

#include "maps/map_page.h"
#include "skin/skin_window.h"

namespace nv {

CCaptureMapDlg::CCaptureMapDlg(QWidget* owner)
    // Without a Qt parent, as the map windows (maps/map_dlg.cpp): a browser in a child window
    // would make the owner draw through OpenGL and wipe the map windows on X. The owner deletes
    // it.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput) {
    KeepAboveOwner(this, owner);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(0.0);
    setGeometry(0, 0, kWidth, kHeight);
    browser_ = new CExplorer1(this);
    // The browser's border falls outside the window.
    browser_->setGeometry(-2, -2, kWidth + 4, kHeight + 4);
    // The browser marks its page ready on the same signal: look once that has run.
    connect(browser_, &QWebEngineView::loadFinished, this, [this](bool) {
        QTimer::singleShot(0, this, [this] {
            if (ready() && pending_) RunCalls();
        });
    });
}

CCaptureMapDlg::~CCaptureMapDlg() {
    // A page being deleted answers the script calls still open (Settled's question): it goes
    // while this window is whole, so those answers land on a live object.
    delete browser_;
    browser_ = nullptr;
}

void CCaptureMapDlg::Navigate(const QString& pagePath) {
    browser_->Navigate(pagePath);
}

void CCaptureMapDlg::Prepare(const MapState& state, bool hasPosition, double latitude,
                             double longitude, const std::vector<TrackPoint>& track) {
    state_ = state;
    track_ = track;
    hasPosition_ = hasPosition;
    latitude_ = latitude;
    longitude_ = longitude;
    pending_ = true;
    settled_ = false;
    show();
    if (ready()) RunCalls();
}

void CCaptureMapDlg::RunCalls() {
    pending_ = false;
    if (!page_.HasDocument() && !page_.SetDocument(browser_->page())) return;
    page_.Call("setTrack", {TrackText(track_)});
    if (hasPosition_)
        page_.Call("moveMap", FormatCoordinate(latitude_), FormatCoordinate(longitude_));
    page_.Call("changeZoom", state_.googleZoom, state_.daumLevel);
    page_.Call("changeMapStyle", state_.mapStyle);
    page_.Call("changeMapMode", state_.mapMode);
    page_.Call("setMarker", "1");
    page_.Call("setPrintMapOptions");
}

bool CCaptureMapDlg::Settled() {
    if (!ready()) return false;
    if (pending_) RunCalls();
    if (!asking_) {
        asking_ = true;
        QPointer<CCaptureMapDlg> self(this);
        browser_->page()->runJavaScript(
            QStringLiteral("typeof mapSettled === 'function' ? !!mapSettled() : true"),
            [self](const QVariant& answer) {
                if (!self) return;
                self->asking_ = false;
                self->settled_ = answer.toBool();
            });
    }
    return settled_;
}

QImage CCaptureMapDlg::Grab() {
    QImage picture = grab(QRect(0, 0, kWidth, kHeight)).toImage();
    hide();
    // The report lays the picture out at its pixel size: a scaled screen must not make it
    // larger on paper.
    if (picture.size() != QSize(kWidth, kHeight)) {
        picture = picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    picture.setDevicePixelRatio(1);
    return picture;
}

QImage MapPictureAt(const MapState& state, int languageIndex, const std::string& settingsFile,
                    double latitude, double longitude, const std::vector<TrackPoint>& track,
                    int timeoutMs) {
    const MapSettings settings = ReadMapSettings(settingsFile);
    QTemporaryDir work;  // made private to the user
    if (!work.isValid()) return QImage();
    const std::string folder = work.path().toStdString() + "/";
    WriteMapFiles(folder, ChooseMapPage(languageIndex, settings), settings);
    CCaptureMapDlg view(nullptr);
    view.Navigate(QString::fromStdString(folder + kMapPageFile));
    view.Prepare(state, true, latitude, longitude, track);
    QElapsedTimer clock;
    clock.start();
    auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && clock.elapsed() < timeoutMs) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    };
    if (!waitFor([&] { return view.ready(); })) return QImage();
    waitFor([&] { return view.Settled(); });
    return view.Grab();
}

}  // namespace nv
