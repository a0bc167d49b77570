// The map pages in the real browser engine, offscreen and without the network: the keyless page
// against a generated tile folder, the Google and Daum pages against local fakes of their
// script interfaces. Calls from the host move markers and maps, clicks on the page reach the
// host as callbacks, and the map windows swap, dock and float as the main window asks.

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QtTest>
#include <cmath>
#include <set>

#include "maps/local_scheme.h"
#include "maps/map_page.h"
#include "skin/skin_button.h"
#include "support/event_wait.h"
#include "support/temp_dir.h"
#include "tile_folder.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/map_dlg.h"

namespace nv {

namespace {

constexpr int kLoadMs = 30000;

// Provider scripts load over https: only; the fakes' https: addresses are answered from the
// fakes folder through the program's scheme.
class FakeProviders : public QWebEngineUrlRequestInterceptor {
  public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() != QLatin1String("https") || url.host() != QLatin1String("fakes.test")) {
            return;
        }
        info.redirect(LocalUrl(LocalHost::kMap, QStringLiteral(NV_MAP_FAKES) + url.path()));
    }
};

QString FakeScript(const char* name) {
    static FakeProviders* fakes = [] {
        auto* f = new FakeProviders;
        ServeLocalFolder(LocalHost::kMap, NV_MAP_FAKES, LocalFiles::kAll);
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(f);
        return f;
    }();
    (void)fakes;
    return QStringLiteral("https://fakes.test/") + name;
}

constexpr const char* kDaumKey = "0123456789abcdef0123456789abcdef01234567";

enum class Provider { kKeyless, kFakes, kMissing };

// A settings file for a page: the keyless page on a tile folder, the provider pages on the
// fakes, or a Google script that does not exist.
std::string SettingsFor(const test::TempDir& dir, Provider provider) {
    std::string ini = "[MAP]\n";
    switch (provider) {
        case Provider::kKeyless:
            ini += "TILES=" +
                   QUrl::fromLocalFile(QString::fromStdString(dir / "tiles"))
                       .toString()
                       .toStdString() +
                   "/{z}/{x}/{y}.png\n";
            break;
        case Provider::kFakes:
            ini +=
                "GOOGLE_SCRIPT=" + FakeScript("fake_google.js").toStdString() + "?sensor=false\n";
            ini += "DAUM_SCRIPT=" + FakeScript("fake_daum.js").toStdString() + "\n";
            ini += std::string("DAUM_KEY=") + kDaumKey + "\n";
            break;
        case Provider::kMissing:
            ini += "GOOGLE_SCRIPT=" +
                   QUrl::fromLocalFile(QString::fromStdString(dir / "none.js"))
                       .toString()
                       .toStdString() +
                   "\n";
            break;
    }
    const std::string path = dir / "nuvoviewer.ini";
    test::WriteFile(path, ini);
    return path;
}

void WriteTiles(const test::TempDir& dir) {
    tiles::Area area;
    area.south = 37.49;
    area.north = 37.52;
    area.west = 126.77;
    area.east = 126.83;
    area.minZoom = 15;
    area.maxZoom = 16;
    QVERIFY(tiles::WriteTileFolder(dir / "tiles", area) > 0);
}

bool WaitUntil(const std::function<bool()>& done, int ms = kLoadMs) {
    return test::WaitUntil(done, ms);
}

// Runs a script in the page and waits for its value.
QVariant Eval(CMapDlg& w, const QString& script) {
    QVariant out;
    bool done = false;
    w.browser()->page()->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        done = true;
    });
    WaitUntil([&] { return done; }, 10000);
    return out;
}

// One map window on its own, with the main window's corner fixed.
struct Single {
    test::TempDir dir;
    MapState state;
    std::unique_ptr<CMapDlg> window;

