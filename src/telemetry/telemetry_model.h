#pragma once
// Per-second telemetry of the open recording: the recorder's G-sensor and GPS records turned into
// arrays indexed by the second, the trip totals, and the timeline shared by the seek bar and the
// graph.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/metadata_reader.h"

namespace nv {

inline constexpr int kTimelineWidth = 720;       // seek bar width in the layout table
inline constexpr int kShortTimelineSlots = 100;  // slots of a recording shorter than a second

struct GSensorSample {
    std::int32_t second = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    friend bool operator==(const GSensorSample&, const GSensorSample&) = default;
};

struct GpsPosition {
    double latitude = 0.0;
    double longitude = 0.0;
};

// UTC time of a valid fix, from the RMC date and time fields.
struct FixTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0.0;
    bool valid = false;
};

struct Telemetry {
    int durationSec = 0;
    // durationSec + 1 elements each, or empty when durationSec <= 0.
    std::vector<GSensorSample> gSensorSamples;
    std::vector<std::int32_t> gLevels;
    std::vector<std::int32_t> speeds;    // km/h
    std::vector<GpsPosition> positions;  // 0, 0 where the second has no valid fix
    std::vector<FixTime> fixTimes;       // for track export only
    // durationSec + 1 elements, or 101 when durationSec is 0.
    std::vector<std::int32_t> timelineX;

    double distanceMeters = 0.0;
    std::int32_t averageSpeed = 0;
    std::int32_t maxSpeed = 0;

    bool hasArrays() const { return !gSensorSamples.empty(); }
};

struct TelemetryLoadStats {
    int recordsRead = 0;
    int failedReads = 0;
    bool gaveUp = false;  // the reader kept failing and the load ended early
};

// Reads every record of the reader once and builds the arrays, the totals and the timeline.
// durationSec comes from the engine's duration (ms / 1000). Records are untrusted: a short, cut
// or garbled record is ignored or read only within its bytes. A reader that fails
// kMaxConsecutiveReadFailures times in a row ends the load with what was read so far.
inline constexpr int kMaxConsecutiveReadFailures = 64;
Telemetry LoadTelemetry(IMetadataReader& reader, int durationSec,
                        TelemetryLoadStats* stats = nullptr);

// A Telemetry of that duration with every per-second array sized and zero (none when the
// duration is below 1), for a loader to fill.
Telemetry EmptyTelemetry(int durationSec);

// Timeline offsets for a duration; a duration below 1 is set to 0 and gives 100 slots.
std::vector<std::int32_t> ComputeTimeline(int* durationSec, int width = kTimelineWidth);

// Distance in metres on the GRS 80 ellipsoid: Vincenty's inverse formula evaluated once.
double GeodesicDistance(const GpsPosition& from, const GpsPosition& to);

// A fix farther than this, per second of elapsed time, from both the fix before it and the fix
// after it, while those two are no farther apart than this from each other, is a glitch (a
// hemisphere letter wrong for a second, a multipath jump).
inline constexpr double kGlitchMetresPerSecond = 100.0;

// The last step of every load, whatever carried the fixes: glitches become seconds without a
// fix (no position, speed or time), then the distance and the average and maximum speeds are
// summed over the seconds that keep one. A first or last fix has only one neighbour and is kept.
void FinishTrip(Telemetry* telemetry);

// One RMC fix read at the recorder's fixed character positions, south and west negative. Empty
// when the record is not a valid fix: shorter than 51 characters, no "$GPRMC", status not "A", a
// position off the globe or with 60 minutes or more, or 0, 0.
struct RmcFix {
    GpsPosition position;
    std::int32_t latitudeN = 0;  // ddmm.mmmm x 10000, truncated
    std::int32_t longitudeN = 0;
    std::int32_t speedKmh = 0;
    FixTime time;
};
std::optional<RmcFix> ParseRmcRecord(std::string_view record);

// Texts of the trip summary labels: "%.2f km " (only when some distance was driven) and
// "%d / %d km/h ".
std::optional<std::string> DistanceLabelText(const Telemetry& telemetry);
std::string SpeedLabelText(const Telemetry& telemetry);

}  // namespace nv
