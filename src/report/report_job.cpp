#include "report/report_job.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "annotations/annotation_store.h"
#include "base/app_paths.h"
#include "media/playback_engine.h"
#include "recordings/catalogue.h"
#include "report/report_writer.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/telemetry_model.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {

namespace {

// A view nobody sees: the engine shows its pictures here so they can be grabbed.
class GrabSink : public IVideoSink {
  public:
    QSize VideoSize() const override { return QSize(320, 180); }
    bool VideoVisible() const override { return true; }
    void PresentFrame(const QImage&) override { ++frames; }
    std::atomic<int> frames{0};
};

class NoRecords : public IMetadataReader {
  public:
    int ReadRecord(std::uint8_t*, std::int32_t*, std::int32_t*) override { return kRecordReadEnd; }
};

int Fail(const QString& message) {
    std::fprintf(stderr, "nuvoviewer: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int RunReportJob(const ReportJob& job) {
    av_log_set_level(AV_LOG_QUIET);
    const QFileInfo file(job.recording);
    struct stat st {};
    if (::stat(QFile::encodeName(job.recording).constData(), &st) != 0) {
        return Fail(QStringLiteral("%1: no such file").arg(job.recording));
    }
    if (!S_ISREG(st.st_mode))
        return Fail(QStringLiteral("%1: not a recording file").arg(job.recording));
    // A folder that is not there yet is created once the request is known to be good.
    auto writable = [&job] {
        return QFileInfo(job.outFolder).isDir() &&
               ::access(QFile::encodeName(job.outFolder).constData(), W_OK) == 0;
    };
    const bool outMissing =
        !QFileInfo(job.outFolder).exists() && !QFileInfo(job.outFolder).isSymLink();
    if (!outMissing && !writable()) {
        return Fail(QStringLiteral("%1: not a folder that can be written").arg(job.outFolder));
    }
    if (job.second < 0) return Fail(QStringLiteral("the second must be 0 or more"));

    GrabSink front, rear;
    PlaybackEngine engine;
    engine.SetParserOption(1);
    engine.AttachWindows(&front, &rear);
    if (engine.Open(job.recording.toStdString()) != 1) {
        return Fail(QStringLiteral("%1: cannot be played").arg(job.recording));
    }
    const int duration = int(engine.GetDurationMs() / 1000);
    if (job.second > duration) {
        return Fail(QStringLiteral("second %1 is past the end of the recording (%2 s)")
                        .arg(job.second)
                        .arg(duration));
    }
    if (outMissing && (!QDir().mkpath(job.outFolder) || !writable())) {
        return Fail(QStringLiteral("%1: the folder cannot be created").arg(job.outFolder));
    }
    // The picture of the moment: seek while paused and wait until it is shown.
    engine.Pause();
    const int before = front.frames;
    engine.SeekTo(std::int64_t(job.second) * 10'000'000);
    QElapsedTimer wait;
    wait.start();
    while (front.frames == before && wait.elapsed() < 5000) QThread::msleep(5);
    QImage frontPicture, rearPicture;
    engine.GrabFrame(0, &frontPicture);
    const int cameras = engine.GetVideoCount();
    if (cameras > 1) engine.GrabFrame(1, &rearPicture);

    NoRecords none;
    IMetadataReader* reader = engine.MetadataReader();
    const Telemetry telemetry =
        LoadRecordingTelemetry(reader ? *reader : none, job.recording.toStdString(), duration);
    std::string root;
    const std::optional<RecordingEntry> entry =
        SingleFileEntry(file.absoluteFilePath().toStdString(), &root);
    std::string memo;
    if (job.memo) {
        memo = job.memo->toStdString();
    } else if (entry) {
        // The memo the viewer keeps for the file, read without creating or changing anything.
        memo = ReadStoredAnnotations(root, std::string(), AnnotationKeyOf(*entry)).memo;
    }
    engine.Stop();
    engine.Close();

    const ReportValues values =
        ReportValuesAt(telemetry, job.second, file.fileName().toStdString(), memo,
                       job.languageIndex, cameras, entry ? entry->recId : -1);
    const QImage map =
        values.hasGps && job.mapPicture
            ? job.mapPicture(values.latitude, values.longitude, TrackOf(telemetry.positions))
            : QImage();
    std::string error;
    const std::string folder = QDir(job.outFolder).absolutePath().toStdString() + "/";
    if (!WriteReportFiles(folder, values, frontPicture, rearPicture, map, &error)) {
        return Fail(QString::fromStdString(error));
    }
    if (!job.pdf.isEmpty()) {
        QString pdfError = QStringLiteral("no PDF renderer");
        if (!job.renderPdf ||
            !job.renderPdf(QString::fromStdString(folder + "_report.html"), job.pdf, &pdfError)) {
            return Fail(pdfError);
        }
    }
    return 0;
}

}  // namespace nv
