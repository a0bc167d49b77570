#pragma once
// The report of one moment of a recording, made without any window (`nuvoviewer --report`): the
// same files the print command writes, and optionally the report rendered to PDF.

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "maps/map_state.h"

namespace nv {

struct ReportJob {
    QString recording;            // the recording file
    int second = 0;               // the moment: position and current second
    QString outFolder;            // where the report files go
    std::optional<QString> memo;  // replaces the stored memo; "\n" breaks lines
    int languageIndex = 1;        // 1 English, 0 Korean
    QString pdf;                  // also render a PDF here when not empty
    // The map picture of a position (300 x 450); none: the report has no map picture.
    std::function<QImage(double latitude, double longitude, const std::vector<TrackPoint>& track)>
        mapPicture;
    // Renders the written report page to `pdf`; needed when `pdf` is set. On failure returns
    // false with the reason.
    std::function<bool(const QString& html, const QString& pdf, QString* error)> renderPdf;
};

// Returns 0 on success; otherwise writes one clear line to stderr and returns non-zero.
int RunReportJob(const ReportJob& job);

}  // namespace nv
