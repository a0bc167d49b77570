#pragma once
// Telemetry that other cameras write, in whatever carrier they use, brought to the viewer's
// per-second model. Each carrier's reader turns its file into one series (timed fixes and
// G-sensor samples); the series is then reduced to a fix per second and the strongest G-sensor
// sample of each second on the recorder's scale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/telemetry_model.h"

namespace nv {

class ByteSource;
class SideTrackFile;

struct TimedFix {
    double timeSec = 0.0;  // from the start of the recording
    bool valid = false;
    GpsPosition position;    // signed decimal degrees, south and west negative
    double speedKmh = -1.0;  // below 0 when the carrier gives none
    FixTime time;            // date and time of the fix when known
};

struct TimedAccel {
    double timeSec = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;  // g
};

struct TelemetrySeries {
    std::vector<TimedFix> fixes;
    std::vector<TimedAccel> accel;
    bool empty() const { return fixes.empty() && accel.empty(); }
};

// Caps that keep a hostile file's claims from growing memory: a day of fixes at 18 per second,
// and as many G-sensor samples at 200 per second.
inline constexpr std::size_t kMaxSeriesFixes = 24u * 3600u * 18u;
inline constexpr std::size_t kMaxSeriesAccel = 24u * 3600u * 200u;

// Recorder's G-sensor units per g: about 1.5 per m/s^2, gravity removed.
inline constexpr double kRecorderUnitsPerG = 14.7;

// One fix per second (the first valid one, preferring one with a speed) and, per second, the
// G-sensor sample of the largest magnitude once each axis's mean (gravity) is taken off.
// Distance and speed totals as for the recorder's own records; positions keep their signs.
Telemetry SeriesToTelemetry(const TelemetrySeries& series, int durationSec);

// The readers, one per carrier. Each returns false when the file does not hold its carrier.
// Without a "gps " index the media data is scanned for "freeGPS " only when scan is set.
bool ReadGpsBoxes(ByteSource& file, TelemetrySeries* out, bool scan = true);
bool ReadTaggedFreeBlocks(ByteSource& file, TelemetrySeries* out);  // top-level "free" blocks
bool ReadNmeaTextTrack(SideTrackFile& file, TelemetrySeries* out);
bool ReadGpmfTrack(SideTrackFile& file, TelemetrySeries* out);
// Sidecar files beside the video: ".gps" / ".3gf" streams, or NMEA text (".nmea", ".gps").
bool ReadSidecars(const std::string& videoPath, TelemetrySeries* out, std::string* carrier);

// Payload parsers, shared by the readers and reached directly by the fuzzers.
// A GPMF payload (one sample of a "gpmd" track) lasting [startSec, startSec + durationSec).
bool ParseGpmfPayload(std::string_view payload, double startSec, double durationSec,
                      TelemetrySeries* out);
// One "free" + "GPS " box; index is its place in the file, the time when its clock is unreadable.
bool ParseGpsBox(std::string_view box, std::size_t index, TelemetrySeries* out, double* clockSec);
// The blocks of a tagged "free" box's payload.
bool ParseTaggedBlocks(std::string_view payload, TelemetrySeries* out);
// A "gps " stream: NUL-terminated "[ms]$..." lines. A "3gf " stream: 10-byte records.
void ParseStampedNmea(std::string_view text, TelemetrySeries* out);
void ParseThreeAxisRecords(std::string_view data, TelemetrySeries* out);
// NMEA text without stamps (a sidecar): timed by the fixes' own clock from the first one.
void ParseNmeaByClock(std::string_view text, TelemetrySeries* out);
// One sample of a text track: a 16-bit big-endian length, then the text.
void ParseNmeaTextSample(std::string_view sample, double startSec, double durationSec,
                         TelemetrySeries* out);

// A parsed NMEA fix placed at a time of the recording.
struct NmeaFix;
TimedFix TimedFromNmea(const NmeaFix& fix, double timeSec);

struct ForeignTelemetry {
    Telemetry telemetry;
    std::string carrier;  // empty when nothing was found
    std::uint64_t bytesRead = 0;
};

// Reads the telemetry of any carrier the file (or its sidecars) holds, chosen by content.
ForeignTelemetry ReadForeignTelemetry(const std::string& path, int durationSec);

// A recording's telemetry: our recorder's records when the reader has any, else what another
// camera wrote in or beside the file at path. *carrier names that camera's carrier, and stays
// empty for our own records or when nothing was found; *found says whether either was found.
Telemetry LoadRecordingTelemetry(IMetadataReader& reader, const std::string& path, int durationSec,
                                 std::string* carrier = nullptr, bool* found = nullptr);

}  // namespace nv
