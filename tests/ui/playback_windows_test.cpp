// The playback windows around the video: the graph strip with its bookmark pins, the memo
// window, the second-camera window's layouts and the full-screen window, in the real viewer on
// generated recordings.

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "base/ui_text.h"
#include "recgen.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"
#include "support/recordings_list.h"
#include "support/temp_dir.h"
#include "ui/annotations/memo_dlg.h"
#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/recordings/load_rec_dlg.h"
#include "ui/telemetry/graph_dlg.h"
#include "ui/video/vst_video_view.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {

namespace {

// A card with one recording per given length (seconds) and camera count.
struct Card {
    struct Rec {
        int seconds;
        int cameras;
    };
    explicit Card(std::initializer_list<Rec> recs) {
        av_log_set_level(AV_LOG_QUIET);
        std::filesystem::create_directories(dir / "card");
        int minute = 0;
        for (const Rec& r : recs) {
            recgen::RecordingSpec spec;
            spec.durationMs = r.seconds * 1000;
            spec.cameras = r.cameras;
            spec.width = 160;
            spec.height = 90;
            spec.fps = 10;
            spec.start.minute = minute;
            char name[64];
            std::snprintf(name, sizeof name, "card/20261214_09%02d00_N1.mp4", minute++);
            std::string error;
            if (!recgen::WriteRecording(spec, dir / name, &error)) qWarning("%s", error.c_str());
            names.push_back(dir / name);
        }
    }
    MainWindowOptions Options() const {
        MainWindowOptions o;
        o.paths = AppPaths::InFolder(dir / "home");
        test::ListRecordingsNotTrips(o.paths.settingsFile);
        o.languageIndex = 1;
        o.screenSize = QSize(1920, 1080);
        return o;
    }
    std::string Root() const { return dir / "card"; }
    test::TempDir dir;
    std::vector<std::string> names;
};

// Opens row `row` of the card in a shown viewer.
void Open(CNuvoViewerDlg& w, const Card& card, int row = 0) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.controller().LoadFolder(card.Root()));
    w.controller().OpenRow(row);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

int ThreadCount() {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task");
         it != std::filesystem::directory_iterator(); ++it) {
        ++n;
    }
    return n;
}

QString Cli(const QStringList& args) {
    QProcess cli;
    cli.start(NV_CLI, args);
    cli.waitForFinished(30000);
    return QString::fromUtf8(cli.readAllStandardOutput());
}

}  // namespace

class PlaybackWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void pinsFollowTheLength();
    void curveHeights();
    void pinAddedAndDeletedThroughQuestions();
    void memoLimitAndWarnings();
    void memoSavedFromTheViewer();
    void memoSaveFailureKeepsTheText();
    void seekThumbClickEndsTheDrag();
    void loadingSwallowsKeysOfTheScan();
    void secondCameraLayoutsAndFollowing();
    void fullScreenKeysAndEnd();
    void fullScreenManyTimes();
};

void PlaybackWindowsTest::pinsFollowTheLength() {
    const std::vector<std::uint8_t> flags(200, 0);
    struct Case {
        int duration;
        std::vector<int> seconds;
    };
    const Case cases[] = {
        {60, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55}}, {16, {5, 10}}, {15, {}}};
    QWidget owner;
    CGraphDlg g(&owner, {});
    for (const Case& c : cases) {
        Telemetry t;
        int d = c.duration;
        t.timelineX = ComputeTimeline(&d);
        g.RebuildGraph(t, &flags, c.duration);
        std::vector<int> seconds;
        for (int k = 1; k < g.buttonCount(); ++k) {
            if (g.markedButton(k)) {
                QCOMPARE(g.markedButton(k)->controlId(), CGraphDlg::kFirstButtonId + k);
                QCOMPARE(g.unmarkedButton(k)->x(), t.timelineX[size_t(5 * k)] - 6);
                seconds.push_back(5 * k);
            }
        }
        QCOMPARE(seconds, c.seconds);
    }
    // Without bookmark flags there are no pins at all.
    Telemetry t;
    int d = 60;
    t.timelineX = ComputeTimeline(&d);
    g.RebuildGraph(t, nullptr, 60);
    QCOMPARE(g.buttonCount(), 0);
}

