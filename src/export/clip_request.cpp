#include "export/clip_request.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "export/clip_metadata.h"

namespace nv {

const char* LayoutName(ClipLayout layout) {
    switch (layout) {
        case ClipLayout::Front:
            return "front";
        case ClipLayout::Rear:
            return "rear";
        case ClipLayout::Side:
            return "side";
        case ClipLayout::Pip:
            return "pip";
        case ClipLayout::Grid:
            return "grid";
    }
    return "front";
}

std::optional<ClipLayout> ParseLayout(const std::string& name) {
    for (ClipLayout l : {ClipLayout::Front, ClipLayout::Rear, ClipLayout::Side, ClipLayout::Pip,
                         ClipLayout::Grid}) {
        if (name == LayoutName(l)) return l;
    }
    return std::nullopt;
}

std::optional<ClipSize> ParseSize(const std::string& name) {
    if (name == "source") return ClipSize::Source;
    if (name == "1080" || name == "1080p") return ClipSize::P1080;
    if (name == "720" || name == "720p") return ClipSize::P720;
    return std::nullopt;
}

std::optional<ClipOverlays> ParseOverlays(const std::string& list) {
    ClipOverlays o = ClipOverlays::None();
    if (list == "none") return o;
    if (list.empty()) return std::nullopt;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item == "time") {
            o.time = true;
        } else if (item == "speed") {
            o.speed = true;
        } else if (item == "position") {
            o.position = true;
        } else if (item == "g" || item == "gsensor") {
            o.gsensor = true;
        } else if (item == "map") {
            o.map = true;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

namespace {

// Letters, digits, '-', '_' and '.'; anything else (spaces, other scripts, control bytes) '_'.
std::string PlainName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        out.push_back(plain ? c : '_');
    }
    return out.empty() || out[0] == '.' ? "clip" + out : out;
}

}  // namespace

std::string DefaultClipName(const ExportRequest& request) {
    double length = 0;
    for (const ClipSource& s : request.segments) length += std::max(0.0, s.to - s.from);
    const long seconds = std::max(1L, std::lround(length));
    if (request.segments.empty()) return "clip.mp4";
    const ClipSource& first = request.segments.front();
    if (const auto clock = CameraClockSeconds(first.recId)) {
        const std::int64_t at =
            *clock + static_cast<std::int64_t>(std::floor(first.from)) + request.clockOffsetSec;
        std::string stamp = FormatCameraClock(at);  // "2026-12-14 09:30:05"
        std::string compact;
        for (char c : stamp) {
            if (c == ' ') {
                compact.push_back('_');
            } else if (c != '-' && c != ':') {
                compact.push_back(c);
            }
        }
        return "clip_" + compact + "_" + std::to_string(seconds) + "s.mp4";
    }
    std::string base = first.channelFiles.empty() ? std::string("clip") : first.channelFiles[0];
    if (const std::size_t slash = base.rfind('/'); slash != std::string::npos)
        base.erase(0, slash + 1);
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    const auto whole = [](double v) { return std::to_string(std::lround(std::max(0.0, v))); };
    const double end = request.segments.size() == 1 ? first.to : first.from + length;
    return PlainName(base) + "_clip_" + whole(first.from) + "-" + whole(end) + "s.mp4";
}

}  // namespace nv
