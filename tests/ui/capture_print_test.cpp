// Capture and print in the viewer, and the report from the command line.

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "recgen.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_static.h"
#include "support/recordings_list.h"
#include "support/temp_dir.h"
#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/map_dlg.h"
#include "ui/report/capture_map_dlg.h"
#include "ui/report/print_dlg.h"
#include "ui/video/vst_video_view.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {

namespace {

std::string Generate(const test::TempDir& dir, const std::string& name, int cameras,
                     std::vector<int> gapSeconds = {}, int durationMs = 6000,
                     int tripOffsetSec = 0) {
    av_log_set_level(AV_LOG_QUIET);
    recgen::RecordingSpec spec;
    spec.cameras = cameras;
    spec.gapSeconds = std::move(gapSeconds);
    spec.durationMs = durationMs;
    spec.tripOffsetSec = tripOffsetSec;
    std::filesystem::create_directories(dir / "card");
    std::string error;
    const std::string path = dir / ("card/" + name);
    if (!recgen::WriteRecording(spec, path, &error)) qWarning("%s", error.c_str());
    return path;
}

MainWindowOptions Options(const test::TempDir& dir) {
    MainWindowOptions o;
    o.paths = AppPaths::InFolder(dir / "home");
    test::ListRecordingsNotTrips(o.paths.settingsFile);
    o.languageIndex = 1;
    o.screenSize = QSize(1920, 1080);
    return o;
}

bool OneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
        }
    }
    return true;
}

// The track's orange drawn away from the vehicle at the picture's centre.
bool TrackDrawn(const QImage& image) {
    const QPoint centre(image.width() / 2, image.height() / 2);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool orange = c.red() > 180 && c.green() > 50 && c.green() < 140 && c.blue() < 80;
            const QPoint d = QPoint(x, y) - centre;
            if (orange && d.x() * d.x() + d.y() * d.y() > 14 * 14) return true;
        }
    }
    return false;
}

// Shows the viewer on the card and opens its first recording.
void OpenFirst(CNuvoViewerDlg& w, const test::TempDir& dir) {
    w.show();
    QVERIFY(w.controller().LoadFolder(dir / "card"));
    w.controller().OpenRow(0);
}

// Answers every message box that shows up with its second button ("Close").
struct BoxCloser {
    BoxCloser() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMsgBoxDlg*>(top);
                if (!box || !box->isVisible() || box->kind == kMsgInformation) continue;
                seen << box->message;
                box->button(CMsgBoxDlg::kRightId)->click();
            }
        });
        timer.start(20);
    }
    QTimer timer;
    QStringList seen;
};

// Every folder and file under a root with its size, modification time and contents.
std::string CardDigest(const std::string& root) {
    std::vector<std::string> lines;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string line = std::filesystem::relative(e.path(), root).string();
        if (e.is_regular_file()) {
            QFile f(QString::fromStdString(e.path().string()));
            f.open(QIODevice::ReadOnly);
            line += " " + std::to_string(e.file_size()) + " " +
                    std::to_string(e.last_write_time().time_since_epoch().count()) + " " +
                    QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                        .toHex()
                        .toStdString();
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string digest;
    for (const std::string& l : lines) digest += l + "\n";
    return digest;
}

QStringList Files(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
}

// The EXIF segment a captured JPEG starts with (after its start-of-image marker); empty when
// there is none. The logic tests read its fields; here its texts are enough.
QByteArray ExifOf(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xFF\xD8\xFF\xE1") || bytes.mid(6, 6) != QByteArray("Exif\0\0", 6))
        return {};
    const int length = (quint8(bytes[4]) << 8) | quint8(bytes[5]);
    return bytes.mid(4, length);
}

}  // namespace

class CapturePrintTest : public QObject {
    Q_OBJECT
  private slots:
    void captureOncePerThreeSeconds();
    void oneCameraCapturesTheFrontOnly();
    void printOncePerSixSeconds();
    void reportMapIsHiddenAfterAPrintWithoutAFix();
    void reportFromTheCommandLine();
    void channelFilesOfAnotherCamera();
};