void PlaybackWindowsTest::curveHeights() {
    QWidget owner;
    CGraphDlg g(&owner, {});
    Telemetry t;
    int d = 4;
    t.timelineX = ComputeTimeline(&d);
    t.speeds = {0, 100, 200, 400, 5};
    t.gLevels = {0, 3, 32, 1, 0};
    g.RebuildGraph(t, nullptr, 4);
    const QPolygon speed = g.SpeedCurve();
    QCOMPARE(speed.size(), 5);
    QCOMPARE(speed[0].y(), 43 - 2);
    QCOMPARE(speed[1].y(), 43 - 20 - 2);  // 100 km/h: 20 px
    QCOMPARE(speed[2].y(), 43 - 32 - 2);  // 200 km/h: 32, the top
    QCOMPARE(speed[3].y(), 43 - 32 - 2);
    QCOMPARE(speed[1].x(), 180);
    QCOMPARE(g.GLevelCurve()[2].y(), 43 - 32 - 2);
    // No curves for a recording without length.
    g.RebuildGraph(t, nullptr, 0);
    QVERIFY(g.SpeedCurve().isEmpty());
}

void PlaybackWindowsTest::pinAddedAndDeletedThroughQuestions() {
    Card card({{20, 1}});
    CNuvoViewerDlg w(card.Options());
    Open(w, card);
    CGraphDlg* g = w.graphWindow();
    QVERIFY(g->isVisible());
    QVERIFY(g->unmarkedButton(2)->isVisible());
    QStringList asked;
    int answer = 1;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMsgBoxDlg*>(top);
            if (!box || !box->isVisible()) continue;
            asked << box->message;
            box->button(answer == 1 ? CMsgBoxDlg::kLeftId : CMsgBoxDlg::kRightId)->click();
        }
    });
    answerer.start(20);

    g->unmarkedButton(2)->click();  // second 10, while playing
    QCOMPARE(asked.value(0), QString("[ 00:10 ] Add Bookmark ?"));
    QVERIFY(g->markedButton(2)->isVisible());
    QVERIFY(!g->unmarkedButton(2)->isVisible());
    QCOMPARE(w.controller().currentSec(), 10);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);  // it was playing: it plays on
    QCOMPARE(Cli({"bookmark", "list", QString::fromStdString(card.names[0])}), QString("10\n"));

    // No keeps the bookmark, but the recording stays at the pin's second, paused now.
    w.controller().Pause();
    answer = 2;
    g->markedButton(2)->click();
    QCOMPARE(asked.value(1), QString("[ 00:10 ] Delete Bookmark ?"));
    QVERIFY(g->markedButton(2)->isVisible());
    QCOMPARE(w.controller().currentSec(), 10);
    QCOMPARE(w.controlMode(), ControlMode::kPaused);
    QCOMPARE(Cli({"bookmark", "list", QString::fromStdString(card.names[0])}), QString("10\n"));

    answer = 1;
    g->markedButton(2)->click();
    QVERIFY(g->unmarkedButton(2)->isVisible());
    QCOMPARE(Cli({"bookmark", "list", QString::fromStdString(card.names[0])}), QString());
    QVERIFY(g->grab().save(qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) + "/graph.png"));
}

void PlaybackWindowsTest::memoLimitAndWarnings() {
    QWidget owner;
    owner.setProperty("languageIndex", 1);
    std::string saved;
    int saves = 0;
    CMemoDlg memo(&owner, QString(), [&](const std::string& t) {
        saved = t;
        ++saves;
        return 1;
    });
    QStringList warnings;
    memo.warn = [&](const QString& text) { warnings << text; };
    QCOMPARE(memo.title()->text(), QString("Memo  (0 / 300)"));
    auto type = [&](const QString& text) {
        memo.edit()->setText(text);
        emit memo.edit()->fieldTextChanged(CMemoDlg::kEditId);
    };
    type(QString(300, 'a'));
    QVERIFY(warnings.isEmpty());
    type(QString(301, 'a'));
    QCOMPARE(warnings, QStringList{"300 charater limited."});
    type(QString(302, 'a'));
    QCOMPARE(warnings.size(), 1);  // once per crossing
    memo.okButton()->click();      // 302: refused, the window stays
    QCOMPARE(saves, 0);
    QCOMPARE(warnings.size(), 2);
    type(QString(300, 'a'));
    type(QString(301, 'a'));
    QCOMPARE(warnings.size(), 3);  // crossing again warns again
    QCOMPARE(memo.title()->text(), QString("Memo  (301 / 300)"));

    // 150 Hangul syllables make 300 and are stored; 151 are refused.
    const QString hangul150(150, QChar(0xAC00));
    type(hangul150 + QChar(0xAC00));
    QCOMPARE(memo.count(), 302);
    memo.okButton()->click();
    QCOMPARE(saves, 0);
    type(hangul150);
    QCOMPARE(memo.count(), 300);
    // Escape does not close the window.
    memo.show();
    QTest::keyClick(memo.edit()->field(), Qt::Key_Escape);
    QVERIFY(memo.isVisible());
    QVERIFY(memo.grab().save(qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) +
                             "/memo_window.png"));
    memo.okButton()->click();
    QCOMPARE(saves, 1);
    QCOMPARE(QString::fromStdString(saved), hangul150);
}