    Single(Provider provider, MapPageVariant variant, bool large = false, bool files = true) {
        if (provider == Provider::kKeyless) WriteTiles(dir);
        const MapSettings settings = ReadMapSettings(SettingsFor(dir, provider));
        if (files) WriteMapFiles(dir / "work", variant, settings);
        const QString work = QString::fromStdString(dir / "work");
        if (large) {
            window = std::make_unique<CLargeMapDlg>(nullptr, work, &state);
        } else {
            window = std::make_unique<CSmallMapDlg>(nullptr, work, &state);
        }
        window->mainTopLeft = [] { return QPoint(600, 100); };
        window->Start();
    }
    bool WaitReady() {
        return WaitUntil([&] { return window->pageReady(); });
    }
};

MainWindowOptions Options(const test::TempDir& dir, int language) {
    MainWindowOptions o;
    o.paths = AppPaths::InFolder(dir.path());
    o.languageIndex = language;
    o.screenSize = QSize(1920, 1080);
    return o;
}

}  // namespace

class MapWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void keylessPageFollowsAGeneratedDrive();
    void scrollOffMovesOnlyTheMarker_data();
    void scrollOffMovesOnlyTheMarker();
    void googleOnlyPageIgnoresZoomAndMode();
    void googleAndDaumPageReportsZoomAndMode();
    void noMapWithoutTheProvider();
    void readinessPollsAndRefreshes();
    void shownBeforeItsPageIsReady();
    void positionsTheMapCannotShowAreNeverSent();
    void keysNeverReachThePage();
    void smallToLargeSwapKeepsTheMapState();
    void largeWindowDocksFloatsAndFollows();
};

void MapWindowsTest::keylessPageFollowsAGeneratedDrive() {
    Single s(Provider::kKeyless, MapPageVariant::kKeyless);
    QVERIFY(s.WaitReady());
    // Collapsed or hidden, the page asks for no tiles.
    QCOMPARE(Eval(*s.window, "document.querySelectorAll('img.leaflet-tile').length").toInt(), 0);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QCOMPARE(s.window->browser()->geometry(), QRect(3, 3, 294, 144));
    QVERIFY(s.window->SetMarker("1"));

    // A drive north-east from the start at about 50 km/h, one fix a second.
    std::vector<TrackPoint> drive;
    for (int t = 0; t < 60; ++t)
        drive.push_back({37.5016902 + t * 0.0001, 126.789332 + t * 0.00008});
    QVERIFY(s.window->SetTrack(drive));
    for (int t = 0; t < 60; t += 15) {
        QVERIFY(s.window->ShowPosition(drive[size_t(t)].latitude, drive[size_t(t)].longitude));
        const QVariantList marker =
            Eval(*s.window,
                 "var p = vehicle.getLatLng(), c = map.getCenter(); [p.lat, p.lng, c.lat, c.lng]")
                .toList();
        QCOMPARE(marker.size(), 4);
        QVERIFY(std::abs(marker[0].toDouble() - drive[size_t(t)].latitude) < 1e-6);
        QVERIFY(std::abs(marker[1].toDouble() - drive[size_t(t)].longitude) < 1e-6);
        // Following: the map is centred on the vehicle (to the pixel).
        QVERIFY(std::abs(marker[2].toDouble() - drive[size_t(t)].latitude) < 1e-4);
        QVERIFY(std::abs(marker[3].toDouble() - drive[size_t(t)].longitude) < 1e-4);
    }
    QCOMPARE(Eval(*s.window, "track.getLatLngs().length").toInt(), 60);
    QCOMPARE(Eval(*s.window, "map.hasLayer(vehicle)").toBool(), true);

    // The tiles asked for are those around the vehicle at zoom 15, and they loaded.
    QVERIFY(WaitUntil([&] { return s.window->Settled(); }, kLoadMs));
    const TrackPoint last = drive[45];
    const int vx = tiles::TileX(last.longitude, 15), vy = tiles::TileY(last.latitude, 15);
    const QStringList asked =
        Eval(*s.window,
             "Array.prototype.map.call(document.querySelectorAll('img.leaflet-tile'), "
             "function (i) { return i.src.split('/').slice(-3).join('/') + "
             "(i.complete && i.naturalWidth > 0 ? '' : '!'); }).join(' ')")
            .toString()
            .split(' ', Qt::SkipEmptyParts);
    QVERIFY(!asked.isEmpty());
    QVERIFY2(asked.contains(QStringLiteral("15/%1/%2.png").arg(vx).arg(vy)),
             qPrintable(asked.join(' ')));
    for (const QString& tile : asked) {
        const QStringList zxy = QString(tile).remove(".png").split('/');
        QCOMPARE(zxy.size(), 3);
        QCOMPARE(zxy[0], QStringLiteral("15"));
        QVERIFY2(std::abs(zxy[1].toInt() - vx) <= 2 && std::abs(zxy[2].toInt() - vy) <= 2,
                 qPrintable(tile));
    }
}

