// The whole viewer on generated recordings, as a user drives it: choose a folder, see the list,
// open a row, watch the position move, let the folder play to its end; and the command line.

#include <unistd.h>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "recgen.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_static.h"
#include "support/local_tiles.h"
#include "support/recordings_list.h"
#include "support/temp_dir.h"
#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/recordings/load_rec_dlg.h"
#include "ui/recordings/rec_list_dlg.h"
#include "ui/video/vst_video_view.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {

namespace {

// Two 3-second recordings: a two-camera one and a one-camera one.
void WriteCard(const test::TempDir& dir) {
    av_log_set_level(AV_LOG_QUIET);
    recgen::RecordingSpec two;
    two.durationMs = 3000;
    recgen::RecordingSpec one = two;
    one.cameras = 1;
    one.start.minute = 31;
    std::string error;
    std::filesystem::create_directories(dir / "card/NORMAL");
    QVERIFY(recgen::WriteRecording(two, dir / "card/NORMAL/20261214_093000_N1.mp4", &error));
    QVERIFY(recgen::WriteRecording(one, dir / "card/NORMAL/20261214_093100_N1.mp4", &error));
    // The maps show local tiles, in the window built here and in the viewer started apart.
    for (const char* settings :
         {"home/config/nuvoviewer.ini", "config/nuvoviewer/nuvoviewer.ini"}) {
        QVERIFY(test::UseLocalTiles(dir / settings, dir / "tiles"));
        QVERIFY(test::ListRecordingsNotTrips(dir / settings));
    }
}

// The viewer started as its own process, offscreen, with the test's settings folder.
QProcessEnvironment ViewerEnvironment(const test::TempDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

MainWindowOptions Options(const test::TempDir& dir) {
    MainWindowOptions o;
    o.paths = AppPaths::InFolder(dir / "home");
    o.languageIndex = 1;
    o.screenSize = QSize(1920, 1080);
    return o;
}

QString PositionText(const CNuvoViewerDlg& w) {
    return const_cast<CNuvoViewerDlg&>(w).positionLabel()->text();
}

// Points of the small map's area of a window picture that show the tiles' light paper, of 42.
int MapTileSamples(const QImage& shot) {
    int light = 0;
    for (int x = 40; x <= 280; x += 40) {
        for (int y = 70; y <= 170; y += 25) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 180) ++light;
        }
    }
    return light;
}

}  // namespace

class ViewerE2eTest : public QObject {
    Q_OBJECT
  private slots:
    void chooseOpenPlayToTheEnd();
    void folderWithoutRecordings();
    void rowsThatWillNotPlayAreMarked();
    void commandLinePlaysAndShoots();
    void secondStartHandsItsArgumentsOver();
    void screenshotRefusesAForeignWorkFolder();
    void commandLinePlaysAFileByItself();
};

void ViewerE2eTest::chooseOpenPlayToTheEnd() {
    test::TempDir dir;
    WriteCard(dir);
    CNuvoViewerDlg w(Options(dir));
    w.folderBrowser = [&](const std::string&) { return std::optional(dir / "card/NORMAL"); };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.button(kIdFolder)->click();
    QCOMPARE(w.controlMode(), ControlMode::kListed);
    CIconListBox* list = w.listWindow()->visibleList();
    QCOMPARE(list, w.listWindow()->shortList());
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString("26.12.14 - 09h30m00s"));
    QCOMPARE(w.rowMap()->count(), 2);

    // A double click on the first row opens it in both engines.
    const QRect first = list->visualItemRect(list->item(0));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);
    QCOMPARE(w.controller().currentRow(), 0);
    QCOMPARE(list->RowData(0), 1);
    QCOMPARE(w.fileNameLabel()->text(), QString("20261214_093000_N1.mp4"));
    QCOMPARE(PositionText(w), QString("00:00 / 00:03"));
    QVERIFY(w.videoView()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(w.secondCameraWindow()->isVisible(), 3000);
    QCOMPARE(w.fullScreenWindow()->engine().GetState(), 0);
    QVERIFY(!w.fullScreenWindow()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w.videoView()->CurrentImage().isNull(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(PositionText(w), QString("00:01 / 00:03"), 3000);

    // Space pauses and plays again.
    QTest::keyClick(&w, Qt::Key_Space);
    QCOMPARE(w.controlMode(), ControlMode::kPaused);
    QVERIFY(w.button(kIdPlay)->isVisible());
    QTest::keyClick(&w, Qt::Key_Space);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);
    // The same from the list, which has the keyboard after a click: one toggle per press.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(w.controlMode(), ControlMode::kPaused);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);

    // The configuration window suspends playback; cancelling its first folder choice closes it
    // and playback goes on.
    bool asked = false;
    bool pausedMeanwhile = false;
    w.configFolderBrowser = [&](QWidget*, const QString&, const QString&) {
        asked = true;
        pausedMeanwhile = w.controlMode() == ControlMode::kPaused;
        return QString();
    };
    // It first tells the user to choose a folder.
    QTimer boxAnswer;
    connect(&boxAnswer, &QTimer::timeout, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<CMsgBoxDlg*>(top); box && box->isVisible()) {
                QTest::keyClick(box, Qt::Key_Return);
            }
        }
    });
    boxAnswer.start(50);
    w.button(kIdSettings)->click();
    boxAnswer.stop();
    QVERIFY(asked);
    QVERIFY(pausedMeanwhile);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);

    // The end moves on to the one-camera recording, and its end returns to Listed.
    QTRY_COMPARE_WITH_TIMEOUT(w.controller().currentRow(), 1, 8000);
    QCOMPARE(w.fileNameLabel()->text(), QString("20261214_093100_N1.mp4"));
    QVERIFY(!w.secondCameraWindow()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(w.controlMode(), ControlMode::kListed, 8000);
    QCOMPARE(w.controller().currentRow(), -1);
    QCOMPARE(list->RowData(0), 0);
    QCOMPARE(list->RowData(1), 0);
    QVERIFY(!w.videoView()->isVisible());
    QVERIFY(w.grab().save(qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) +
                          "/viewer_listed.png"));
}