void PlaybackWindowsTest::memoSavedFromTheViewer() {
    Card card({{4, 1}});
    CNuvoViewerDlg w(card.Options());
    Open(w, card);
    QTimer writer;
    bool pausedMeanwhile = false;
    connect(&writer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* memo = qobject_cast<CMemoDlg*>(top);
            if (!memo || !memo->isVisible()) continue;
            pausedMeanwhile = w.controlMode() == ControlMode::kPaused && !w.isEnabled();
            memo->edit()->setText("a < b & c\nline two");
            memo->okButton()->click();
        }
    });
    writer.start(20);
    w.button(kIdMemo)->click();
    writer.stop();
    QVERIFY(pausedMeanwhile);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);
    QVERIFY(w.isEnabled());
    QCOMPARE(w.memoDisplay()->text(), QString("a < b & c\nline two"));
    QCOMPARE(Cli({"memo", "get", QString::fromStdString(card.names[0])}),
             QString("a < b & c\nline two\n"));
}

void PlaybackWindowsTest::memoSaveFailureKeepsTheText() {
    QWidget owner;
    owner.setProperty("languageIndex", 1);
    Qt::CursorShape cursorWhileSaving = Qt::ArrowCursor;
    int saves = 0;
    CMemoDlg memo(&owner, QString("old"), [&](const std::string&) {
        ++saves;
        if (const QCursor* c = QApplication::overrideCursor()) cursorWhileSaving = c->shape();
        return 0;  // the info file stayed locked, or the card is read-only
    });
    QStringList warnings;
    bool busyAtTheBox = true;
    memo.warn = [&](const QString& text) {
        warnings << text;
        busyAtTheBox = QApplication::overrideCursor() != nullptr;
    };
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.edit()->setText("typed with care");
    emit memo.edit()->fieldTextChanged(CMemoDlg::kEditId);
    memo.okButton()->click();
    QCOMPARE(saves, 1);
    QCOMPARE(cursorWhileSaving, Qt::WaitCursor);
    QCOMPARE(warnings, QStringList{"Memo not saved: card locked."});
    QVERIFY(!busyAtTheBox);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(memo.isVisible());  // the window stays, with the text
    QCOMPARE(memo.result(), 0);
    QCOMPARE(memo.edit()->text(), QString("typed with care"));
    QVERIFY(memo.isEnabled());

    // The skinned box says it in either language.
    owner.setProperty("languageIndex", 0);
    CMemoDlg korean(&owner, QString(), [](const std::string&) { return 0; });
    QString koreanText;
    korean.warn = [&](const QString& text) { koreanText = text; };
    korean.okButton()->click();
    QCOMPARE(koreanText, TextOf(kTextMemoNotSaved, 0));
    QVERIFY(koreanText.startsWith(QString::fromUtf8("메모")));
}

void PlaybackWindowsTest::seekThumbClickEndsTheDrag() {
    Card card({{6, 1}, {6, 1}});
    CNuvoViewerDlg w(card.Options());
    Open(w, card);
    w.controller().Pause();
    CMySliderCtrl* bar = w.slider(kIdSeekBar);
    QTRY_VERIFY(bar->isVisible());
    // A click on the thumb that leaves the value as it was.
    const QPoint thumb(bar->model().thumbLeft() + 4, bar->height() / 2);
    const int before = bar->GetSliderPosition();
    QTest::mouseClick(bar, Qt::LeftButton, {}, thumb);
    QCOMPARE(bar->GetSliderPosition(), before);
    QVERIFY(!w.controller().seekDragging());

    // The thumb follows playback again, in this recording and the next.
    w.controller().Play();
    QTRY_VERIFY_WITH_TIMEOUT(bar->GetSliderPosition() > 0, 4000);
    w.controller().OpenRow(1);
    QVERIFY(!w.controller().seekDragging());
}

