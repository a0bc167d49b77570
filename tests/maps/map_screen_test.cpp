// The map windows on a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb): what the
// screen shows, read back from the root window, not what the widgets would draw for a grab. The
// pages show generated local tiles, so the maps' rectangles must show those tiles.

#include <QProcess>
#include <QScreen>
#include <QWebEnginePage>
#include <QtTest>
#include <filesystem>

#include "recgen.h"
#include "support/local_tiles.h"
#include "support/temp_dir.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/map_dlg.h"

namespace nv {

namespace {

constexpr int kLoadMs = 30000;

bool WaitUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer t;
    t.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > ms) loop.quit();
    });
    poll.start(10);
    loop.exec();
    return done();
}

// The screen's own pixels in a rectangle of it, read by `xwd -root` in a process of its own (a
// grab from inside the process can show a window's contents where the screen does not).
QImage ScreenAt(const QRect& r) {
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!xwd.waitForFinished(20000) || xwd.exitCode() != 0) return QImage();
    const QByteArray d = xwd.readAllStandardOutput();
    auto u32 = [&](int at) {
        if (at + 4 > d.size()) return quint32(0);
        return quint32(quint8(d[at])) << 24 | quint32(quint8(d[at + 1])) << 16 |
               quint32(quint8(d[at + 2])) << 8 | quint32(quint8(d[at + 3]));
    };
    // XWD file version 7: big-endian header words, then the colour map, then the pixels.
    const quint32 headerSize = u32(0), format = u32(8), width = u32(16), height = u32(20),
                  byteOrder = u32(28), bitsPerPixel = u32(44), bytesPerLine = u32(48),
                  colours = u32(76);
    // xwd packs a 24-bit screen 3 bytes a pixel (rows padded to bytes_per_line).
    const quint32 step = bitsPerPixel / 8;
    if (u32(4) != 7 || format != 2 || bitsPerPixel < 24 || (step != 3 && step != 4)) {
        return QImage();
    }
    const qint64 pixels = qint64(headerSize) + qint64(colours) * 12;
    if (pixels + qint64(bytesPerLine) * height > d.size() || step * width > bytesPerLine) {
        return QImage();
    }
    QImage screen(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar* row =
            reinterpret_cast<const uchar*>(d.constData()) + pixels + qint64(bytesPerLine) * y;
        auto* out = reinterpret_cast<QRgb*>(screen.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = row + step * x;
            const quint32 v =
                byteOrder == 0
                    ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16
                    : quint32(p[step - 1]) | quint32(p[step - 2]) << 8 | quint32(p[step - 3]) << 16;
            out[x] = 0xFF000000u | v;
        }
    }
    return screen.copy(r);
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

}  // namespace

class MapScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void mapsShowTheirTilesOnTheScreen();
};

void MapScreenTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    }
}

void MapScreenTest::mapsShowTheirTilesOnTheScreen() {
    test::TempDir dir;
    const AppPaths paths = AppPaths::InFolder(dir.path());
    QVERIFY(test::UseLocalTiles(paths.settingsFile, dir / "tiles"));
    CNuvoViewerDlg w(Options(dir));
    // At the screen's corner, as the viewer starts: the large map has no room at the left.
    recgen::RecordingSpec spec;
    spec.durationMs = 20000;
    std::string error;
    std::filesystem::create_directories(dir / "card");
    QVERIFY2(recgen::WriteRecording(spec, dir / "card/20261214_093000_N1.mp4", &error),
             error.c_str());
    w.move(0, 0);
    w.show();
    // As a start with a recording: the folder loads, the recording plays and shows its map
    // before the map's page is ready.
    QVERIFY(w.controller().LoadFolder(dir / "card"));
    w.controller().OpenRow(0);
    QVERIFY(w.controller().recordingOpen());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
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
        QVERIFY2(!ScreenAt(page).isNull(), "xwd -root gave no picture");
        QVERIFY2(shares.black < 0.2, qPrintable(QStringLiteral("%1 map: %2 % black on the screen")
                                                    .arg(c.name)
                                                    .arg(shares.black * 100, 0, 'f', 0)));
        QVERIFY2(shares.tile > 0.3, qPrintable(QStringLiteral("%1 map: %2 % tile ground")
                                                   .arg(c.name)
                                                   .arg(shares.tile * 100, 0, 'f', 0)));
    }
}

}  // namespace nv

QTEST_MAIN(nv::MapScreenTest)
#include "map_screen_test.moc"
