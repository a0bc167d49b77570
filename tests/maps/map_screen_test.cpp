// The map and camera windows on a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb):
// what the screen shows, read back from the root window, not what the widgets would draw for a
// grab. The pages show generated local tiles, so the maps' rectangles must show those tiles; the
// generated recordings' cameras have flat colours, so the camera views must show those.

#include <QProcess>
#include <QScreen>
#include <QWebEnginePage>
#include <QWindow>
#include <QtTest>
#include <filesystem>

#include "recgen.h"
#include "support/event_wait.h"
#include "support/local_tiles.h"
#include "support/temp_dir.h"
#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/map_dlg.h"
#include "ui/video/vst_video_view.h"

namespace nv {

namespace {

constexpr int kLoadMs = 30000;

using test::WaitUntil;

// The screen's own pixels in a rectangle of it: the server copies the root window with the
// windows over it. Not `xwd -root`: with windows of several visuals or colour maps it rebuilds
// the root window by reading each window that lies inside a lower one of the same kind (the
// second-camera window inside the main window) from that lower window, which the server gives
// as black where it is covered, although the screen shows the upper window.
QImage ScreenAt(const QRect& r) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32).copy(r);
}

// Share of pixels near a camera's generated picture colour.
double ColourShare(const QImage& image, QRgb colour) {
    if (image.isNull()) return 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 30 &&
                std::abs(qGreen(p) - qGreen(colour)) < 30 &&
                std::abs(qBlue(p) - qBlue(colour)) < 30) {
                ++n;
            }
        }
    }
    return n / (double(image.width()) * image.height());
}

struct Shares {
    double black = 0;  // near black
    double tile = 0;   // the generated tiles' ground colour
};

Shares Measure(const QImage& image) {
    Shares s;
    if (image.isNull()) return s;
    int black = 0, tile = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) < 40) ++black;
            if (std::abs(qRed(p) - 236) < 14 && std::abs(qGreen(p) - 232) < 14 &&
                std::abs(qBlue(p) - 222) < 14) {
                ++tile;
            }
        }
    }
    const double n = double(image.width()) * image.height();
    s.black = black / n;
    s.tile = tile / n;
    return s;
}

MainWindowOptions Options(const test::TempDir& dir) {
    MainWindowOptions o;
    o.paths = AppPaths::InFolder(dir.path());
    o.languageIndex = 1;
    return o;
}

// A 20-second two-camera recording of that name on a card, playing in the
// viewer at the screen's corner (as the viewer starts: the large map has no room at its left).
// The folder loads and the recording plays and shows its map before the map's page is ready.
void PlayOnCard(CNuvoViewerDlg& w, const test::TempDir& dir, const std::string& name) {
    recgen::RecordingSpec spec;
    spec.durationMs = 20000;
    std::string error;
    std::filesystem::create_directories(dir / "card");
    QVERIFY2(recgen::WriteRecording(spec, dir / ("card/" + name), &error), error.c_str());
    w.move(0, 0);
    w.show();
    QVERIFY(w.controller().LoadFolder(dir / "card"));
    w.controller().OpenRow(0);
    QVERIFY(w.controller().recordingOpen());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

}  // namespace

class MapScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void mapsShowTheirTilesOnTheScreen();
    void cameraWindowsShowTheirPicturesOnTheScreen();
    void mapStaysAboveTheMainWindowAfterAClick();
};

void MapScreenTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    }
}

void MapScreenTest::mapsShowTheirTilesOnTheScreen() {
    test::TempDir dir;
    QVERIFY(test::UseLocalTiles(AppPaths::InFolder(dir.path()).settingsFile, dir / "tiles"));
    CNuvoViewerDlg w(Options(dir));
    PlayOnCard(w, dir, "20261214_093000_N1.mp4");
    if (QTest::currentTestFailed()) return;
    QVERIFY(WaitUntil([&] { return w.readyMapCount() == 2; }, kLoadMs));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    struct Case {
        const char* name;
        MapWindow map;
        CMapDlg* window;
    };
    for (const Case& c : {Case{"small", MapWindow::kSmall, w.smallMapWindow()},
                          Case{"large", MapWindow::kLarge, w.largeMapWindow()}}) {
        w.ShowMap(MapWindow::kSmall, c.map == MapWindow::kSmall);
        w.ShowMap(MapWindow::kLarge, c.map == MapWindow::kLarge);
        QVERIFY(QTest::qWaitForWindowExposed(c.window));
        QVERIFY2(WaitUntil([&] { return w.MapPagesSettled(); }, kLoadMs), c.name);
        if (qEnvironmentVariableIsSet("NV_SCREEN_DELAY")) {
            WaitUntil([] { return false; }, qEnvironmentVariableIntValue("NV_SCREEN_DELAY"));
        }
        const QRect at = c.window->geometry();
        QVERIFY2(screen.contains(at), qPrintable(QStringLiteral("%1 map at %2,%3 %4x%5")
                                                     .arg(c.name)
                                                     .arg(at.x())
                                                     .arg(at.y())
                                                     .arg(at.width())
                                                     .arg(at.height())));
        // The page's own area (inside the window's frame), once it reached the screen.
        const QRect page = c.window->browser()->geometry().translated(at.topLeft());
        Shares shares;
        WaitUntil(
            [&] {
                shares = Measure(ScreenAt(page));
                return shares.tile > 0.3 && shares.black < 0.2;
            },
            10000);
        ScreenAt(screen).save(QString::fromStdString(dir / "screen.png"));
        if (qEnvironmentVariableIsSet("NV_KEEP_SCREEN")) {
            ScreenAt(screen).save(qEnvironmentVariable("NV_KEEP_SCREEN") + "_" + c.name + ".png");
        }
        QVERIFY2(!ScreenAt(page).isNull(), "the root window gave no picture");
        QVERIFY2(shares.black < 0.2, qPrintable(QStringLiteral("%1 map: %2 % black on the screen")
                                                    .arg(c.name)
                                                    .arg(shares.black * 100, 0, 'f', 0)));
        QVERIFY2(shares.tile > 0.3, qPrintable(QStringLiteral("%1 map: %2 % tile ground")
                                                   .arg(c.name)
                                                   .arg(shares.tile * 100, 0, 'f', 0)));
    }
}