void ViewerE2eTest::folderWithoutRecordings() {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "empty");
    CNuvoViewerDlg w(Options(dir));
    w.folderBrowser = [&](const std::string&) { return std::optional(dir / "empty"); };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool sawNoRecord = false;
    std::function<void()> answer = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CLoadRecDlg*>(top);
            if (!box || !box->isVisible() || !box->keysEnabled()) continue;
            sawNoRecord = box->textLine()->text() == "No Record" && box->okButton()->isVisible();
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        QTimer::singleShot(50, answer);
    };
    QTimer::singleShot(50, answer);
    w.button(kIdFolder)->click();
    QVERIFY(sawNoRecord);
    QCOMPARE(w.controlMode(), ControlMode::kEmpty);
    QVERIFY(!w.listWindow()->isVisible());
}

// An empty file is marked when the list is filled; a damaged one once its open failed, with the
// reason as the row's tip. The box keeps saying "Loading Error.".
void ViewerE2eTest::rowsThatWillNotPlayAreMarked() {
    test::TempDir dir;
    WriteCard(dir);
    test::WriteFile(dir / "card/NORMAL/20261214_093200_N1.mp4", "");
    test::WriteFile(dir / "card/NORMAL/20261214_093300_N1.mp4", "not a recording");
    CNuvoViewerDlg w(Options(dir));
    w.show();
    QVERIFY(w.controller().LoadFolder(dir / "card/NORMAL"));
    CIconListBox* list = w.listWindow()->visibleList();
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->RowProblem(0), QString());
    QCOMPARE(list->RowProblem(2), QString("empty file"));
    QCOMPARE(list->item(2)->toolTip(), QString("empty file"));
    QCOMPARE(list->RowProblem(3), QString());

    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMsgBoxDlg*>(top);
            if (!box || !box->isVisible()) continue;
            boxes << box->message;
            box->done(1);
        }
    });
    closer.start(20);
    w.controller().OpenRow(3);
    QCOMPARE(boxes, QStringList{"Loading Error."});
    QCOMPARE(list->RowProblem(3), QString("not a video file"));
    QCOMPARE(list->item(3)->toolTip(), QString("not a video file"));
    // Marks stay through a refill of the list.
    w.controller().Command(kIdSortNewest);
    const int damaged = list->count() - 1 - 3;
    QCOMPARE(list->RowProblem(damaged), QString("not a video file"));
    // A good row never carries one.
    QCOMPARE(list->RowProblem(list->count() - 1), QString());
    const QImage shot = list->grab().toImage();
    QVERIFY(!shot.isNull());
}

void ViewerE2eTest::commandLinePlaysAndShoots() {
    test::TempDir dir;
    WriteCard(dir);
    QProcessEnvironment env = ViewerEnvironment(dir);
    const QString card = QString::fromStdString(dir / "card/NORMAL");
    const QString file = QString::fromStdString(dir / "shot.png");

    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.start(NV_VIEWER,
                 {card, "--play", "20261214_093000_N1", "--start", "2", "--screenshot", file});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    const QImage shot(file);
    QCOMPARE(shot.size(), QSize(1024, 600));
    // Camera 1's red picture fills the video area; camera 2's blue one sits in its corner.
    const QColor front = shot.pixelColor(300, 200);
    QVERIFY2(front.red() > 150 && front.blue() < 100, qPrintable(front.name()));
    const QColor rear = shot.pixelColor(700, 380);
    QVERIFY2(rear.blue() > 150 && rear.red() < 100, qPrintable(rear.name()));
    // The small map over the video shows its tiles: light paper, not the camera's red.
    const int light = MapTileSamples(shot);
    QVERIFY2(light > 20, qPrintable(QString::number(light)));

    // A name that is not listed is reported; the viewer stays with its list.
    viewer.start(NV_VIEWER, {card, "--play", "20990101_000000_N1", "--screenshot", file});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(viewer.readAllStandardError().contains("20990101_000000_N1 is not listed"));
    // So is a file or folder that is not there.
    const QString missing = QString::fromStdString(dir / "card/NORMAL/gone.mp4");
    viewer.start(NV_VIEWER, {missing, "--screenshot", file});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(viewer.readAllStandardError().contains(missing.toUtf8() + ": no such file or folder"));

    // A damaged recording ends in "Loading Error.": the picture shows the message, which is
    // answered, and the run ends instead of waiting for a user.
    test::WriteFile(dir / "card/NORMAL/20261214_093200_N1.mp4", "not a recording");
    QFile::remove(file);
    viewer.start(NV_VIEWER, {card, "--play", "20261214_093200_N1", "--screenshot", file});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(!QImage(file).isNull());
}

