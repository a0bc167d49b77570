// Getting a moment out of the viewer: the export window's choices, a clip exported from the in
// and out points (and one cancelled), and an evidence package made from the viewer.

#include <QDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "evidence/checksums.h"
#include "recgen.h"
#include "skin/msg_box_dlg.h"
#include "skin/progress_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_slider.h"
#include "support/recordings_list.h"
#include "support/temp_dir.h"
#include "trips/trip_index.h"
#include "ui/export/clip_export_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {

namespace {

namespace fs = std::filesystem;

// A two-camera recording of the card, with the output folder beside it.
void Generate(const test::TempDir& dir, const std::string& name, int durationMs) {
    // FFmpeg's log level holds for the whole process, so once a test has called this, later ones
    // stay quiet too.
    av_log_set_level(AV_LOG_QUIET);
    recgen::RecordingSpec spec;
    spec.cameras = 2;
    spec.durationMs = durationMs;
    fs::create_directories(dir / "card");
    // The output folder is a sibling of the card, so exporting there counts as off the card.
    // Creating a folder that exists is no error, which lets the evidence test call this twice.
    fs::create_directories(dir / "out");
    std::string error;
    if (!recgen::WriteRecording(spec, dir / ("card/" + name), &error))
        qWarning("%s", error.c_str());
}

// The home folder with the settings lies beside the card, not on it. Language 1 is English, which
// the message texts compared below depend on.
MainWindowOptions Options(const test::TempDir& dir) {
    MainWindowOptions o;
    o.paths = AppPaths::InFolder(dir / "home");
    // Needs o.paths filled in first, and has to run before a window is built from these options.
    test::ListRecordingsNotTrips(o.paths.settingsFile);
    o.languageIndex = 1;
    o.screenSize = QSize(1920, 1080);
    return o;
}

// Answers every message box with the button that closes it, and remembers its text.
struct BoxCloser {
    BoxCloser() {
        // A modal box runs its own event loop inside the click that opened it, and timers still
        // fire there. This is how a box gets answered although the test is blocked in click().
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMsgBoxDlg*>(top);
                if (!box || !box->isVisible()) continue;
                // Noted before the click, while the box is surely there. A box still visible at
                // the next tick would be noted again, so comparing the whole list also shows that
                // one click closed it.
                seen << box->message;
                // The right button is tried first and the middle one only when no right button is
                // visible. The break keeps it to one click per box and tick.
                for (int id : {CMsgBoxDlg::kRightId, CMsgBoxDlg::kMiddleId}) {
                    CxSkinButton* b = box->button(id);
                    if (b && b->isVisible()) {
                        b->click();
                        break;
                    }
                }
            }
        });
        timer.start(20);
    }
    QTimer timer;
    // Texts in the order seen. Tests with several steps clear it between them, so that each
    // comparison covers one step.
    QStringList seen;
};

// Shows the viewer on the card and opens its first recording.
void OpenFirst(CNuvoViewerDlg& w, const test::TempDir& dir) {
    w.show();
    // QVERIFY returns from the function it stands in: if the folder can't be loaded, OpenRow is
    // skipped and the test is marked as failed.
    QVERIFY(w.controller().LoadFolder(dir / "card"));
    w.controller().OpenRow(0);
}

