#pragma once
// The moments of a trip a user looks for: event recordings, G-sensor shocks, hard braking from
// the GPS speed and bookmarks; and the camera clock's offset from UTC, from the fixes' times.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/telemetry_model.h"
#include "trips/trip_grouping.h"

namespace nv {

// The graph strip draws G levels from this one up in its warning colour (its scale ends at 32).
inline constexpr int kDefaultShockLevel = 24;
// A fall of at least this many km/h within kBrakingWindowSec seconds, from above kBrakingFromKmh.
inline constexpr int kBrakingDropKmh = 25;
inline constexpr int kBrakingWindowSec = 2;
inline constexpr int kBrakingFromKmh = 20;

enum class IncidentKind { Event, Shock, HardBraking, Bookmark };

struct Incident {
    double tripSec = 0;
    IncidentKind kind = IncidentKind::Event;
    int member = -1;  // the trip input it was found in
};

// Seconds of a recording where the G level reaches the threshold; a run of such seconds counts
// once, at its first second.
std::vector<int> ShockSeconds(const Telemetry& telemetry, int threshold);
// Seconds where hard braking starts: a fix above kBrakingFromKmh followed within
// kBrakingWindowSec seconds by a fix at least kBrakingDropKmh slower. Seconds without a fix take
// no part. One braking counts once.
std::vector<int> HardBrakingSeconds(const Telemetry& telemetry);

// Camera clock minus UTC, in seconds, at every second with a dated fix: startCamera is the
// recording's start on the camera clock (CameraSeconds).
std::vector<double> ClockOffsetSamples(const Telemetry& telemetry, std::int64_t startCamera);
// The median; nothing without samples.
std::optional<double> MedianOffset(std::vector<double> samples);
// "UTC+09:00:12" (whole seconds, rounded), "UTC-00:03:00".
std::string FormatClockOffset(double offsetSec);

// What a trip's timeline shows, in trip order: every event member's start, and the shocks,
// brakings and bookmarks of the parts played (telemetry and bookmark seconds per input; an
// input without them gives none).
struct MemberMoments {
    std::vector<int> shocks;
    std::vector<int> brakings;
    std::vector<int> bookmarks;
};
std::vector<Incident> TripIncidents(const std::vector<TripPart>& parts,
                                    const std::vector<TripInput>& inputs, const Trip& trip,
                                    const std::vector<MemberMoments>& moments);

// The whole second a moment of the trip falls in: parts end at fractions of a second, and a
// moment that sums to 7.99999999 is at 8.
inline int WholeSecond(double tripSec) {
    return static_cast<int>(tripSec + 1e-3 >= 0 ? tripSec + 1e-3 : 0);
}

// "Event recording", "Shock", "Hard braking", "Bookmark".
const char* IncidentName(IncidentKind kind);

}  // namespace nv