void MapWindowsTest::scrollOffMovesOnlyTheMarker_data() {
    QTest::addColumn<int>("provider");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("where");  // marker and centre latitudes
    const QString google = "[gmarker.getPosition().lat(), gmap.getCenter().lat()]";
    QTest::newRow("keyless") << int(Provider::kKeyless) << int(MapPageVariant::kKeyless)
                             << "[vehicle.getLatLng().lat, map.getCenter().lat]";
    QTest::newRow("Google and Daum")
        << int(Provider::kFakes) << int(MapPageVariant::kGoogleDaum) << google;
    QTest::newRow("Google only") << int(Provider::kFakes) << int(MapPageVariant::kGoogle) << google;
}

void MapWindowsTest::scrollOffMovesOnlyTheMarker() {
    QFETCH(int, provider);
    QFETCH(int, variant);
    QFETCH(QString, where);
    Single s{Provider(provider), MapPageVariant(variant)};
    QVERIFY(s.WaitReady());
    s.window->show();
    QVERIFY(s.window->SetMarker("1"));
    QVERIFY(s.window->ShowPosition(37.51, 126.80));
    // Following: centred to the pixel.
    QVERIFY(WaitUntil(
        [&] {
            return std::abs(Eval(*s.window, where).toList().value(1).toDouble() - 37.51) < 1e-4;
        },
        5000));

    // The page's own button turns following off and tells the host.
    Eval(*s.window, "document.getElementById('btnScrollOff').click()");
    QVERIFY(WaitUntil([&] { return s.state.mapScroll == std::string("0"); }, 5000));
    QCOMPARE(Eval(*s.window, "getComputedStyle(document.getElementById('btnScrollOff')).display")
                 .toString(),
             QStringLiteral("none"));
    const double centre = Eval(*s.window, where).toList().value(1).toDouble();
    QVERIFY(s.window->ShowPosition(37.505, 126.795));
    const QVariantList at = Eval(*s.window, where).toList();
    QCOMPARE(at.value(0).toDouble(), 37.505);
    QCOMPARE(at.value(1).toDouble(), centre);

    // And back on from the host: the map follows again.
    QVERIFY(s.window->webPage().Call("changeMapScroll", "1"));
    QVERIFY(WaitUntil([&] { return s.state.mapScroll == std::string("1"); }, 5000));
    QVERIFY(s.window->ShowPosition(37.506, 126.796));
    QVERIFY(WaitUntil(
        [&] {
            return std::abs(Eval(*s.window, where).toList().value(1).toDouble() - 37.506) < 1e-4;
        },
        5000));
}

