// A card of trips: short recordings that continue one route, so that grouping, playback across
// file boundaries, incidents and the camera clock can be tested on real files.

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "recgen.h"

namespace nv::recgen {
namespace {

struct TripCardRecording {
    const char* folder;
    const char* name;
    int seconds;
    int tripOffset;  // seconds into the route
    int joltAtMs;
    int brakeAtMs;
};

// Trip 1: 080000, 080006, 080012 back to back, an event copy at 080010 and 080028 after a
// 10 s gap. Trip 2 after an 11 s gap: 080045, 080051 (braking) and 080106 after 9 s. A parked
// trip at 081000. Trip 3 at 082000 on another route.
constexpr TripCardRecording kTripCard[] = {
    {"NORMAL", "20261214_080000_I1.mp4", 6, 0, -1, -1},
    {"NORMAL", "20261214_080006_I1.mp4", 6, 6, 2000, -1},
    {"NORMAL", "20261214_080012_I1.mp4", 6, 12, -1, -1},
    {"EVENT", "20261214_080010_E1.mp4", 4, 10, -1, -1},
    {"NORMAL", "20261214_080028_I1.mp4", 6, 28, -1, -1},
    {"NORMAL", "20261214_080045_I1.mp4", 6, 45, -1, -1},
    {"NORMAL", "20261214_080051_I1.mp4", 6, 51, -1, 2000},
    {"NORMAL", "20261214_080106_I1.mp4", 6, 66, -1, -1},
    {"PARKING", "20261214_081000_P1.mp4", 6, 0, -1, -1},
    {"PARKING", "20261214_081006_P1.mp4", 6, 0, -1, -1},
    {"NORMAL", "20261214_082000_I1.mp4", 6, 0, -1, -1},
};

DateTime Named(const std::string& n, int minusSec) {
    std::tm t{};
    t.tm_year = std::stoi(n.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(n.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(n.substr(6, 2));
    t.tm_hour = std::stoi(n.substr(9, 2));
    t.tm_min = std::stoi(n.substr(11, 2));
    t.tm_sec = std::stoi(n.substr(13, 2)) - minusSec;
    const std::time_t at = ::timegm(&t);
    std::tm u{};
    ::gmtime_r(&at, &u);
    return {u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec};
}

}  // namespace

bool WriteTripCard(const std::string& dir, int clockAheadSec, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::uint32_t colour = 0x204080;
    int index = 0;
    for (const TripCardRecording& rec : kTripCard) {
        const fs::path folder = fs::path(dir) / rec.folder;
        fs::create_directories(folder, ec);
        if (ec) {
            if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
        RecordingSpec spec;
        spec.durationMs = rec.seconds * 1000;
        spec.start = Named(rec.name, clockAheadSec);
        spec.tripOffsetSec = rec.tripOffset;
        spec.joltAtMs = rec.joltAtMs;
        spec.brakeAtMs = rec.brakeAtMs;
        spec.gps = std::string(rec.folder) != "PARKING";
        if (index == int(std::size(kTripCard)) - 1)
            FindNamedRoute("sydney", &spec.routeLat, &spec.routeLng);
        // Far-apart colours per file, camera 2 darker than camera 1.
        colour = (colour * 2654435761u + 0x9E3779B9u) & 0xFFFFFF;
        spec.cameraColour[0] = colour | 0x404040;
        spec.cameraColour[1] = (colour >> 1) & 0x3F3F3F;
        ++index;
        if (!WriteRecording(spec, (folder / rec.name).string(), error)) return false;
    }
    return true;
}

}  // namespace nv::recgen
