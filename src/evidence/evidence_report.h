#pragma once
// The report of an evidence package: one or two pages of PDF saying what the package holds and
// how to check it (the originals with their SHA-256), the camera's clock and the computer's time
// zone, the camera, the recordings' start times on both clocks, distance and speeds, and the
// case text. Drawn with QtGui alone; needs a QGuiApplication (fonts), on any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace nv {

struct EvidenceReport {
    std::string program;     // "NuvoViewer 1.1.0"
    std::string createdUtc;  // "2026-12-16 11:33:43 UTC"
    // The same moment in the computer's time zone, with the zone; empty when that is UTC.
    std::string createdLocal;
    std::string timeZone;  // "Europe/Berlin (UTC+01:00)"
    std::string user, host;
    std::string cardPath, volumeLabel, volumeUuid;  // empty when unknown
    std::string caseText;
    std::string cameraModel, firmware, hardware;  // from setup.cfg; empty when not there
    // "UTC+09:00:12", or empty when no fix gave a date and time.
    std::string clockOffset;

    struct Recording {
        std::string name;            // relative path of camera 1's file
        std::string cameraStart;     // "2026-12-14 09:30:00", camera clock
        std::string correctedUtc;    // "2026-12-14 07:57:00"; empty without a clock offset
        std::string correctedLocal;  // "2026-12-14 16:57:00 +09:00", the computer's zone
        double lengthSec = 0;
    };
    std::vector<Recording> recordings;
    // The computer's zone is not UTC at those times: its column is shown.
    bool localDiffers = false;
    bool hasTrack = false;  // some second had a fix
    double metres = 0;
    int averageKmh = 0, maxKmh = 0;

    struct File {
        std::string path;  // relative to originals/
        std::int64_t size = 0;
        std::string sha256;
    };
    std::vector<File> originals;
    std::vector<std::string> skipped;  // "PATH: reason"
};

// The report's text as HTML: every text that comes from the card or the user escaped.
std::string EvidenceReportHtml(const EvidenceReport& report);
// The PDF's bytes; empty with *error set when it cannot be drawn (no QGuiApplication).
std::string EvidenceReportPdf(const EvidenceReport& report, std::string* error = nullptr);

}  // namespace nv