// A second start (a file manager's "Open with") hands its folder or file to the running viewer,
// which opens it; the second process leaves at once.
void ViewerE2eTest::secondStartHandsItsArgumentsOver() {
    test::TempDir dir;
    QProcessEnvironment env = ViewerEnvironment(dir);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir / "run"));
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(NV_VIEWER, {});
    const QString socket = QString::fromStdString(dir / "run/nuvoviewer/MERIVEX_SOLTIS.sock");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);

    // A file that is not there: the running viewer says so, as its own command line would.
    const QString missing = QString::fromStdString(dir / "gone.mp4");
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(NV_VIEWER, {missing});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().isEmpty());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardError())
                                 .contains(missing.toUtf8() + ": no such file or folder"),
                             10000);
    // Without arguments it only brings the viewer to the front.
    second.start(NV_VIEWER, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

void ViewerE2eTest::screenshotRefusesAForeignWorkFolder() {
    if (::geteuid() != 0) QSKIP("needs root to give the work folder away");
    test::TempDir dir;
    WriteCard(dir);
    // Someone else's work folder, holding a link where the map page would be written.
    const std::string work = dir / "run/nuvoviewer";
    std::filesystem::create_directories(work);
    test::WriteFile(dir / "target", "untouched");
    std::filesystem::create_symlink(dir / "target", work + "/_map.html");
    QCOMPARE(::chown(work.c_str(), 65534, 65534), 0);
    QProcessEnvironment env = ViewerEnvironment(dir);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir / "run"));
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    const QString shot = QString::fromStdString(dir / "shot.png");
    viewer.start(NV_VIEWER, {QString::fromStdString(dir / "card/NORMAL"), "--screenshot", shot});
    QVERIFY(viewer.waitForFinished(60000));
    QVERIFY(viewer.exitCode() != 0);
    QVERIFY(viewer.readAllStandardError().contains("work folder"));
    QCOMPARE(test::ReadFile(dir / "target"), std::string("untouched"));
    QVERIFY(!QFile::exists(shot));
}

// A clip of any name in a folder of other files, given alone on the command line: it plays at
// once with its telemetry (a drive in the south-western quadrant, followed on the map), and its
// folder gets no "info".
void ViewerE2eTest::commandLinePlaysAFileByItself() {
    test::TempDir dir;
    av_log_set_level(AV_LOG_QUIET);
    recgen::RecordingSpec spec;
    spec.durationMs = 3000;
    QVERIFY(recgen::FindNamedRoute("buenos-aires", &spec.routeLat, &spec.routeLng));
    std::filesystem::create_directories(dir / "clips");
    std::string error;
    QVERIFY(recgen::WriteRecording(spec, dir / "clips/drive.mp4", &error));
    test::WriteFile(dir / "clips/notes.txt", "mine");
    QVERIFY(test::UseLocalTiles(dir / "config/nuvoviewer/nuvoviewer.ini", dir / "tiles",
                                test::kSouthWestRouteTiles));
    QProcessEnvironment env = ViewerEnvironment(dir);
    const QString shotFile = QString::fromStdString(dir / "shot.png");

    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.start(NV_VIEWER, {QString::fromStdString(dir / "clips/drive.mp4"), "--start", "1",
                             "--screenshot", shotFile});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(!viewer.readAllStandardError().contains("nuvoviewer:"));
    const QImage shot(shotFile);
    QCOMPARE(shot.size(), QSize(1024, 600));
    const QColor front = shot.pixelColor(300, 200);
    QVERIFY2(front.red() > 150 && front.blue() < 100, qPrintable(front.name()));
    // The small map shows the tiles around the drive, south and west of the globe's origin.
    const int light = MapTileSamples(shot);
    QVERIFY2(light > 20, qPrintable(QString::number(light)));
    QVERIFY(!std::filesystem::exists(dir / "clips/info"));
    QCOMPARE(QString::fromStdString(test::ReadFile(dir / "clips/notes.txt")), QString("mine"));
}

}  // namespace nv

QTEST_MAIN(nv::ViewerE2eTest)
#include "viewer_e2e_test.moc"
