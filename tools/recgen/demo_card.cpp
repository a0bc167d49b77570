// The demo card: a folder tree laid out like the recorder's card, one drive around the map's
// default centre cut into recordings (a trip, with an event file copying a span of it), an
// event with a hard braking, a one-camera recording and
// one without GPS, a drive in the south-western quadrant (Buenos Aires) whose fixes carry S and
// W, and the recorder's configuration folder. Generated once; a complete card is
// left alone.

#include <filesystem>
#include <fstream>
#include <system_error>

#include "device_config/device_settings.h"
#include "recgen.h"

namespace nv::recgen {
namespace {

constexpr const char* kMarker = ".nuvoviewer-demo-card";
constexpr const char* kVersion = "3";
constexpr const char* kConfigFolder = "CONFIG";

struct DemoRecording {
    const char* folder;
    const char* name;  // 22 characters: YYYYMMDD_hhmmss_K1.mp4
    int seconds;
    int cameras;
    Audio audio;
    bool gps;
    int tripOffset;  // seconds into the drive
    int shockAtSec;  // -1 for none
    bool badFixes;   // a few invalid fixes and a gap
    const char* route = "seoul";
};

constexpr DemoRecording kCard[] = {
    {"NORMAL", "20261214_093000_I1.mp4", 45, 2, Audio::Aac, true, 0, -1, false},
    {"NORMAL", "20261214_093045_I1.mp4", 60, 2, Audio::Aac, true, 45, -1, false},
    {"NORMAL", "20261214_093145_I1.mp4", 60, 1, Audio::Aac, true, 105, -1, false},
    {"NORMAL", "20261214_093245_I1.mp4", 40, 2, Audio::Pcm, true, 165, -1, false},
    {"NORMAL", "20261214_093325_I1.mp4", 30, 2, Audio::Aac, true, 205, -1, true},
    {"EVENT", "20261214_093130_E1.mp4", 20, 2, Audio::Aac, true, 90, -1, false},
    {"EVENT", "20261214_093355_E1.mp4", 20, 2, Audio::Aac, true, 235, 9, false},
    {"EVENT", "20261214_094410_E1.mp4", 25, 2, Audio::Aac, true, 300, -1, false},
    {"PARKING", "20261214_121502_P1.mp4", 20, 2, Audio::None, false, 0, 6, false},
    {"NORMAL", "20261215_101500_I1.mp4", 45, 2, Audio::Aac, true, 0, -1, false, "buenos-aires"},
    {"NORMAL", "20261215_101545_I1.mp4", 40, 2, Audio::Aac, true, 45, -1, false, "buenos-aires"},
};

DateTime startOf(const char* name) {
    const std::string n(name);
    DateTime t;
    t.year = std::stoi(n.substr(0, 4));
    t.month = std::stoi(n.substr(4, 2));
    t.day = std::stoi(n.substr(6, 2));
    t.hour = std::stoi(n.substr(9, 2));
    t.minute = std::stoi(n.substr(11, 2));
    t.second = std::stoi(n.substr(13, 2));
    return t;
}

}  // namespace

bool WriteDemoConfigFolder(const std::string& dir, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(dir) / kConfigFolder;
    std::error_code ec;
    // A folder that is there is the user's: whatever was saved or removed in it stays so.
    if (fs::exists(fs::symlink_status(folder, ec))) return true;
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    DeviceSettings settings;
    ApplyDefaults(settings);
    settings.HW_VERSION = "1.0";
    settings.SW_VERSION = "2.4.1";
    settings.SHOCK_SENSITIVITY_Z = 5;
    settings.FRAME_RATE = 3;
    return WriteSetupFile(folder.string(), settings, error);
}

bool WriteDemoCard(const std::string& dir, bool* written, std::string* error) {
    namespace fs = std::filesystem;
    if (written) *written = false;
    const fs::path root(dir);
    std::error_code ec;
    bool complete = true;
    {
        std::ifstream marker(root / kMarker);
        std::string version;
        complete = marker && std::getline(marker, version) && version == kVersion;
    }
    for (const auto& rec : kCard) {
        if (!complete) break;
        complete = fs::is_regular_file(root / rec.folder / rec.name, ec) &&
                   fs::file_size(root / rec.folder / rec.name, ec) > 0;
    }
    if (complete) return WriteDemoConfigFolder(dir, error);

    fs::remove(root / kMarker, ec);
    for (const auto& rec : kCard) {
        const fs::path folder = root / rec.folder;
        fs::create_directories(folder, ec);
        if (ec) {
            if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
        RecordingSpec spec;
        spec.cameras = rec.cameras;
        spec.width = 640;
        spec.height = 360;
        spec.fps = 30;
        spec.durationMs = rec.seconds * 1000;
        spec.audio = rec.audio;
        spec.gps = rec.gps;
        spec.start = startOf(rec.name);
        spec.tripOffsetSec = rec.tripOffset;
        FindNamedRoute(rec.route, &spec.routeLat, &spec.routeLng);
        spec.shockAtMs = rec.shockAtSec >= 0 ? rec.shockAtSec * 1000 : -1;
        spec.rmcTimeChars = rec.tripOffset % 2 == 0 ? 10 : 9;
        if (rec.badFixes) {
            spec.invalidFixSeconds = {12, 13, 14};
            spec.gapSeconds = {20, 21};
        }
        // Written beside its final name and renamed, so a cut-off run leaves no half file.
        const fs::path target = folder / rec.name;
        const fs::path partial = folder / (std::string(rec.name) + ".part");
        if (!WriteRecording(spec, partial.string(), error)) {
            fs::remove(partial, ec);
            return false;
        }
        fs::rename(partial, target, ec);
        if (ec) {
            if (error) *error = "cannot write " + target.string() + ": " + ec.message();
            return false;
        }
    }
    if (!WriteDemoConfigFolder(dir, error)) return false;
    std::ofstream marker(root / kMarker);
    marker << kVersion << "\n";
    if (!marker) {
        if (error) *error = "cannot write the demo card marker";
        return false;
    }
    if (written) *written = true;
    return true;
}

}  // namespace nv::recgen