// Hidden files are listed as well, so a partial file under a dot name would show up in the
// comparisons. Subfolders are left out.
QStringList Files(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

// Each test builds its own temporary folder and windows, so none depends on another having run.
// The viewer tests replace the modal choice windows with the exportDialog and evidenceDialog
// hooks, which record the context they are given and return ready choices.
class ClipEvidenceTest : public QObject {
    Q_OBJECT
  private slots:
    void exportWindowRemembersItsChoices();
    void clipExportedFromTheInAndOutPoints();
    void cancelledExportLeavesNothing();
    void evidencePackageFromTheViewer();
};

void ClipEvidenceTest::exportWindowRemembersItsChoices() {
    test::TempDir dir;
    fs::create_directories(dir / "card");
    fs::create_directories(dir / "out");
    // Filled in by hand, so the window can be tried without a viewer or a recording.
    ClipExportContext context;
    context.channels = 2;
    context.lengthSec = 75;
    context.cardRoot = dir / "card";
    context.settingsFile = dir / "settings.ini";
    QWidget owner;  // the main window's place: English texts
    owner.setProperty("languageIndex", 1);
    {
        CClipExportDlg w(&owner, context);
        // Two cameras: no grid; side by side and 1080p unless chosen otherwise.
        QVERIFY(!w.button(CClipExportDlg::kIdGrid)->isVisibleTo(&w));
        QCOMPARE(w.choices().layout, ClipLayout::Side);
        QCOMPARE(w.choices().size, ClipSize::P1080);
        // Rear and 720p replace the starting values checked above, and the map and sound clicks
        // leave those two off. The values read back later therefore can't be mistaken for the
        // defaults.
        w.button(CClipExportDlg::kIdRear)->click();
        w.button(CClipExportDlg::kIdSize720)->click();
        w.button(CClipExportDlg::kIdMap)->click();
        w.button(CClipExportDlg::kIdSound)->click();
        QVERIFY(!w.button(CClipExportDlg::kIdRear)->isEnabled());  // the chosen look
        // A folder on the card is refused and the window stays.
        w.setFolder(QString::fromStdString(dir / "card"));
        w.show();
        BoxCloser closer;
        // The refusal box opens and is closed by the closer within this click, so its text can be
        // compared on the next line without waiting.
        w.button(CFormWindow::kIdOk)->click();
        QCOMPARE(closer.seen, QStringList{"Choose a folder off the card."});
        // Rejected is also the result a QDialog starts with, so this shows that the refused OK did
        // not accept the window.
        QCOMPARE(w.result(), int(QDialog::Rejected));
        w.setFolder(QString::fromStdString(dir / "out"));
        w.button(CFormWindow::kIdOk)->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // Read from the file after the window is gone, so only what was really written counts. The
    // time, speed and g-sensor overlays were never clicked and must still be on.
    const ClipExportChoices saved = ReadExportChoices(context.settingsFile);
    QCOMPARE(saved.layout, ClipLayout::Rear);
    QCOMPARE(saved.size, ClipSize::P720);
    QVERIFY(saved.overlays.time && saved.overlays.speed && saved.overlays.gsensor);
    QVERIFY(!saved.overlays.map);
    QVERIFY(!saved.sound);
    QCOMPARE(saved.folder, std::string(dir / "out"));
    // The next window starts from them; one camera leaves only camera 1.
    CClipExportDlg again(&owner, context);
    QCOMPARE(again.choices().layout, ClipLayout::Rear);
    QVERIFY(!again.choices().sound);
    context.channels = 1;
    CClipExportDlg single(&owner, context);
    QVERIFY(!single.button(CClipExportDlg::kIdRear)->isVisibleTo(&single));
    // The saved layout is still Rear, which a single camera can't provide, so the window falls
    // back to Front.
    QCOMPARE(single.choices().layout, ClipLayout::Front);
}

void ClipEvidenceTest::clipExportedFromTheInAndOutPoints() {
    test::TempDir dir;
    Generate(dir, "20261214_093000_N1.mp4", 6000);
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    // While paused, the position stays where a seek puts it, so the points are taken at known
    // times.
    w.controller().Pause();
    w.controller().SeekFromBar(1);
    // The division turns the position into whole seconds, so anything from 1 up to just under 2
    // passes. The wait matters: the in button pressed before the seek has landed would mark the
    // old position.
    QTRY_COMPARE(w.controller().mainEngine().GetPosition() / 10'000'000, 1);
    w.button(kIdClipIn)->click();
    w.controller().SeekFromBar(3);
    QTRY_COMPARE(w.controller().mainEngine().GetPosition() / 10'000'000, 3);
    w.button(kIdClipOut)->click();
    QCOMPARE(w.slider(kIdSeekBar)->marks().size(), std::size_t(2));

    // Stays empty if the export button never asks for choices, which the QVERIFY after the click
    // would catch.
    std::optional<ClipExportContext> asked;
    w.exportDialog = [&](const ClipExportContext& c) {
        asked = c;
        ClipExportChoices choices;
        choices.overlays = ClipOverlays::None();
        choices.size = ClipSize::P720;
        choices.folder = dir / "out";
        return std::optional<ClipExportChoices>(choices);
    };
    BoxCloser closer;
    w.button(kIdExportClip)->click();
    QVERIFY(asked);
    QCOMPARE(asked->channels, 2);
    // In at 1 s and out at 3 s give 2 s. The tolerance allows for a seek that doesn't land exactly
    // on the second.
    QVERIFY(std::abs(asked->lengthSec - 2) < 0.1);
    // The start comes from the recording's name: 09:30:00 plus 1 s and plus 3 s.
    QCOMPARE(asked->span, QString("12.14 09:30:01 \u2013 09:30:03"));
    // The viewer stays usable while it runs: the progress box is no modal one.
    QVERIFY(w.exportJob());
    QVERIFY(!w.exportProgress()->isModal());
    QTRY_VERIFY_WITH_TIMEOUT(!w.exportJob(), 60000);
    // The name carries the clip's start, 093000 plus 1 s, and its length. The box may appear a
    // little after the job is gone, hence another wait.
    QTRY_COMPARE(closer.seen, QStringList{"Clip exported.\nclip_20261214_093001_2s.mp4"});
    const QStringList files = Files(dir / "out");
    QCOMPARE(files, QStringList{"clip_20261214_093001_2s.mp4"});
    // Measured from the written file, independently of the length the viewer passed on.
    const auto length = RecordingLengthSec(dir / ("out/" + files[0].toStdString()));
    QVERIFY(length && std::abs(*length - 2) < 0.1);
    // Esc in the window drops the points.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.controller().clipIn() && !w.controller().clipOut());
    QVERIFY(w.slider(kIdSeekBar)->marks().empty());
}

void ClipEvidenceTest::cancelledExportLeavesNothing() {
    test::TempDir dir;
    Generate(dir, "20261214_093000_N1.mp4", 20000);
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    w.exportDialog = [&](const ClipExportContext&) {
        ClipExportChoices choices;
        choices.size = ClipSize::P1080;
        choices.folder = dir / "out";
        return std::optional<ClipExportChoices>(choices);
    };
    BoxCloser closer;
    w.button(kIdExportClip)->click();
    // Stops the test here if there is no progress box, since the next line uses the pointer.
    QVERIFY(w.exportProgress());
    w.exportProgress()->cancelButton()->click();
    // Cancelling only asks the job to stop. The folder may be judged once the job is gone, not
    // before.
    QTRY_VERIFY_WITH_TIMEOUT(!w.exportJob(), 60000);
    QCOMPARE(Files(dir / "out"), QStringList{});
    QCOMPARE(closer.seen, QStringList{});  // a cancel is no failure
}

void ClipEvidenceTest::evidencePackageFromTheViewer() {
    test::TempDir dir;
    Generate(dir, "20261214_093000_N1.mp4", 4000);
    // Starts at 09:30:04, exactly where the first 4 s recording ends.
    Generate(dir, "20261214_093004_N1.mp4", 4000);
    CNuvoViewerDlg w(Options(dir));
    OpenFirst(w, dir);
    w.controller().Pause();
    // The hook below captures this by reference, so assigning a new folder later redirects the
    // next package without setting the hook again.
    std::string folder = dir / "out";
    std::optional<EvidenceContext> asked;
    w.evidenceDialog = [&](const EvidenceContext& c) {
        asked = c;
        EvidenceChoices choices;
        choices.caseText = "claim 4711";
        choices.folder = folder;
        return std::optional<EvidenceChoices>(choices);
    };
    BoxCloser closer;
    w.button(kIdEvidence)->click();
    QVERIFY(asked);
    // No in and out points were set, so there is no clip to offer.
    QVERIFY(asked->clip.isEmpty());
    QTRY_COMPARE(closer.seen,
                 QStringList{"Evidence package made.\n" + QString::fromStdString(folder) +
                             "/evidence_20261214_093000_N1"});
    const std::string package = folder + "/evidence_20261214_093000_N1";
    const VerifyResult verified = VerifyPackage(package);
    QVERIFY(verified.ok);
    // Both recordings, within two minutes of each other, were copied.
    QVERIFY(fs::exists(package + "/originals/20261214_093000_N1.mp4"));
    QVERIFY(fs::exists(package + "/originals/20261214_093004_N1.mp4"));
    // A second package goes beside the first; one on the card is refused and says why.
    w.button(kIdEvidence)->click();
    QVERIFY(fs::exists(package + " (2)/SHA256SUMS"));
    folder = dir / "card";
    // Drops the texts of the two packages before, so the size check counts this refusal alone.
    closer.seen.clear();
    w.button(kIdEvidence)->click();
    QTRY_COMPARE(closer.seen.size(), 1);
    QVERIFY(closer.seen[0].startsWith("Evidence package incomplete."));
    QVERIFY(!fs::exists(dir / "card/evidence_20261214_093000_N1"));

    // A file opened by itself brings its card: the recording beside it and the configuration.
    fs::create_directories(dir / "card/CONFIG");
    test::WriteFile(dir / "card/CONFIG/setup.cfg", "PRODUCT_NAME=test\n");
    QVERIFY(w.controller().OpenFile(dir / "card/20261214_093004_N1.mp4"));
    folder = dir / "out";
    closer.seen.clear();
    w.button(kIdEvidence)->click();
    QTRY_COMPARE(closer.seen.size(), 1);
    // Named after the opened file, 093004, although the earlier recording is copied along with it.
    const std::string alone = folder + "/evidence_20261214_093004_N1";
    QVERIFY(VerifyPackage(alone).ok);
    QVERIFY(fs::exists(alone + "/originals/20261214_093000_N1.mp4"));
    QVERIFY(fs::exists(alone + "/originals/CONFIG/setup.cfg"));
}

}  // namespace nv

QTEST_MAIN(nv::ClipEvidenceTest)
#include "clip_evidence_test.moc"
