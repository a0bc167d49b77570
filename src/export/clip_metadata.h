#pragma once
// The clip's own facts: the camera's clock, and the tags an exported file carries so nobody takes
// it for the original recording.

#include <cstdint>
#include <optional>
#include <string>

#include "export/clip_request.h"

namespace nv {

// A recording's start (YYMMDDhhmmss) as seconds from 1970-01-01 00:00 read on the camera's own
// clock, which knows no zone: counting on from it never meets a daylight-saving jump. Nothing
// when the identifier is no real date and time.
std::optional<std::int64_t> CameraClockSeconds(double recId);

// "2026-12-14 09:30:05" of camera clock seconds.
std::string FormatCameraClock(std::int64_t clockSeconds);

// The MP4 creation time (UTC, "2026-12-14T00:30:05.000000Z") of a moment on the camera's clock,
// taken as this machine's local time.
std::string CreationTimeText(std::int64_t clockSeconds);

// A number with that many decimals, whatever the user's locale.
std::string FixedText(double value, int decimals);

// ISO 6709 as the location tag takes it: "+37.5017+126.7893/".
std::string Iso6709(double latitude, double longitude);

// The comment tag: a derived copy, the file names of the sources with their in and out points.
std::string DerivedComment(const ExportRequest& request);

}  // namespace nv
