#pragma once
// The one-page report of a moment of a recording: its HTML as the print preview shows it, the
// picture files it refers to, and the names of captured frames.

#include <QDateTime>
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/telemetry_model.h"

namespace nv {

struct ReportValues {
    std::string recordingName;  // the file-name display: base name + ".mp4"
    // The recording's start as listed (YYMMDDhhmmss), whatever its file is named; below 0: read
    // from a recorder's name.
    double recId = -1;
    int positionSec = 0;
    bool hasGSensor = false;
    std::int32_t gx = 0, gy = 0, gz = 0;
    bool hasGps = false;  // the second has a valid fix
    double latitude = 0, longitude = 0;
    std::int32_t speed = 0;
    std::string memo;  // UTF-8; a line feed (or CR LF) is a line break
    int languageIndex = 1;
    int videoCount = 1;
    // Lines under the title, as given (escaped when written): the camera clock's offset, where
    // the recording comes from.
    std::vector<std::string> notes;
};

// The values of second s of a recording's telemetry.
ReportValues ReportValuesAt(const Telemetry& telemetry, int second,
                            const std::string& recordingName, const std::string& memo,
                            int languageIndex, int videoCount, double recId = -1);

// Writes a whole report into folder (ending with "/"): the camera pictures as BMP (the rear
// one only for two cameras; a null picture leaves the file of the last report), the map
// picture when given, the six pictures and "_report.html" last.
bool WriteReportFiles(const std::string& folder, const ReportValues& values, const QImage& front,
                      const QImage& rear, const QImage& map, std::string* error = nullptr);

// The report's text (UTF-8). Every text that comes from the card or the user is escaped.
std::string ReportHtml(const ReportValues& values);
// The report as written to "_report.html": UTF-16 LE with its byte-order mark.
std::string ReportFileBytes(const ReportValues& values);
// Writes the file through a temporary file and a rename, so a failed write leaves no half
// report. Returns false with a reason.
bool WriteReport(const std::string& path, const ReportValues& values, std::string* error = nullptr);

// &, < and > as entities.
std::string EscapeHtml(const std::string& text);

// A 24-bit bottom-up BMP of the picture: 54 header bytes, rows padded to 4 bytes.
std::string BmpBytes(const QImage& picture);
bool WriteBmp(const std::string& path, const QImage& picture, std::string* error = nullptr);

// Capture file names for a local time: "YYYYMMDD_hhmmss_front.jpg" / "..._rear.jpg".
std::string CaptureFileName(const QDateTime& at, bool rear);

// The report pictures by their file names ("_blank.gif", ...), and writing all six.
inline constexpr const char* kReportPictures[] = {"_blank.gif",   "_dot.gif",     "_footer.gif",
                                                  "_info_bg.gif", "_memo_bg.gif", "_top_bg.gif"};
bool WriteReportPictures(const std::string& folder);
// Every file of a report folder the report page may show: the report, the camera and map
// pictures and the six pictures.
std::vector<std::string> ReportFileNames();

}  // namespace nv
