// Capture and print: the pictures of the moment as JPEG files, and the one-page report of the
// moment shown in the print preview.

#include <QDateTime>
#include <QDir>

#include "base/ui_text.h"
#include "recovery/recovery.h"
#include "report/capture_exif.h"
#include "report/report_writer.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_edit.h"
#include "skin/skin_static.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/report/capture_map_dlg.h"
#include "ui/report/print_dlg.h"

namespace nv {

// The report's map view lives only while a print with a track runs: made when the print starts
// and deleted once its picture is taken, so no browser page is held for it while playing. It
// loads its own copy of the map page, in a folder of its own: the small map removes the work
// folder's copy once it has loaded.
void CNuvoViewerDlg::BuildCaptureMap() {
    const std::string folder = paths_.workFolder + "report_map/";
    prepareReportMap = [this, folder](const ReportValues& v) {
        if (!captureMap_) {
            WriteMapFiles(folder, ChooseMapPage(languageIndex_, mapSettings_), mapSettings_);
            captureMap_ = new CCaptureMapDlg(this);
            OwnWindow(captureMap_);
            captureMap_->Navigate(QString::fromStdString(folder + kMapPageFile));
        }
        captureMap_->Prepare(mapState_, v.hasGps, v.latitude, v.longitude,
                             TrackOf(controller_->telemetry().positions));
    };
    reportMapSettled = [this] { return captureMap_ && captureMap_->Settled(); };
    grabReportMap = [this] { return captureMap_ ? captureMap_->Grab() : QImage(); };
    hideReportMap = [this, folder] {
        if (!captureMap_) return;
        captureMap_->deleteLater();
        DeleteMapFiles(folder);
        QDir().rmdir(QString::fromStdString(folder));
    };
}

CCaptureMapDlg* CNuvoViewerDlg::captureMapWindow() const {
    return captureMap_.data();
}

void CNuvoViewerDlg::CaptureCommand() {
    if (controller_->busy()) return;
    controller_->setBusy(true);
    busyTimer.start(3000);
    setEnabled(false);
    controller_->Suspend();
    const QString folder = QString::fromStdString(paths_.captureFolder);
    QDir().mkpath(folder);
    QImage front;
    if (mainEngine_.GrabFrame(0, &front) != 1 || front.isNull()) {
        setEnabled(true);
        controller_->Resume();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Each picture carries the second it shows: the camera's clock, the fix and the camera.
    const int entry = controller_->currentEntry();
    const double recId = entry >= 0 && entry < int(controller_->catalogue().size())
                             ? controller_->catalogue()[size_t(entry)].recId
                             : 0;
    // The second of the recording under the playhead (a trip's position is the whole trip's).
    const int second = controller_->recordingSecond();
    const auto facts = [&](int camera) {
        return CaptureFactsAt(controller_->telemetry(), recId, second,
                              CaptureCameraName(camera, mainEngine_.GetSecondChannel()));
    };
    const std::string base = paths_.captureFolder;
    if (const std::string path = base + CaptureFileName(now, false);
        SaveCaptureJpeg(path, front, facts(1))) {
        captures_.emplace(entry, path);
    }
    if (mainEngine_.GetVideoCount() > 1) {
        QImage rear;
        const std::string path = base + CaptureFileName(now, true);
        if (mainEngine_.GrabFrame(1, &rear) == 1 && !rear.isNull() &&
            SaveCaptureJpeg(path, rear, facts(2))) {
            captures_.emplace(entry, path);
        }
    }
    setEnabled(true);
    OfferToOpen(Text(kTextCaptureComplete), folder);
    controller_->Resume();
}

void CNuvoViewerDlg::PrintCommand() {
    if (controller_->busy()) return;
    controller_->setBusy(true);
    busyTimer.start(6000);
    setEnabled(false);
    controller_->Suspend();  // printing does not play again afterwards
    ShowMap(MapWindow::kSmall, false);
    printSecond_ = controller_->recordingSecond();
    printClock_.start();
    const QString work = QString::fromStdString(paths_.workFolder);
    QDir().mkpath(work);
    QFile::remove(work + "_report.bmp");
    QFile::remove(work + "_report.html");
    if (!controller_->telemetry().positions.empty() && prepareReportMap) {
        prepareReportMap(
            ReportValuesAt(controller_->telemetry(), printSecond_, {}, {}, languageIndex_, 1));
    }
    printTimer.start();
    ShowMessageBox(this, kMsgInformation, Text(kTextPreparePrinting), false, false);
}

// A picture for the printed page: at most twice as wide as the page shows it. The browser
// compresses every pixel into the print job, and a full 1080p or 4K frame took seconds there
// for no visible gain.
namespace {
QImage ForPrintedWidth(const QImage& picture, int pageWidth) {
    const int most = 2 * pageWidth;
    if (picture.width() <= most) return picture;
    return picture.scaledToWidth(most, Qt::SmoothTransformation);
}
}  // namespace

void CNuvoViewerDlg::PrintFrames() {
    CloseMessageBox();
    const std::string work = paths_.workFolder;
    QImage front;
    if (mainEngine_.GrabFrame(0, &front) == 1 && !front.isNull()) {
        const bool two = mainEngine_.GetVideoCount() > 1;
        WriteBmp(work + "_screen_front.bmp", ForPrintedWidth(front, two ? 450 : 600));
        QImage rear;
        if (two && mainEngine_.GrabFrame(1, &rear) == 1 && !rear.isNull()) {
            WriteBmp(work + "_screen_rear.bmp", ForPrintedWidth(rear, 300));
        }
    }
    if (controller_->mapSize() == "0") ShowMap(MapWindow::kSmall, controller_->mapVisible() == 1);
    printStepTimer.start();
}

void CNuvoViewerDlg::PrintReport() {
    const std::string work = paths_.workFolder;
    const int entry = controller_->currentEntry();
    const double recId = entry >= 0 && entry < int(controller_->catalogue().size())
                             ? controller_->catalogue()[size_t(entry)].recId
                             : -1;
    ReportValues values = ReportValuesAt(
        controller_->telemetry(), printSecond_, fileNameLabel_->text().toStdString(),
        memoDisplay_->text().toStdString(), languageIndex_, mainEngine_.GetVideoCount(), recId);
    // A recovered copy says so and names the file it was made from.
    if (const std::string original = RecoveredOriginalOf(controller_->playedPath());
        !original.empty()) {
        values.notes.push_back(Text(kTextRecoveredCopyOf).toStdString() + ": " + original);
    }
    if (const std::optional<double> offset = controller_->clockOffset()) {
        values.notes.push_back(Text(kTextCameraClock).toStdString() + ": " +
                               FormatClockOffset(*offset));
    }
    // The map picture waits for the hidden map's tiles (this step again every 100 ms), at most
    // as long as a report from the command line waits.
    if (values.hasGps && grabReportMap && reportMapSettled && !reportMapSettled() &&
        printClock_.isValid() && printClock_.elapsed() < kMapPictureWaitMs) {
        printStepTimer.start();
        return;
    }
    const QImage map = grabReportMap && values.hasGps ? grabReportMap() : QImage();
    // Shown for every print with a track, whatever the second: hidden again after each one
    // (it would take the pointer at the screen's corner).
    if (hideReportMap) hideReportMap();
    // The pictures were written by the step before; a failed write is not shown.
    WriteReportFiles(work, values, QImage(), QImage(), map);
    if (!print_) {
        print_ = new CPrintDlg(this);
        OwnWindow(print_);
        print_->makeEvidence = [this] { EvidenceCommand(); };
        print_->evidenceText = Text(kTextEvidence);
    }
    print_->ShowReport(QString::fromStdString(work + "_report.html"));
    setEnabled(true);
}

}  // namespace nv
