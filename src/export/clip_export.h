#pragma once
// Exporting a clip: the recordings' pictures from the in point to the out point, the cameras
// laid out, the telemetry drawn in, encoded to H.264 and AAC in an MP4.
//
// Every output picture is the source picture shown at its moment: the first is the one shown at
// the in point (reading starts at the key frame before it, and what comes before is dropped),
// the last the one shown just before the out point, and the clip lasts the requested length
// rounded up to whole pictures (so within one picture of it). Pictures are scaled straight into
// the output's YUV 4:2:0 picture and the overlays blended over their boxes only.

#include <QRunnable>
#include <atomic>
#include <functional>
#include <mutex>

#include "export/clip_request.h"

namespace nv {

// Runs an export to its end on the calling thread. Overlays other than none need a
// QGuiApplication (text is drawn with the system's fonts).
ExportResult RunExport(const ExportRequest& request);

// An export for a worker thread (QThreadPool::start, or run() on a thread of the caller's):
// progress with the time left and cancelling from any thread. The job is not deleted by a
// thread pool (autoDelete is off): the caller owns it.
class ExportJob : public QRunnable {
  public:
    explicit ExportJob(ExportRequest request);

    // Called on the worker thread after each progress step; hand it over to the window thread
    // (a queued signal, QMetaObject::invokeMethod).
    void SetProgressListener(std::function<void(const ExportProgress&)> listener);
    // Called on the worker thread once the export has ended, however it ended.
    void SetFinishedListener(std::function<void(const ExportResult&)> listener);

    void run() override;

    // From any thread: the export stops at its next picture and leaves no file.
    void Cancel() { cancel_ = true; }
    bool Cancelling() const { return cancel_; }
    // From any thread.
    ExportProgress Progress() const;
    bool Finished() const { return finished_; }
    // Once Finished().
    ExportResult Result() const;

  private:
    ExportRequest request_;
    std::function<void(const ExportProgress&)> listener_;
    std::function<void(const ExportResult&)> finishedListener_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    ExportProgress progress_;
    ExportResult result_;
};

}  // namespace nv