void CapturePrintTest::captureOncePerThreeSeconds() {
    test::TempDir dir;
    Generate(dir, "20261214_093000_N1.mp4", 2);
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    QTRY_VERIFY(!w.secondCameraWindow()->videoView()->CurrentImage().isNull());
    BoxCloser closer;
    w.button(kIdCapture)->click();
    QCOMPARE(closer.seen, QStringList{"Capture Complete."});
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);  // playing again after the box
    const QStringList files = Files(w.paths().captureFolder);
    QCOMPARE(files.size(), 2);
    QVERIFY(files[0].endsWith("_front.jpg") && files[1].endsWith("_rear.jpg"));
    QCOMPARE(files[0].left(15), files[1].left(15));
    QVERIFY(!QImage(QString::fromStdString(w.paths().captureFolder) + files[0]).isNull());
    // Each picture says what it shows: the camera, the recording's clock (it started at
    // 09:30:00 and is in its first seconds) and, with the route's fix, a GPS part.
    for (int i = 0; i < 2; ++i) {
        const QByteArray exif = ExifOf(w.paths().captureFolder + files[i].toStdString());
        QVERIFY(exif.contains(i == 0 ? QByteArray("front\0", 6) : QByteArray("rear\0", 5)));
        QVERIFY(exif.contains("2026:12:14 09:30:0"));
        QVERIFY(exif.contains(QByteArray("\x88\x25\x00\x04", 4)));  // GPSInfoIFDPointer
        QVERIFY(exif.contains(QByteArray("N\0", 2)) && exif.contains(QByteArray("E\0", 2)));
    }
    QTest::qWait(1100);  // another second on the clock, still within the busy time
    w.controller().Pause();
    w.button(kIdCapture)->setEnabled(true);
    w.button(kIdCapture)->click();
    QCOMPARE(Files(w.paths().captureFolder).size(), 2);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(w.controlMode(), ControlMode::kPaused);
}

void CapturePrintTest::oneCameraCapturesTheFrontOnly() {
    test::TempDir dir;
    Generate(dir, "20261214_093000_N1.mp4", 1);
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    QTRY_VERIFY(!w.videoView()->CurrentImage().isNull());
    w.controller().Pause();
    BoxCloser closer;
    w.button(kIdCapture)->click();
    const QStringList files = Files(w.paths().captureFolder);
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].endsWith("_front.jpg"));
    QCOMPARE(w.controlMode(), ControlMode::kPaused);  // paused stays paused
}

void CapturePrintTest::printOncePerSixSeconds() {
    test::TempDir dir;
    // At speed, so the track reaches out from under the vehicle.
    Generate(dir, "20261214_093000_N1.mp4", 2, {}, 12000, 120);
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    QTRY_VERIFY(w.mainEngine().GetPosition() > 10'000'000);
    QVERIFY(!w.captureMapWindow());  // no page held for the report's map while playing
    // The small map removes the work folder's copy of the map page once it has loaded.
    QTRY_VERIFY(w.smallMapWindow()->pageReady());
    DeleteMapFiles(w.paths().workFolder);
    int previews = 0;
    w.button(kIdPrint)->click();
    QTRY_VERIFY(w.printWindow());
    w.printWindow()->preview = [&](QWebEngineView*) { ++previews; };
    QTRY_COMPARE_WITH_TIMEOUT(previews, 1, 15000);
    QCOMPARE(w.controlMode(), ControlMode::kPaused);  // printing does not play again
    QVERIFY(w.isEnabled());
    QTRY_VERIFY(!w.captureMapWindow());
    const QStringList files = Files(w.paths().workFolder);
    for (const char* name : {"_report.html", "_screen_front.bmp", "_screen_rear.bmp", "_map.bmp",
                             "_dot.gif", "_info_bg.gif", "_memo_bg.gif"}) {
        QVERIFY2(files.contains(name), name);
    }
    // A map was drawn: the marker at least, not the one colour of a page that never loaded.
    const QImage map(QString::fromStdString(w.paths().workFolder + "_map.bmp"));
    QVERIFY(!map.isNull());
    QVERIFY(!OneColour(map));
    QCOMPARE(map.size(), QSize(300, 450));
    QVERIFY(TrackDrawn(map));
    QVERIFY(!QDir(QString::fromStdString(w.paths().workFolder + "report_map")).exists());
    const QString before = QFileInfo(QString::fromStdString(w.paths().workFolder + "_report.html"))
                               .lastModified()
                               .toString(Qt::ISODateWithMs);
    w.button(kIdPrint)->setEnabled(true);
    w.button(kIdPrint)->click();  // within six seconds: ignored
    QTest::qWait(1500);
    QCOMPARE(previews, 1);
    QCOMPARE(QFileInfo(QString::fromStdString(w.paths().workFolder + "_report.html"))
                 .lastModified()
                 .toString(Qt::ISODateWithMs),
             before);
}

