#include "export/clip_metadata.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace nv {

std::string FixedText(double value, int decimals) {
    char text[64];
    const auto done =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return done.ec == std::errc() ? std::string(text, done.ptr) : std::string("0");
}

std::optional<std::int64_t> CameraClockSeconds(double recId) {
    if (!std::isfinite(recId) || recId <= 0 || recId >= 1e12) return std::nullopt;
    const auto id = static_cast<std::int64_t>(recId);
    const int yy = static_cast<int>(id / 10'000'000'000 % 100);
    const unsigned mo = static_cast<unsigned>(id / 100'000'000 % 100);
    const unsigned dd = static_cast<unsigned>(id / 1'000'000 % 100);
    const int hh = static_cast<int>(id / 10'000 % 100), mi = static_cast<int>(id / 100 % 100),
              ss = static_cast<int>(id % 100);
    const std::chrono::year_month_day date{std::chrono::year(2000 + yy), std::chrono::month(mo),
                                           std::chrono::day(dd)};
    if (!date.ok() || hh > 23 || mi > 59 || ss > 59) return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    return static_cast<std::int64_t>(days) * 86400 + hh * 3600 + mi * 60 + ss;
}

std::string FormatCameraClock(std::int64_t clockSeconds) {
    const std::int64_t days =
        clockSeconds >= 0 ? clockSeconds / 86400 : (clockSeconds - 86399) / 86400;
    const std::int64_t rest = clockSeconds - days * 86400;
    const std::chrono::year_month_day date{
        std::chrono::sys_days(std::chrono::days(static_cast<int>(days)))};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return text;
}

std::string CreationTimeText(std::int64_t clockSeconds) {
    // The wall-clock fields, then this machine's zone turns them into a moment.
    const std::time_t wall = static_cast<std::time_t>(clockSeconds);
    std::tm fields{};
    gmtime_r(&wall, &fields);
    fields.tm_isdst = -1;
    const std::time_t moment = std::mktime(&fields);
    std::tm utc{};
    if (moment == static_cast<std::time_t>(-1) || !gmtime_r(&moment, &utc)) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000000Z", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string Iso6709(double latitude, double longitude) {
    // Sign, then degrees in two (latitude) or three (longitude) digits.
    const auto part = [](double v, std::size_t digits) {
        std::string n = FixedText(std::fabs(v), 4);
        const std::size_t whole = n.find('.');
        if (whole < digits) n.insert(0, digits - whole, '0');
        return (v < 0 ? "-" : "+") + n;
    };
    return part(latitude, 2) + part(longitude, 3) + "/";
}

std::string DerivedComment(const ExportRequest& request) {
    std::string text = "Derived copy made by NuvoViewer (cut, re-encoded";
    if (request.overlays.any()) text += ", overlays drawn in";
    text += "), not the original recording. Sources:";
    for (const ClipSource& s : request.segments) {
        text += ' ';
        for (std::size_t i = 0; i < s.channelFiles.size(); ++i) {
            const std::string& path = s.channelFiles[i];
            const std::size_t slash = path.rfind('/');
            text += (i ? "+" : "") + (slash == std::string::npos ? path : path.substr(slash + 1));
        }
        text += " [" + FixedText(s.from, 3) + "-" + FixedText(s.to, 3) + " s];";
    }
    if (request.clockOffsetSec != 0) {
        text += " Camera clock corrected by " + std::to_string(request.clockOffsetSec) + " s.";
    }
    if (request.creationOffsetSec && *request.creationOffsetSec != request.clockOffsetSec) {
        text += " Creation time corrected by " + std::to_string(*request.creationOffsetSec) +
                " s from the camera clock.";
    }
    return text;
}

}  // namespace nv