void MapWindowsTest::googleOnlyPageIgnoresZoomAndMode() {
    Single s(Provider::kFakes, MapPageVariant::kGoogle);
    QVERIFY(s.WaitReady());
    s.window->show();
    QCOMPARE(Eval(*s.window, "typeof changeZoom + ' ' + typeof changeMapMode").toString(),
             QStringLiteral("undefined undefined"));
    s.window->SyncState();
    s.window->webPage().Call("changeZoom", "16", "4");
    s.window->webPage().Call("changeMapMode", "1");
    QCOMPARE(Eval(*s.window, "gmap.getZoom()").toInt(), 15);
    QCOMPARE(Eval(*s.window, "getComputedStyle(document.getElementById('googleMap')).display")
                 .toString(),
             QStringLiteral("block"));
    // Its zoom button works without a report; its style button reports.
    Eval(*s.window, "document.getElementById('btnZoomIn').click()");
    QCOMPARE(Eval(*s.window, "gmap.getZoom()").toInt(), 16);
    Eval(*s.window, "document.getElementById('btnChangeSatellite').click()");
    QVERIFY(WaitUntil([&] { return s.state.mapStyle == std::string("1"); }, 5000));
    QCOMPARE(Eval(*s.window, "gmap.getMapTypeId()").toString(), QStringLiteral("hybrid"));
    QCOMPARE(s.state.googleZoom, std::string("15"));
    QCOMPARE(s.state.mapMode, std::string("0"));
    QCOMPARE(Eval(*s.window, "document.getElementById('btnChangeMapDaum') === null").toBool(),
             true);
}

void MapWindowsTest::googleAndDaumPageReportsZoomAndMode() {
    Single s(Provider::kFakes, MapPageVariant::kGoogleDaum);
    QVERIFY(s.WaitReady());
    s.window->show();
    QVERIFY(Eval(*s.window, "fakeDaumAddress")
                .toString()
                .endsWith(QStringLiteral("?apikey=") + kDaumKey));
    QVERIFY(s.window->webPage().Call("changeZoom", "16", "4"));
    QVERIFY(WaitUntil([&] { return s.state.googleZoom == std::string("16"); }, 5000));
    QVERIFY(WaitUntil([&] { return s.state.daumLevel == std::string("4"); }, 5000));
    // Daum shown: the zoom buttons act on its level.
    Eval(*s.window, "document.getElementById('btnChangeMapDaum').click()");
    QVERIFY(WaitUntil([&] { return s.state.mapMode == std::string("1"); }, 5000));
    QCOMPARE(Eval(*s.window, "getComputedStyle(document.getElementById('googleMap')).display")
                 .toString(),
             QStringLiteral("none"));
    Eval(*s.window, "document.getElementById('btnZoomIn').click()");
    QVERIFY(WaitUntil([&] { return s.state.daumLevel == std::string("3"); }, 5000));
    QCOMPARE(s.state.googleZoom, std::string("16"));
    Eval(*s.window, "document.getElementById('btnChangeMapGoogle').click()");
    QVERIFY(WaitUntil([&] { return s.state.mapMode == std::string("0"); }, 5000));
}

void MapWindowsTest::noMapWithoutTheProvider() {
    Single s(Provider::kMissing, MapPageVariant::kGoogle);
    QVERIFY(s.WaitReady());
    s.window->show();
    QCOMPARE(Eval(*s.window, "document.body.innerText.trim()").toString(),
             QStringLiteral("No Map"));
    // Script calls then do nothing.
    QVERIFY(s.window->ShowPosition(37.5, 126.8));
    s.window->SyncState();
    QCOMPARE(Eval(*s.window, "document.body.innerText.trim()").toString(),
             QStringLiteral("No Map"));
    QCOMPARE(s.state, MapState());
}

void MapWindowsTest::readinessPollsAndRefreshes() {
    // No page yet: the browser stays collapsed and is refreshed every second.
    Single s(Provider::kKeyless, MapPageVariant::kKeyless, false, false);
    QVERIFY(WaitUntil([&] { return s.window->browser()->loadCount() >= 3; }, 10000));
    QCOMPARE(s.window->readyTimer.interval(), 1000);
    QVERIFY(!s.window->pageReady());
    QCOMPARE(s.window->browser()->size(), QSize(0, 0));
    QVERIFY(!s.window->SetMarker("1"));  // no document yet
    WriteMapFiles(s.dir / "work", MapPageVariant::kKeyless, MapSettings());
    QVERIFY(s.WaitReady());
    QCOMPARE(s.window->browser()->geometry(), QRect(3, 3, 294, 144));
    QVERIFY(s.window->SetMarker("1"));
    // The small window removes the page files 4 s after its page is ready.
    auto* small = static_cast<CSmallMapDlg*>(s.window.get());
    QVERIFY(small->deleteFilesTimer.isActive());
    QCOMPARE(small->deleteFilesTimer.interval(), 4000);
}

