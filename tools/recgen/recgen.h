#pragma once
// Deterministic writer of recorder files: one or two H.264 cameras, AAC, PCM or no sound, and
// the recorder's timed metadata track ("M" G-sensor records, "G$GPRMC" fixes). The same
// settings always give the same bytes. Used by tests, the demo card and the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

namespace nv::recgen {

enum class Audio { None, Aac, Pcm };

// One metadata record: its time in milliseconds from the start and its raw bytes.
struct Record {
    std::int32_t timeMs = 0;
    std::string bytes;
    bool operator==(const Record&) const = default;
};

struct DateTime {
    int year = 2026, month = 12, day = 14, hour = 9, minute = 30, second = 0;
};

struct RecordingSpec {
    int cameras = 2;  // 0 to 3 video tracks; 1 and 2 are what the recorder writes
    int width = 320;
    int height = 180;
    int fps = 30;
    int fpsDenominator = 1;  // frame rate fps / fpsDenominator: 30000 / 1001 for 29.97
    int durationMs = 3000;
    Audio audio = Audio::Aac;
    // Background colour of each camera's picture (0xRRGGBB), so tests can tell them apart.
    std::uint32_t cameraColour[3] = {0xC83232, 0x3232C8, 0x32C832};
    int gopFrames = 0;  // key frame interval; 0 = one second
    bool hevc = false;  // HEVC pictures (libx265) instead of H.264
    // A textured, moving scene with sensor noise (a realistic bit rate for benchmarks) in place
    // of the flat camera colour.
    bool detailed = false;
    // Each second of each camera in a flat colour of its own (SecondColour), so a test can tell
    // which second of which camera a picture shows.
    bool colourPerSecond = false;

    // Telemetry.
    bool gsensor = true;                 // "M" records, 10 per second
    int shockAtMs = -1;                  // a hard braking event at this time, or none
    int joltAtMs = -1;                   // a G-sensor jolt without braking (a pothole), or none
    int brakeAtMs = -1;                  // hard braking without a G-sensor shock, or none
    bool gps = true;                     // one RMC fix per second
    int rmcTimeChars = 10;               // 9 ("hhmmss.ss") or 10 ("hhmmss.sss")
    std::vector<int> invalidFixSeconds;  // fixes written with status "V"
    std::vector<int> gapSeconds;         // seconds without any fix
    DateTime start;                      // recording start, used by the fixes' time and date
    // Where the route starts, south and west negative; the loop runs up to about 900 m north,
    // 760 m east and 520 m west of it, so a start a few hundred metres south or west of the
    // equator or the prime meridian gives a drive across it.
    double routeLat = 37.5016902;
    double routeLng = 126.789332;
    int tripOffsetSec = 0;  // seconds already driven on the route before this recording

    // When set, these records (or those of recordsFile) are written instead of generated ones.
    bool explicitRecords = false;
    std::vector<Record> records;
    std::string recordsFile;  // lines "TIME_MS<TAB>HEX"; '#' starts a comment

    // Handler name of the metadata track; another name makes the track someone else's.
    std::string metadataHandler = "Recorder telemetry";
    bool metadataTrack = true;