void CapturePrintTest::reportMapIsHiddenAfterAPrintWithoutAFix() {
    // The recording has a track, but no fix in its first seconds: the hidden map view is made
    // ready for the track and must not stay on the screen (it would take the pointer).
    test::TempDir dir;
    Generate(dir, "20261214_093000_N1.mp4", 1, {0, 1, 2, 3});
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    w.controller().Pause();
    w.controller().JumpToSecond(1);
    QTRY_COMPARE(int(w.mainEngine().GetPosition() / 10'000'000), 1);
    int previews = 0;
    w.button(kIdPrint)->click();
    QTRY_VERIFY(w.printWindow());
    w.printWindow()->preview = [&](QWebEngineView*) { ++previews; };
    QTRY_COMPARE_WITH_TIMEOUT(previews, 1, 15000);
    QTRY_VERIFY(!w.captureMapWindow());
    QVERIFY(!Files(w.paths().workFolder).contains("_map.bmp"));
}

void CapturePrintTest::reportFromTheCommandLine() {
    test::TempDir dir;
    const std::string file = Generate(dir, "20261214_093000_N1.mp4", 2);
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XDG_RUNTIME_DIR");
    viewer.setProcessEnvironment(env);
    const QString pdf = QString::fromStdString(dir / "report.pdf");
    // The output folder and its parent are made as "mkdir -p" would.
    viewer.start(NV_VIEWER, {"--report", QString::fromStdString(file), "3",
                             QString::fromStdString(dir / "new/out"), "--memo",
                             "Brake <hard> & stop\nsecond line", "--pdf", pdf});
    QVERIFY(viewer.waitForFinished(120000));
    QCOMPARE(viewer.exitCode(), 0);
    // Only the program's own lines reach stderr, and a good run has none.
    QCOMPARE(QString::fromLocal8Bit(viewer.readAllStandardError()), QString());
    const QStringList files = Files(dir / "new/out");
    for (const char* name :
         {"_report.html", "_screen_front.bmp", "_screen_rear.bmp", "_blank.gif", "_dot.gif",
          "_footer.gif", "_info_bg.gif", "_memo_bg.gif", "_top_bg.gif"}) {
        QVERIFY2(files.contains(name), name);
    }
    // The PDF holds the values and the memo as text.
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const char* expected : {"2026 / 12 / 14 - 09h 30m 00s (00:03)", "G-Value", "Latitude",
                                 "km/h", "Brake <hard> & stop second line"}) {
        QVERIFY2(words.contains(expected), qPrintable(words));
    }
    // One page whatever the screen's scale.
    for (const char* scale : {"1", "2"}) {
        QProcessEnvironment scaled = env;
        scaled.insert("QT_SCALE_FACTOR", scale);
        viewer.setProcessEnvironment(scaled);
        viewer.start(NV_VIEWER, {"--report", QString::fromStdString(file), "3",
                                 QString::fromStdString(dir / "scaled"), "--pdf", pdf});
        QVERIFY(viewer.waitForFinished(120000));
        QCOMPARE(viewer.exitCode(), 0);
        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(30000));
        QVERIFY2(QString::fromUtf8(info.readAllStandardOutput())
                     .contains(QRegularExpression("Pages:\\s+1\\n")),
                 scale);
    }
    viewer.setProcessEnvironment(env);

    // Errors: a second past the end, a missing file, a folder that cannot be made; none of them
    // creates the output folder.
    const QList<QStringList> bad = {
        {"--report", QString::fromStdString(file), "60", QString::fromStdString(dir / "out2")},
        {"--report", QString::fromStdString(file), "60", QString::fromStdString(dir / "out3")},
        {"--report", QString::fromStdString(dir / "none.mp4"), "1",
         QString::fromStdString(dir / "out3")},
        {"--report", QString::fromStdString(file), "1", QString::fromStdString(file + "/out")},
    };
    std::filesystem::create_directories(dir / "out2");
    for (const QStringList& args : bad) {
        viewer.start(NV_VIEWER, args);
        QVERIFY(viewer.waitForFinished(60000));
        QVERIFY(viewer.exitCode() != 0);
        QVERIFY(!viewer.readAllStandardError().isEmpty());
    }
    QVERIFY(Files(dir / "out2").isEmpty());  // nothing half written
    QVERIFY(!std::filesystem::exists(dir / "out3"));

    // Another camera's file: its position comes from what that camera wrote.
    recgen::RecordingSpec other;
    other.durationMs = 4000;
    other.routeLat = -33.86, other.routeLng = 151.2;
    std::string error;
    QVERIFY2(recgen::WriteCarrierRecording(other, "gps-boxes", dir / "clip.mp4", &error),
             error.c_str());
    viewer.start(NV_VIEWER, {"--report", QString::fromStdString(dir / "clip.mp4"), "2",
                             QString::fromStdString(dir / "out4")});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    const std::string html = test::ReadFile(dir / "out4/_report.html");
    const QString report = QString::fromUtf16(reinterpret_cast<const char16_t*>(html.data() + 2),
                                              qsizetype(html.size() / 2 - 1));
    QVERIFY2(report.contains("-33.86"), qPrintable(report.left(400)));
    // The date and time are the listed start (here the file's time), not read from the name.
    const QDateTime made(QDate(2023, 5, 6), QTime(7, 8, 9));
    QFile clip(QString::fromStdString(dir / "clip.mp4"));
    QVERIFY(clip.open(QIODevice::ReadWrite));
    QVERIFY(clip.setFileTime(made, QFileDevice::FileModificationTime));
    clip.close();
    viewer.start(NV_VIEWER, {"--report", QString::fromStdString(dir / "clip.mp4"), "2",
                             QString::fromStdString(dir / "out5")});
    QVERIFY(viewer.waitForFinished(60000));
    const std::string html5 = test::ReadFile(dir / "out5/_report.html");
    const QString header = QString::fromUtf16(reinterpret_cast<const char16_t*>(html5.data() + 2),
                                              qsizetype(html5.size() / 2 - 1));
    QVERIFY2(header.contains("2023 / 05 / 06&nbsp;-&nbsp;07h&nbsp;08m&nbsp;09s"),
             qPrintable(header.left(600)));
}