void MapWindowsTest::shownBeforeItsPageIsReady() {
    Single s(Provider::kFakes, MapPageVariant::kGoogle, true);
    s.state.mapScroll = std::string("0");  // (GCC 12 misreads a literal assignment here)
    s.window->show();
    QVERIFY(!s.window->pageReady());
    QVERIFY(s.WaitReady());
    // The showing's state and the large window's options arrive once the page is there.
    QCOMPARE(Eval(*s.window,
                  "[scroll, marker, "
                  "getComputedStyle(document.getElementById('btnLargeMap')).display].join(' ')")
                 .toString(),
             QStringLiteral("0 1 none"));
}

void MapWindowsTest::positionsTheMapCannotShowAreNeverSent() {
    Single s(Provider::kKeyless, MapPageVariant::kKeyless);
    QVERIFY(s.WaitReady());
    const int calls = s.window->webPage().callCount();
    QVERIFY(!s.window->ShowPosition(0.0, 0.0));  // no fix
    QVERIFY(!s.window->ShowPosition(91.0, 126.8));
    QVERIFY(!s.window->ShowPosition(37.5, 180.5));
    QCOMPARE(s.window->webPage().callCount(), calls);
    QVERIFY(s.window->ShowPosition(37.5, 126.8));
    QVERIFY(s.window->ShowPosition(-34.6, -58.4));  // south and west
    QCOMPARE(s.window->webPage().callCount(), calls + 2);
}

void MapWindowsTest::keysNeverReachThePage() {
    Single s(Provider::kKeyless, MapPageVariant::kKeyless);
    QVERIFY(s.WaitReady());
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QList<int> seen;
    s.window->onKey = [&](int key) { seen << key; };
    Eval(*s.window,
         "window.keys = 0; document.addEventListener('keydown', function () { ++keys; })");
    QWidget* input = s.window->browser()->focusProxy();
    QVERIFY(input);
    for (int key : {Qt::Key_Space, Qt::Key_1, Qt::Key_Plus, Qt::Key_Left})
        QTest::keyClick(input, Qt::Key(key));
    QCOMPARE(seen, (QList<int>{Qt::Key_Space, Qt::Key_1, Qt::Key_Plus, Qt::Key_Left}));
    QCOMPARE(Eval(*s.window, "keys").toInt(), 0);
    QCOMPARE(Eval(*s.window, "map.getZoom()").toInt(), 15);
}

void MapWindowsTest::smallToLargeSwapKeepsTheMapState() {
    test::TempDir dir;
    SettingsFor(dir, Provider::kFakes);
    MainWindowOptions o = Options(dir, 0);
    o.paths.settingsFile = dir / "nuvoviewer.ini";
    CNuvoViewerDlg w(o);
    w.show();
    QVERIFY(WaitUntil([&] { return w.readyMapCount() == 2; }, kLoadMs));
    CSmallMapDlg& small = *w.smallMapWindow();
    CLargeMapDlg& large = *w.largeMapWindow();
    w.ShowMap(MapWindow::kSmall, true);
    QVERIFY(small.isVisible());
    QCOMPARE(small.geometry().topLeft(), w.frameGeometry().topLeft() + QPoint(10, 42));

    // The user changes every setting on the small map's page.
    Eval(small, "document.getElementById('btnZoomIn').click()");
    QVERIFY(WaitUntil([&] { return w.mapState().googleZoom == std::string("16"); }, 5000));
    Eval(small, "document.getElementById('btnChangeSatellite').click()");
    Eval(small, "document.getElementById('btnScrollOff').click()");
    Eval(small, "document.getElementById('btnChangeMapDaum').click()");
    QVERIFY(WaitUntil([&] { return w.mapState().mapMode == std::string("1"); }, 5000));
    QCOMPARE(w.mapState().mapStyle, std::string("1"));
    QCOMPARE(w.mapState().mapScroll, std::string("0"));

    // Its large-map button swaps the windows; the large page shows the same settings.
    Eval(small, "document.getElementById('btnLargeMap').click()");
    QVERIFY(WaitUntil([&] { return large.isVisible(); }, 5000));
    QVERIFY(!small.isVisible());
    QCOMPARE(w.controller().mapSize(), std::string("1"));
    QCOMPARE(Eval(large,
                  "[gmap.getZoom(), dmap.getLevel(), gmap.getMapTypeId(), scroll, mode, "
                  "getComputedStyle(document.getElementById('googleMap')).display, "
                  "getComputedStyle(document.getElementById('btnZoomIn')).display, "
                  "dmap.controls.length].join(' ')")
                 .toString(),
             QStringLiteral("16 3 hybrid 0 1 none none 1"));

    // And back.
    Eval(large, "document.getElementById('btnSmallMap').click()");
    QVERIFY(WaitUntil([&] { return small.isVisible(); }, 5000));
    QVERIFY(!large.isVisible());
    QCOMPARE(w.controller().mapSize(), std::string("0"));
}

