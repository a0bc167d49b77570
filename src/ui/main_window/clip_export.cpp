// The main window's part in getting a moment out: the clip's export window and the export in
// the background with its progress box, and the evidence package with its window and progress.

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "base/ui_text.h"
#include "evidence/evidence_package.h"
#include "maps/local_scheme.h"
#include "skin/msg_box_dlg.h"
#include "skin/progress_dlg.h"
#include "trips/trip_grouping.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/report/print_dlg.h"

namespace nv {

namespace {

// "12.14 09:30:05" of a moment `sec` seconds into a recording that started at recId (camera
// clock, shifted by `shift` seconds); empty when the start is unknown.
QString MomentText(double recId, double sec, std::int64_t shift) {
    const std::optional<std::int64_t> start = CameraSeconds(recId);
    if (!start) return {};
    const auto id = static_cast<long long>(
        RecIdOfCameraSeconds(*start + static_cast<std::int64_t>(std::floor(sec)) + shift));
    return QString::asprintf("%02lld.%02lld %02lld:%02lld:%02lld", id / 100000000 % 100,
                             id / 1000000 % 100, id / 10000 % 100, id / 100 % 100, id % 100);
}

// A name in `folder` that no file has yet: "name.mp4", else "name (2).mp4" and on.
std::string FreePath(const std::string& folder, const std::string& name) {
    const QFileInfo info(QString::fromStdString(name));
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir dir(QString::fromStdString(folder));
    QString candidate = base + suffix;
    for (int n = 2; QFileInfo(dir.filePath(candidate)).exists() && n < 1000; ++n) {
        candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    }
    return dir.filePath(candidate).toStdString();
}

}  // namespace

void CNuvoViewerDlg::OfferToOpen(const QString& message, const QString& folder) {
    if (AskWithCaptions(this, message, Text(kTextOpen), Text(kTextClose)) != 1) return;
    if (openFolder) {
        openFolder(folder);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

void CNuvoViewerDlg::ExportClipCommand() {
    if (exportJob_) {
        // One export at a time: its box comes to the front.
        if (exportBox_) exportBox_->raise();
        return;
    }
    if (!controller_->recordingOpen()) return;
    ExportRequest request = controller_->ClipExportRequest();
    if (request.segments.empty()) return;

    double length = 0;
    for (const ClipSource& s : request.segments) length += s.to - s.from;
    const ClipSource& first = request.segments.front();
    const ClipSource& last = request.segments.back();
    ClipExportContext context;
    context.channels =
        std::max(mainEngine_.GetVideoCount(), static_cast<int>(first.channelFiles.size()));
    context.lengthSec = length;
    const QString from = MomentText(first.recId, first.from, request.clockOffsetSec);
    if (!from.isEmpty()) {
        context.span = from + QStringLiteral(" \u2013 ") +
                       MomentText(last.recId, last.to, request.clockOffsetSec).mid(6);
    }
    context.cardRoot = request.cardRoot;
    context.settingsFile = paths_.settingsFile;

    controller_->Suspend();
    std::optional<ClipExportChoices> chosen;
    if (exportDialog) {
        chosen = exportDialog(context);
    } else {
        CClipExportDlg dialog(this, context);
        dialog.setFolderPicker(exportFolderPicker);
        if (dialog.run()) chosen = dialog.choices();
    }
    controller_->Resume();
    if (!chosen) return;

    request.layout = chosen->layout;
    request.size = chosen->size;
    request.overlays = chosen->overlays;
    request.sound = chosen->sound;
    // Tiles only from a local folder: nothing is fetched while exporting.
    request.tileFolder = FileTileFolder(mapSettings_.tiles);
    request.outputPath = FreePath(chosen->folder, DefaultClipName(request));
    const QString path = QString::fromStdString(request.outputPath);

    exportJob_ = std::make_unique<ExportJob>(request);
    exportJob_->setAutoDelete(false);
    exportBox_ = new CProgressDlg(this, Text(kTextExporting));
    connect(exportBox_, &CProgressDlg::cancelRequested, this, [this] {
        if (exportJob_) exportJob_->Cancel();
    });
    const QString left = Text(kTextLeft);
    exportJob_->SetProgressListener([this, left](const ExportProgress& p) {
        QString detail =
            ClipLengthText(p.doneSec) + QStringLiteral(" / ") + ClipLengthText(p.totalSec);
        if (p.remainingSec >= 0) {
            detail +=
                QStringLiteral("   ") + ClipLengthText(p.remainingSec) + QLatin1Char(' ') + left;
        }
        const double fraction = p.fraction();
        QMetaObject::invokeMethod(
            this,
            [this, fraction, detail] {
                if (exportBox_) exportBox_->SetProgress(fraction, detail);
            },
            Qt::QueuedConnection);
    });
    exportJob_->SetFinishedListener([this, path](const ExportResult& r) {
        QMetaObject::invokeMethod(
            this, [this, r, path] { ExportEnded(r, path); }, Qt::QueuedConnection);
    });
    exportPool_.setMaxThreadCount(1);
    exportPool_.start(exportJob_.get());
    exportBox_->show();
}

void CNuvoViewerDlg::WaitForExport() {
    exportPool_.waitForDone();
}

void CNuvoViewerDlg::ExportEnded(const ExportResult& result, const QString& path) {
    exportPool_.waitForDone();
    exportJob_.reset();
    if (exportBox_) {
        exportBox_->hide();
        exportBox_->deleteLater();
        exportBox_ = nullptr;
    }
    if (result.ok) {
        OfferToOpen(Text(kTextExported) + QLatin1Char('\n') + QFileInfo(path).fileName(),
                    QFileInfo(path).absolutePath());
    } else if (!result.cancelled) {
        ShowMessageBox(
            this, kMsgWarning,
            Text(kTextNotExported) + QLatin1Char(' ') + QString::fromStdString(result.error));
    }
}

void CNuvoViewerDlg::EvidenceCommand() {
    if (!controller_->recordingOpen()) return;
    EvidenceRequest request = controller_->EvidencePackageRequest();
    if (request.entry < 0) return;
    EvidenceContext context;
    context.tripKnown = request.trips.has_value();
    if (request.clip) {
        context.clip = ClipLengthText(request.clip->fromSec) + QStringLiteral(" \u2013 ") +
                       ClipLengthText(request.clip->toSec);
    }
    context.cardRoot = request.root;
    context.settingsFile = paths_.settingsFile;

    controller_->Suspend();
    std::optional<EvidenceChoices> chosen;
    if (evidenceDialog) {
        chosen = evidenceDialog(context);
    } else {
        CEvidenceDlg dialog(this, context);
        dialog.setFolderPicker(exportFolderPicker);
        if (dialog.run()) chosen = dialog.choices();
    }
    if (!chosen) {
        controller_->Resume();
        return;
    }
    request.caseText = chosen->caseText;
    request.beforeMinutes = chosen->beforeMinutes;
    request.afterMinutes = chosen->afterMinutes;
    request.wholeTrip = chosen->wholeTrip;
    const RecordingEntry& entry = request.catalogue[size_t(request.entry)];
    request.outFolder = NewPackageFolder(chosen->folder, entry.baseName);
    // The pictures saved of this recording go along as working copies.
    const auto [capFrom, capTo] = captures_.equal_range(request.entry);
    for (auto it = capFrom; it != capTo; ++it) {
        if (QFileInfo::exists(QString::fromStdString(it->second))) {
            request.extraDerived.push_back(it->second);
        }
    }

    EvidenceResult result;
    bool cancelled = false;
    const QString left = Text(kTextLeft);
    RunWithProgress(this, Text(kTextMakingEvidence), [&](const ProgressReport& report) {
        request.progress = [&](std::int64_t done, std::int64_t total) {
            const double f = total > 0 ? double(done) / double(total) : -1;
            const QString detail = QStringLiteral("%1 MB %2")
                                       .arg(std::max<std::int64_t>(0, total - done) / 1000000)
                                       .arg(left);
            if (!report(f, detail)) cancelled = true;
            return !cancelled;
        };
        result = MakeEvidencePackage(request);
    });
    const QString folder = QString::fromStdString(result.folder);
    if (result.complete) {
        OfferToOpen(Text(kTextEvidenceMade) + QLatin1Char('\n') + folder, folder);
    } else if (!cancelled) {
        ShowMessageBox(this, kMsgWarning,
                       Text(kTextEvidenceIncomplete) + QLatin1Char('\n') +
                           QString::fromStdString(result.message));
    }
    controller_->Resume();
}

}  // namespace nv