// A card of a camera that writes one file per channel: the channels play as one recording,
// camera 2 and full screen show each channel in turn, a capture takes the channel shown, and a
// session of listing, playing, seeking and capturing leaves every byte of the card as it was.
void CapturePrintTest::channelFilesOfAnotherCamera() {
    test::TempDir dir;
    av_log_set_level(AV_LOG_QUIET);
    std::filesystem::create_directories(dir / "card/Movie");
    std::filesystem::create_directories(dir / "card/Parking");
    const struct {
        const char* name;
        std::uint32_t colour;
    } files[] = {{"Movie/2024_03_15_173951_02_F.MP4", 0xC83232},
                 {"Movie/2024_03_15_173951_02_R.MP4", 0x3232C8},
                 {"Movie/2024_03_15_173952_02_I.MP4", 0x32C832},
                 {"Parking/2024_03_15_180000_03_F.MP4", 0xC8C832}};
    for (const auto& f : files) {
        recgen::RecordingSpec spec;
        spec.cameras = 1;
        spec.durationMs = 8000;
        spec.cameraColour[0] = f.colour;
        const bool front = std::string(f.name).find("_F.") != std::string::npos;
        spec.audio = front ? recgen::Audio::Aac : recgen::Audio::None;
        spec.explicitRecords = !front;
        std::string error;
        QVERIFY2(recgen::WriteRecording(spec, dir / ("card/" + std::string(f.name)), &error),
                 error.c_str());
    }
    const std::string before = CardDigest(dir / "card");
    {
        CNuvoViewerDlg w(Options(dir));
        w.show();
        QVERIFY(w.controller().LoadFolder(dir / "card"));
        QCOMPARE(w.controller().rowMap().size(), std::size_t(2));
        const RecordingEntry& first = w.controller().catalogue()[w.controller().rowMap()[0]];
        QCOMPARE(first.channels().size(), std::size_t(3));
        w.controller().OpenRow(0);
        QCOMPARE(w.controlMode(), ControlMode::kPlaying);
        CVideo2Dlg* second = w.secondCameraWindow();
        QTRY_VERIFY(second->isVisible());
        auto centre = [](const QImage& image) {
            return image.isNull() ? QColor()
                                  : image.pixelColor(image.width() / 2, image.height() / 2);
        };
        QTRY_VERIFY(centre(second->videoView()->CurrentImage()).blue() > 150);
        QVERIFY(second->button(CVideo2Dlg::kIdTitle)->text().endsWith("Camera 2"));

        // "3" and a click on the title walk through the further channels.
        QTest::keyClick(&w, Qt::Key_3);
        QVERIFY(second->button(CVideo2Dlg::kIdTitle)->text().endsWith("Camera 3"));
        QTRY_VERIFY(centre(second->videoView()->CurrentImage()).green() > 150);
        w.controller().Command(kIdStepForward);

        BoxCloser closer;
        w.button(kIdCapture)->click();
        const QStringList captured = Files(w.paths().captureFolder);
        QCOMPARE(captured.size(), 2);
        const QImage rear(QString::fromStdString(w.paths().captureFolder) + captured[1]);
        QVERIFY(centre(rear).green() > 150 && centre(rear).red() < 100);
        QVERIFY(ExifOf(w.paths().captureFolder + captured[1].toStdString())
                    .contains(QByteArray("channel 3\0", 10)));
        QVERIFY(ExifOf(w.paths().captureFolder + captured[0].toStdString())
                    .contains("2024:03:15 17:39:5"));

        second->button(CVideo2Dlg::kIdTitle)->click();
        QVERIFY(second->button(CVideo2Dlg::kIdTitle)->text().endsWith("Camera 2"));

        // Full screen: Enter goes through every camera and back to the first.
        CFullScreenDlg* f = w.fullScreenWindow();
        QTest::keyClick(&w, Qt::Key_Return);
        QVERIFY(f->isVisible());
        QStringList titles{f->cameraTitle()->text()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(f, Qt::Key_Return);
            titles << f->cameraTitle()->text();
        }
        QCOMPARE(titles, (QStringList{"Camera 1", "Camera 2", "Camera 3", "Camera 1"}));
        QTest::keyClick(f, Qt::Key_Escape);
        w.controller().OpenRow(1);  // the channel alone plays as a one-camera recording
        QCOMPARE(w.controlMode(), ControlMode::kPlaying);
        QTest::qWait(300);
        QVERIFY(!second->isVisible());
    }
    QCOMPARE(CardDigest(dir / "card"), before);
}

}  // namespace nv

QTEST_MAIN(nv::CapturePrintTest)
#include "capture_print_test.moc"