void MapWindowsTest::largeWindowDocksFloatsAndFollows() {
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, 1));
    w.move(600, 100);
    w.show();
    QVERIFY(WaitUntil([&] { return w.readyMapCount() == 2; }, kLoadMs));
    CLargeMapDlg& large = *w.largeMapWindow();
    auto dockedAt = [&] { return w.frameGeometry().topLeft() + QPoint(-501, 0); };

    w.ShowMap(MapWindow::kLarge, true);
    QCOMPARE(large.geometry(), QRect(dockedAt(), QSize(500, 600)));
    QCOMPARE(large.browser()->geometry(), QRect(3, 41, 495, 556));
    QVERIFY(large.docked());

    // Docked, it follows the main window.
    w.move(620, 110);
    QVERIFY(WaitUntil([&] { return large.geometry().topLeft() == dockedAt(); }, 5000));

    // The lock button lets it float: it stays where it is.
    large.button(CLargeMapDlg::kIdDock)->click();
    QVERIFY(!large.docked());
    QVERIFY(large.button(CLargeMapDlg::kIdFloat)->isVisible());
    const QPoint floating = large.geometry().topLeft();
    w.move(700, 150);
    WaitUntil([] { return false; }, 100);
    QCOMPARE(large.geometry().topLeft(), floating);

    // The unlock button snaps it back at once.
    large.button(CLargeMapDlg::kIdFloat)->click();
    QVERIFY(large.docked());
    QCOMPARE(large.geometry().topLeft(), dockedAt());

    // Showing it again always docks it, even after it floated.
    large.button(CLargeMapDlg::kIdDock)->click();
    large.move(10, 10);
    w.ShowMap(MapWindow::kLarge, false);
    w.ShowMap(MapWindow::kLarge, true);
    QVERIFY(large.docked());
    QCOMPARE(large.geometry().topLeft(), dockedAt());

    // A key in the map window works as in the main window: "1" mirrors camera 1.
    QTest::keyClick(&large, Qt::Key_1);
    QCOMPARE(w.controller().mirror(1), 1);

    // The map windows take input only while they or the main window are in front.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(WaitUntil([&] { return !large.isEnabled(); }, 5000));
    QVERIFY(!w.smallMapWindow()->isEnabled());
    w.activateWindow();
    QVERIFY(WaitUntil([&] { return large.isEnabled(); }, 5000));
    large.activateWindow();
    WaitUntil([] { return false; }, 100);
    QVERIFY(large.isEnabled());

    // Its close button brings the small map back.
    large.button(CLargeMapDlg::kIdClose)->click();
    QVERIFY(!large.isVisible());
    QVERIFY(w.smallMapWindow()->isVisible());
    QCOMPARE(w.controller().mapSize(), std::string("0"));
}

}  // namespace nv

QTEST_MAIN(nv::MapWindowsTest)
#include "map_windows_test.moc"