void PlaybackWindowsTest::loadingSwallowsKeysOfTheScan() {
    QWidget owner;
    owner.setProperty("languageIndex", 1);
    CLoadRecDlg* box = nullptr;
    // A key pressed while the scan holds the user-interface thread waits in the queue.
    CLoadRecDlg loading(&owner, [&] {
        QCoreApplication::postEvent(
            box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(
            box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        return 0;
    });
    box = &loading;
    int result = -1;
    QTimer::singleShot(0, [&] { loading.open(); });
    connect(&loading, &QDialog::finished, [&](int r) { result = r; });
    QTRY_VERIFY(loading.keysEnabled());
    QCoreApplication::processEvents();
    QVERIFY(loading.isVisible());  // "No Record" stays until a key pressed after it
    QCOMPARE(result, -1);
    QCOMPARE(loading.textLine()->text(), QString("No Record"));
    QTest::keyClick(&loading, Qt::Key_Return);
    QCOMPARE(result, int(CLoadRecDlg::kResultNone));
}

void PlaybackWindowsTest::secondCameraLayoutsAndFollowing() {
    Card card({{6, 2}});
    CNuvoViewerDlg w(card.Options());
    Open(w, card);
    CVideo2Dlg* v = w.secondCameraWindow();
    QTRY_VERIFY(v->isVisible());
    const QPoint m = w.frameGeometry().topLeft();
    QCOMPARE(v->geometry(), QRect(m.x() + 586, m.y() + 306, 224, 186));
    QCOMPARE(v->videoView()->geometry(), QRect(2, 19, 220, 165));

    v->button(CVideo2Dlg::kIdZoom)->click();  // enlarged beside the main window
    QCOMPARE(v->geometry(), QRect(m.x() + 1025, m.y(), 664, 537));
    QCOMPARE(v->videoView()->geometry(), QRect(2, 40, 660, 495));
    QVERIFY(v->button(CVideo2Dlg::kIdUndock)->isVisible());
    QVERIFY(v->grab().save(qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) +
                           "/camera2_enlarged.png"));
    v->button(CVideo2Dlg::kIdUndock)->click();
    QVERIFY(v->button(CVideo2Dlg::kIdDock)->isVisible());
    w.move(w.pos() + QPoint(40, 0));
    QCOMPARE(v->geometry().topLeft(), QPoint(m.x() + 1025, m.y()));  // undocked: stays

    // Collapsed, the bar follows the main window even after the undocking.
    v->button(CVideo2Dlg::kIdCollapse)->click();
    const QPoint m2 = w.frameGeometry().topLeft();
    QCOMPARE(v->geometry(), QRect(m2.x() + 586, m2.y() + 474, 224, 18));
    QVERIFY(!v->button(CVideo2Dlg::kIdZoom)->isEnabled());
    QVERIFY(v->grab().save(qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) +
                           "/camera2_collapsed.png"));
    QVERIFY(v->button(CVideo2Dlg::kIdExpand)->isVisible());
    w.move(w.pos() + QPoint(0, 30));
    const QPoint m3 = w.frameGeometry().topLeft();
    QCOMPARE(v->geometry(), QRect(m3.x() + 586, m3.y() + 474, 224, 18));
    v->button(CVideo2Dlg::kIdExpand)->click();
    QCOMPARE(v->geometry().size(), QSize(664, 537));  // enlarged again, docked
    v->button(CVideo2Dlg::kIdZoom)->click();
    QCOMPARE(v->geometry(), QRect(m3.x() + 586, m3.y() + 306, 224, 186));
}