    // A second timed track with these samples, as other cameras write: a data track ("gpmd"
    // sample entry) or a text track (subtitle stream; each sample a 16-bit length and text).
    enum class SideTrack { None, Data, Text };
    SideTrack sideTrack = SideTrack::None;
    std::string sideHandler = "GoPro MET";
    std::vector<Record> sideSamples;  // bytes up to 1 MiB each, in time order
};

// The colour of a camera (0 to 2) during a second with colourPerSecond: the camera's red and
// blue kept, green stepping by second (consecutive seconds differ by at least 71 levels).
std::uint32_t SecondColour(const RecordingSpec& spec, int camera, int second);

// The records a recording gets (generated or explicit), in time order.
bool BuildRecords(const RecordingSpec& spec, std::vector<Record>* out, std::string* error);

// Reads a records file ("TIME_MS<TAB>HEX" per line).
bool ReadRecordsFile(const std::string& path, std::vector<Record>* out, std::string* error);

// Writes one recording. PCM sound gives a QuickTime-branded file (the MP4 brand refuses PCM).
bool WriteRecording(const RecordingSpec& spec, const std::string& path, std::string* error);

// Copies a recording's pictures and sound, as they are, into another container: format is a
// libavformat muxer name ("matroska", "avi", "mpegts"). The records are left out (those
// containers have no place for them).
bool RemuxRecording(const std::string& from, const std::string& to, const std::string& format,
                    std::string* error);

// Writes the demo card under dir unless it is already there and complete. *written tells
// whether anything was generated.
bool WriteDemoCard(const std::string& dir, bool* written, std::string* error);
// The card's configuration folder "CONFIG" with a "setup.cfg" from the viewer's own writer;
// left alone when the folder is already there.
bool WriteDemoConfigFolder(const std::string& dir, std::string* error);

// Writes under dir a card of several trips: consecutive recordings continuing one route, an
// event file overlapping them, a parked span, and gaps of 9, 10 and 11 seconds between files.
// Each recording's cameras have colours of their own, so a test can tell the files apart.
// The fixes' time runs clockAheadSec behind the clock that names the files.
bool WriteTripCard(const std::string& dir, int clockAheadSec, std::string* error);

// Route starts by name, one in each quadrant and two that cross the equator or the prime
// meridian within the first minute of driving: "seoul" (north east, the default), "sydney"
// (south east), "new-york" (north west), "buenos-aires" (south west), "quito" (across the
// equator), "greenwich" (across the prime meridian).
struct NamedRoute {
    const char* name;
    double lat, lng;
};
extern const NamedRoute kNamedRoutes[6];
bool FindNamedRoute(const std::string& name, double* lat, double* lng);

// The RMC sentence ("$GPRMC,...*CS") of one fix, as the generator writes it.
std::string RmcSentence(const DateTime& at, int timeChars, bool valid, double lat, double lng,
                        double speedKmh, double courseDeg);

// ---- Telemetry as other cameras write it (see foreign.cpp)

// One fix of a route in signed decimal degrees (south and west negative).
struct ForeignFix {
    int second = 0;  // from the start of the recording
    bool valid = true;
    double lat = 0, lng = 0;
    double knots = 0, course = 0;
    DateTime clock;  // the camera's clock at that second (local or UTC)
};

// A route of seconds fixes from lat, lng heading north-east at knots, clock from start; the
// seconds in noFix are written as no-fix.
std::vector<ForeignFix> ForeignRoute(int seconds, double lat, double lng, double knots,
                                     const DateTime& start, const std::vector<int>& noFix = {});

// "$<talker>RMC,..." / "$<talker>GGA,..." with a checksum (a wrong one when badChecksum).
std::string ForeignRmc(const ForeignFix& f, const std::string& talker = "GP",
                       bool badChecksum = false);
std::string ForeignGga(const ForeignFix& f, const std::string& talker = "GP");

// The "free" + "GPS " box of one fix. Layouts: the time block at box + 0x10, + 0x30 (with three
// int32 accelerometer values after the fix) or + 0x40 with floats, or at + 0x10 with doubles.
// With a boxSize larger than the fix needs, the box is filled with zeros to that size, as
// recorders that allocate a fixed 0x4000 or 0x8000 bytes a box write it.
enum class GpsBoxLayout { At10, At30WithAccel, At40, Doubles };
std::string GpsBox(const ForeignFix& f, GpsBoxLayout layout, const std::int32_t accelMilliG[3],
                   std::size_t boxSize = 0);

// Appends the GPS boxes to a recording written by WriteRecording (its "moov" must be last):
// a "gps " index in "moov" (with or without the version word and count, or none at all) and an
// "mdat" holding the boxes.
enum class GpsIndex { WithHeader, PairsOnly, None };
bool AppendGpsBoxes(const std::string& path, const std::vector<std::string>& boxes, GpsIndex index,
                    std::string* error);

// The "gps " stream: "[ms]$..RMC" and "[ms]$..GGA" lines, NUL-terminated, the stamps on the
// camera's clock starting at clockMs.
std::string StampedNmea(const std::vector<ForeignFix>& fixes, std::int64_t clockMs,
                        const std::string& talker = "GN");
// The "3gf " stream: 10-byte records (ms, three int16 axes at 128 per g), ten 0xFF at the end.
struct AxisSample {
    std::uint32_t ms = 0;
    double x = 0, y = 0, z = 0;  // g
};
std::string ThreeAxisRecords(const std::vector<AxisSample>& samples);
// Appends a top-level "free" box of tagged blocks {length, tag, data} to a file.
bool AppendTaggedFreeBox(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& blocks,
                         std::string* error);

// Writes a recording without our own records whose route (start, length, no-fix seconds,
// shock) is carried as another camera would: "gps-boxes", "nmea-track", "free-blocks",
// "sidecar-gps" (.gps and .3gf beside it) or "sidecar-nmea" (.nmea beside it).
bool WriteCarrierRecording(RecordingSpec spec, const std::string& carrier, const std::string& path,
                           std::string* error);
extern const char* const kCarrierNames[5];

// Writes under dir the recordings of one naming family of other cameras ("year_monthday",
// "ymd_counter", "kind_channel", "rec_evt", "file_counter") or of "all": one file per camera
// channel in each family's folders, a few recordings of several kinds, one of three and one of
// four channels; the front channel carries the sound and the route (each family in another
// carrier of WriteCarrierRecording).
bool WriteForeignCard(const std::string& dir, const std::string& family, std::string* error);
extern const char* const kForeignFamilies[5];

// Writes complete (a recording whose index follows its media data) as a recorder leaves it
// after a power loss: its "ftyp", an "mdat" whose size is still 0, and the media data, cut so
// that the file holds cut bytes (cut > 0) or ends -cut bytes before the end of the media data
// (cut < 0). "GPS " boxes that follow the index go back among the samples, one per second.
bool CutRecording(const std::string& complete, const std::string& path, std::int64_t cut,
                  std::string* error);

// Writes a whole file.
bool WriteBytes(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace nv::recgen
