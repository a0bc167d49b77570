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
    // A textured, moving scene with sensor noise (a realistic bit rate for benchmarks) in place
    // of the flat camera colour.
    bool detailed = false;

    // Telemetry.
    bool gsensor = true;                 // "M" records, 10 per second
    int shockAtMs = -1;                  // a hard braking event at this time, or none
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
};

// The records a recording gets (generated or explicit), in time order.
bool BuildRecords(const RecordingSpec& spec, std::vector<Record>* out, std::string* error);

// Reads a records file ("TIME_MS<TAB>HEX" per line).
bool ReadRecordsFile(const std::string& path, std::vector<Record>* out, std::string* error);

// Writes one recording. PCM sound gives a QuickTime-branded file (the MP4 brand refuses PCM).
bool WriteRecording(const RecordingSpec& spec, const std::string& path, std::string* error);

// Writes the demo card under dir unless it is already there and complete. *written tells
// whether anything was generated.
bool WriteDemoCard(const std::string& dir, bool* written, std::string* error);
// The card's configuration folder "CONFIG" with a "setup.cfg" from the viewer's own writer;
// left alone when the folder is already there.
bool WriteDemoConfigFolder(const std::string& dir, std::string* error);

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

}  // namespace nv::recgen