void PlaybackWindowsTest::fullScreenKeysAndEnd() {
    Card card({{4, 2}, {4, 1}});
    CNuvoViewerDlg w(card.Options());
    Open(w, card);
    CFullScreenDlg* f = w.fullScreenWindow();
    QTest::keyClick(&w, Qt::Key_Return);
    QVERIFY(f->isVisible());
    QVERIFY(w.fullScreenWatching());
    QVERIFY(!w.videoView()->isVisible());
    QVERIFY(!w.secondCameraWindow()->isVisible());
    QVERIFY(!w.button(kIdCapture)->isEnabled());
    QCOMPARE(f->cameraTitle()->text(), QString("Camera 1"));
    // The 16:9 picture keeps its shape on a screen of another: centred, black bars around it.
    for (int camera : {1, 2}) {
        const QRect v = f->view(camera)->geometry();
        const QRect area(0, 40, f->width(), f->height() - 40);
        QVERIFY2(std::abs(v.width() * 9 - v.height() * 16) <= 16,
                 qPrintable(QStringLiteral("%1x%2").arg(v.width()).arg(v.height())));
        QVERIFY(area.contains(v));
        QVERIFY(v.width() == area.width() || v.height() == area.height());
        QVERIFY(std::abs(v.center().x() - area.center().x()) <= 1);
        QVERIFY(std::abs(v.center().y() - area.center().y()) <= 1);
    }

    QTest::keyClick(f, Qt::Key_Return);  // playing, two cameras: switches
    QCOMPARE(f->cameraTitle()->text(), QString("Camera 2"));
    QTest::qWait(300);
    QVERIFY(f->grab().save(qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) +
                           "/full_screen.png"));
    QVERIFY(f->view(2)->isVisible() && !f->view(1)->isVisible());
    QTest::keyClick(f, Qt::Key_Space);  // pause
    QCOMPARE(w.controlMode(), ControlMode::kPaused);
    // Paused, "." and "," move both engines a picture (10 per second here) at a time.
    const std::int64_t at = w.mainEngine().GetPosition();
    QTest::keyClick(f, Qt::Key_Period);
    QCOMPARE(w.mainEngine().GetPosition(), at + 1'000'000);
    QCOMPARE(f->engine().GetPosition(), at + 1'000'000);
    QTest::keyClick(f, Qt::Key_Comma);
    QCOMPARE(w.mainEngine().GetPosition(), at);
    QCOMPARE(w.controlMode(), ControlMode::kPaused);
    QTest::keyClick(f, Qt::Key_Return);  // paused: nothing
    QCOMPARE(f->cameraTitle()->text(), QString("Camera 2"));
    QTest::keyClick(f, Qt::Key_1);  // no mirroring in full screen
    QCOMPARE(w.controller().mirror(1), 0);
    QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(f->isVisible());
    QTest::keyClick(f, Qt::Key_Space);
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);

    // The end of the recording leaves full screen; the next one plays in the main window.
    QTRY_VERIFY_WITH_TIMEOUT(!f->isVisible(), 8000);
    QTRY_COMPARE_WITH_TIMEOUT(w.controller().currentRow(), 1, 8000);
    QVERIFY(w.videoView()->isVisible());
    QCOMPARE(w.controlMode(), ControlMode::kPlaying);
    QVERIFY(!w.fullScreenWatching());

    // One camera: Enter enters full screen but never switches camera.
    QTest::keyClick(&w, Qt::Key_Return);
    QVERIFY(f->isVisible());
    QTest::keyClick(f, Qt::Key_Return);
    QCOMPARE(f->cameraTitle()->text(), QString("Camera 1"));
    QTest::keyClick(f, Qt::Key_Escape);
    QVERIFY(!f->isVisible());
}

void PlaybackWindowsTest::fullScreenManyTimes() {
    Card card({{30, 2}});
    CNuvoViewerDlg w(card.Options());
    Open(w, card);
    QTest::qWait(300);
    const int threads = ThreadCount();
    const long rss = ResidentKb();
    for (int i = 0; i < 50; ++i) {
        w.controller().ToggleFullScreen();
        QTest::qWait(10);
        w.controller().ToggleFullScreen();
        QTest::qWait(10);
    }
    QVERIFY(!w.fullScreenWindow()->isVisible());
    QVERIFY(!w.fullScreenWatching());
    // No thread is left behind; idle pool threads of the libraries may end meanwhile.
    QTRY_VERIFY(ThreadCount() <= threads);
    // Memory is reported, not judged here: the leak check is the sanitizer's.
    qInfo("resident memory after 50 full-screen round trips: %+ld kB", ResidentKb() - rss);
}

}  // namespace nv

QTEST_MAIN(nv::PlaybackWindowsTest)
#include "playback_windows_test.moc"
