/*
 * Finds the carrier that holds a video's telemetry and reduces its samples to one entry per
 * second. LoadRecordingTelemetry asks the recorder's own reader first and falls back to
 * ReadForeignTelemetry, which tries the carriers in a fixed order and stops at the first that
 * succeeds. The series found, or an empty one, then goes through SeriesToTelemetry, so the caller
 * gets a model for the duration either way.
 */
#include "telemetry/foreign_telemetry.h"

#include <algorithm>
#include <cmath>

#include "media/side_tracks.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

namespace nv {

TimedFix TimedFromNmea(const NmeaFix& fix, double timeSec) {
    TimedFix t;
    t.timeSec = timeSec;
    t.valid = fix.valid;
    t.position = fix.position;
    t.speedKmh = fix.speedKmh;
    t.time = fix.time;
    return t;
}

Telemetry SeriesToTelemetry(const TelemetrySeries& series, int durationSec) {
    Telemetry t = EmptyTelemetry(durationSec);
    if (durationSec > 0) {
        // Both ends count: a recording of 60 seconds has slots 0 to 60.
        const auto n = static_cast<std::size_t>(durationSec) + 1;
        const auto secondOf = [&](double time, std::size_t* s) {
            // Tested before the cast, because converting a NaN or an out-of-range double to an
            // integer is undefined.
            if (!std::isfinite(time) || time < 0.0 || time >= static_cast<double>(n)) return false;
            *s = static_cast<std::size_t>(time);
            return true;
        };

        // A fix per second: the first valid one, or the first valid one with a speed.
        std::vector<const TimedFix*> chosen(n, nullptr);
        for (const TimedFix& f : series.fixes) {
            std::size_t s = 0;
            if (!f.valid || !secondOf(f.timeSec, &s)) continue;
            const TimedFix*& c = chosen[s];
            // A fix with a speed beats one without; between equals the earlier wins, so the series
            // need not be sorted. Fixes at 4.1 without speed, then 4.6 and 4.3 with speed, leave
            // the one at 4.3.
            if (!c || (c->speedKmh < 0 && f.speedKmh >= 0) ||
                (f.timeSec < c->timeSec && (f.speedKmh >= 0) == (c->speedKmh >= 0))) {
                c = &f;
            }
        }
        for (std::size_t s = 0; s < n; ++s) {
            const TimedFix* f = chosen[s];
            if (!f) continue;
            t.positions[s] = f->position;
            t.fixTimes[s] = f->time;
            // The -1 of a fix without speed becomes 0, and the cast drops the fraction: 59.9 is
            // stored as 59.
            t.speeds[s] = static_cast<std::int32_t>(std::clamp(f->speedKmh, 0.0, 2000.0));
        }
        FinishTrip(&t);

        // G-sensor: gravity and the sensor's bias are the mean of each axis; what is left is
        // the shock, kept per second at its strongest.
        double mx = 0, my = 0, mz = 0;
        std::size_t count = 0;
        for (const TimedAccel& a : series.accel) {
            std::size_t s = 0;
            // One NaN or infinite axis makes the sum non-finite, so a single test covers all
            // three. The second pass must skip the same samples as this one.
            if (!secondOf(a.timeSec, &s) || !std::isfinite(a.x + a.y + a.z)) continue;
            mx += a.x;
            my += a.y;
            mz += a.z;
            ++count;
        }
        if (count > 0) {
            mx /= double(count), my /= double(count), mz /= double(count);
            // Starts below any squared magnitude, so even a sample equal to the mean fills its
            // second.
            std::vector<double> best(n, -1.0);
            const auto units = [](double g) {
                // The sign is lost here: 0.5 g either way gives 7.35, stored as 7.
                return static_cast<std::int32_t>(
                    std::lround(std::clamp(std::fabs(g) * kRecorderUnitsPerG, 0.0, 255.0)));
            };
            for (const TimedAccel& a : series.accel) {
                std::size_t s = 0;
                if (!secondOf(a.timeSec, &s) || !std::isfinite(a.x + a.y + a.z)) continue;
                const double dx = a.x - mx, dy = a.y - my, dz = a.z - mz;
                const double magnitude = dx * dx + dy * dy + dz * dz;
                if (magnitude <= best[s]) continue;
                best[s] = magnitude;
                GSensorSample& g = t.gSensorSamples[s];
                g = {static_cast<std::int32_t>(s), units(dx), units(dy), units(dz)};
                t.gLevels[s] = std::min(g.x + g.y + g.z, 32);
            }
        }
    }
    t.timelineX = ComputeTimeline(&t.durationSec);
    return t;
}

ForeignTelemetry ReadForeignTelemetry(const std::string& path, int durationSec) {
    ForeignTelemetry result;
    TelemetrySeries series;
    {
        SideTrackFile tracks;
        if (tracks.Open(path)) {
            if (ReadGpmfTrack(tracks, &series)) {
                result.carrier = "gpmf";
            } else if (ReadNmeaTextTrack(tracks, &series)) {
                result.carrier = "nmea-track";
            }
        }
        result.bytesRead += tracks.BytesRead();
    }
    // The cheap looks first (indexes, top-level boxes, files beside); scanning the media data
    // for unindexed GPS boxes last.
    FileByteSource file(path);
    if (result.carrier.empty() && file.IsOpen()) {
        // Drops whatever an unsuccessful reader may have added, so carriers never mix.
        series = {};
        if (ReadGpsBoxes(file, &series, false)) {
            result.carrier = "gps-boxes";
        } else if (series = {}; ReadTaggedFreeBlocks(file, &series)) {
            result.carrier = "free-blocks";
        }
    }
    if (result.carrier.empty()) {
        series = {};
        if (!ReadSidecars(path, &series, &result.carrier)) result.carrier.clear();
    }
    if (result.carrier.empty() && file.IsOpen()) {
        series = {};
        if (ReadGpsBoxes(file, &series, true)) result.carrier = "gps-boxes";
    }
    result.bytesRead += file.BytesRead();
    result.telemetry =
        SeriesToTelemetry(result.carrier.empty() ? TelemetrySeries{} : series, durationSec);
    return result;
}

Telemetry LoadRecordingTelemetry(IMetadataReader& reader, const std::string& path, int durationSec,
                                 std::string* carrier, bool* found) {
    if (carrier) carrier->clear();
    if (found) *found = true;
    TelemetryLoadStats stats;
    Telemetry telemetry = LoadTelemetry(reader, durationSec, &stats);
    // One record of our own is enough to leave the other carriers untried.
    if (stats.recordsRead > 0) return telemetry;
    ForeignTelemetry foreign = ReadForeignTelemetry(path, durationSec);
    if (foreign.carrier.empty()) {
        if (found) *found = false;
        return telemetry;
    }
    if (carrier) *carrier = foreign.carrier;
    // A member of a local is not moved implicitly on return; without std::move the telemetry would
    // be copied.
    return std::move(foreign.telemetry);
}

}  // namespace nv