void MapScreenTest::cameraWindowsShowTheirPicturesOnTheScreen() {
    test::TempDir dir;
    QVERIFY(test::UseLocalTiles(AppPaths::InFolder(dir.path()).settingsFile, dir / "tiles"));
    CNuvoViewerDlg w(Options(dir));
    PlayOnCard(w, dir, "20261214_093000_I1.mp4");  // two cameras: front red, rear blue
    if (QTest::currentTestFailed()) return;

    // Where the screen shows a view of a window: at least some of that camera's colour and
    // not mostly black.
    auto check = [](const char* name, QWidget* view, QRgb colour) {
        QVERIFY2(WaitUntil(
                     [&] {
                         return view->isVisible() && view->window()->windowHandle() &&
                                view->window()->windowHandle()->isExposed();
                     },
                     kLoadMs),
                 name);
        const int shown = static_cast<CVstVideoView*>(view)->PresentedFrames();
        QVERIFY2(
            WaitUntil(
                [&] { return static_cast<CVstVideoView*>(view)->PresentedFrames() > shown + 2; },
                kLoadMs),
            name);
        const QRect at(view->mapToGlobal(QPoint(0, 0)), view->size());
        double share = 0, black = 1;
        WaitUntil(
            [&] {
                const QImage image = ScreenAt(at);
                share = ColourShare(image, colour);
                black = Measure(image).black;
                return share > 0.2 && black < 0.5;
            },
            10000);
        if (qEnvironmentVariableIsSet("NV_KEEP_SCREEN")) {
            ScreenAt(QGuiApplication::primaryScreen()->geometry())
                .save(qEnvironmentVariable("NV_KEEP_SCREEN") + "_" + name + ".png");
        }
        QVERIFY2(share > 0.2 && black < 0.5,
                 qPrintable(QStringLiteral("%1: %2 % camera colour, %3 % black on the screen")
                                .arg(name)
                                .arg(share * 100, 0, 'f', 0)
                                .arg(black * 100, 0, 'f', 0)));
    };
    CVideo2Dlg* second = w.secondCameraWindow();
    QVERIFY(WaitUntil([&] { return second->isVisible(); }, kLoadMs));
    check("second camera", second->videoView(), 0x3232C8);
    if (QTest::currentTestFailed()) return;

    w.controller().ToggleFullScreen();
    CFullScreenDlg* full = w.fullScreenWindow();
    QVERIFY(WaitUntil([&] { return full->isVisible(); }, kLoadMs));
    check("full screen", full->view(1), 0xC83232);
    if (QTest::currentTestFailed()) return;
    w.controller().ToggleFullScreen();
}

// Under a window manager (the test's second run starts openbox) a click on the main window raises
// it: the map windows, transient for it, stay above it.
void MapScreenTest::mapStaysAboveTheMainWindowAfterAClick() {
    test::TempDir dir;
    QVERIFY(test::UseLocalTiles(AppPaths::InFolder(dir.path()).settingsFile, dir / "tiles"));
    CNuvoViewerDlg w(Options(dir));
    PlayOnCard(w, dir, "20261214_093000_N1.mp4");
    if (QTest::currentTestFailed()) return;
    QVERIFY(WaitUntil([&] { return w.readyMapCount() == 2; }, kLoadMs));
    w.ShowMap(MapWindow::kLarge, false);
    w.ShowMap(MapWindow::kSmall, true);
    CMapDlg* map = w.smallMapWindow();
    QVERIFY(QTest::qWaitForWindowExposed(map));
    QCOMPARE(map->windowHandle()->transientParent(), w.windowHandle());
    QVERIFY(WaitUntil([&] { return w.MapPagesSettled(); }, kLoadMs));
    const QRect page = map->browser()->geometry().translated(map->geometry().topLeft());

    // A real click through the server, on the main window away from the map and the buttons.
    const QPoint at = w.mapToGlobal(QPoint(w.width() - 60, w.height() / 2));
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", QString::number(at.x()),
                                           QString::number(at.y()), "click", "1"}),
             0);
    QTest::qWait(500);
    Shares shares;
    WaitUntil(
        [&] {
            shares = Measure(ScreenAt(page));
            return shares.tile > 0.3;
        },
        5000);
    if (qEnvironmentVariableIsSet("NV_KEEP_SCREEN")) {
        ScreenAt(QGuiApplication::primaryScreen()->geometry())
            .save(qEnvironmentVariable("NV_KEEP_SCREEN") + "_click.png");
    }
    QVERIFY2(shares.tile > 0.3, qPrintable(QStringLiteral("%1 % tile ground where the map was")
                                               .arg(shares.tile * 100, 0, 'f', 0)));
}

}  // namespace nv

QTEST_MAIN(nv::MapScreenTest)
#include "map_screen_test.moc"
