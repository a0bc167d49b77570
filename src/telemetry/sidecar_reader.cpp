// Telemetry in files beside the video: NMEA text (".nmea", ".gps", with or without "[ms]"
// stamps) and three-axis G-sensor records (".3gf"), named like the video.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

namespace nv {

namespace {

constexpr std::uint64_t kMaxSidecarBytes = 32u << 20;
constexpr int kMaxFolderEntries = 20000;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ReadWhole(const std::filesystem::path& path, std::string* out) {
    FileByteSource file(path.string());
    if (!file.IsOpen() || file.Size() == 0) return false;
    return file.ReadAt(0, static_cast<std::size_t>(std::min(file.Size(), kMaxSidecarBytes)), out);
}

}  // namespace

void ParseNmeaByClock(std::string_view text, TelemetrySeries* out) {
    const auto fixes =
        ScanNmeaText(text, kMaxSeriesFixes - std::min(kMaxSeriesFixes, out->fixes.size()));
    double first = -1, previous = -1, day = 0;
    for (const StampedNmeaFix& f : fixes) {
        if (f.fix.timeOfDay < 0) continue;
        // Past midnight the clock starts again.
        if (previous >= 0 && f.fix.timeOfDay + 43200.0 < previous) day += 86400.0;
        previous = f.fix.timeOfDay;
        const double clock = day + f.fix.timeOfDay;
        if (first < 0) first = clock;
        if (clock < first) continue;
        out->fixes.push_back(TimedFromNmea(f.fix, clock - first));
    }
}

bool ReadSidecars(const std::string& videoPath, TelemetrySeries* out, std::string* carrier) {
    namespace fs = std::filesystem;
    const fs::path video(videoPath);
    const std::string stem = video.stem().string();
    if (stem.empty()) return false;
    std::error_code ec;
    fs::directory_iterator it(video.has_parent_path() ? video.parent_path() : fs::path("."), ec);
    if (ec) return false;
    // Best match per kind: the same base name, else a name starting like the video's.
    fs::path nmea, gps, threeAxis;
    int nmeaRank = 0, gpsRank = 0, axisRank = 0;
    int n = 0;
    for (; it != fs::directory_iterator() && n < kMaxFolderEntries; it.increment(ec), ++n) {
        if (ec) break;
        const fs::path& p = it->path();
        const std::string ext = Lower(p.extension().string());
        if (ext != ".nmea" && ext != ".gps" && ext != ".3gf") continue;
        const std::string other = p.stem().string();
        int rank = 0;
        if (other == stem) {
            rank = 2;
        } else if (other.size() >= 4 && (other.rfind(stem, 0) == 0 || stem.rfind(other, 0) == 0)) {
            rank = 1;
        }
        if (rank == 0 || !it->is_regular_file(ec)) continue;
        fs::path* slot = ext == ".nmea" ? &nmea : ext == ".gps" ? &gps : &threeAxis;
        int* best = ext == ".nmea" ? &nmeaRank : ext == ".gps" ? &gpsRank : &axisRank;
        if (rank > *best || (rank == *best && p < *slot)) {
            *best = rank;
            *slot = p;
        }
    }
    std::string bytes;
    if (gpsRank > 0 || axisRank > 0) {
        if (gpsRank > 0 && ReadWhole(gps, &bytes)) ParseStampedNmea(bytes, out);
        if (axisRank > 0 && ReadWhole(threeAxis, &bytes)) ParseThreeAxisRecords(bytes, out);
        if (!out->empty()) {
            *carrier = "sidecar-gps";
            return true;
        }
    }
    if (nmeaRank > 0 && ReadWhole(nmea, &bytes)) {
        ParseStampedNmea(bytes, out);
        if (!out->empty()) {
            *carrier = "sidecar-nmea";
            return true;
        }
    }
    return false;
}

}  // namespace nv
