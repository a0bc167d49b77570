#include "base/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "base/ini_file.h"

namespace nv {

int ProfileInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

std::string ReadSettingsLanguage(const std::string& settingsFile) {
    const auto value = IniFile::Load(settingsFile).value(kSettingsSection, "LANGUAGE");
    if (!value) return {};
    std::string v;
    for (char c : *value) {
        if (c != ' ' && c != '\t') v += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return v;
}

ViewerSettings ReadSettings(const std::string& settingsFile) {
    ViewerSettings settings;
    const IniFile ini = IniFile::Load(settingsFile);
    auto read = [&](const char* key, auto apply) {
        const auto value = ini.value(kSettingsSection, key);
        if (value && !value->empty()) apply(*value);
    };
    read("DIR", [&](const std::string& v) { settings.lastRecordingsFolder = v; });
    read("VOLUME", [&](const std::string& v) { settings.volume = ProfileInt(v); });
    read("BRIGHT", [&](const std::string& v) { settings.brightness = ProfileInt(v); });
    read("MAP", [&](const std::string& v) { settings.mapShown = ProfileInt(v); });
    read("MIRROR_CAM1", [&](const std::string& v) { settings.mirrorCam1 = ProfileInt(v); });
    read("MIRROR_CAM2", [&](const std::string& v) { settings.mirrorCam2 = ProfileInt(v); });
    read("READ_ONLY", [&](const std::string& v) { settings.readOnly = ProfileInt(v); });
    return settings;
}

TripSettings ReadTripSettings(const std::string& settingsFile) {
    TripSettings settings;
    const IniFile ini = IniFile::Load(settingsFile);
    auto read = [&](const char* key, int low, int high, int* to) {
        const auto value = ini.value(kTripsSection, key);
        if (!value || value->empty()) return;
        const int v = ProfileInt(*value);
        if (v >= low && v <= high) *to = v;
    };
    read("GAP_SECONDS", 0, 3600, &settings.gapSeconds);
    read("SHOCK_LEVEL", 1, 32, &settings.shockLevel);
    read("SHOWN", 0, 1, &settings.shown);
    read("CORRECTED_TIMES", 0, 1, &settings.correctedTimes);
    return settings;
}

bool WriteTripSettings(const std::string& settingsFile, const TripSettings& settings) {
    std::optional<IniFile> ini = IniFile::LoadForUpdate(settingsFile);
    if (!ini) return false;
    ini->setValue(kTripsSection, "SHOWN", std::to_string(settings.shown));
    ini->setValue(kTripsSection, "CORRECTED_TIMES", std::to_string(settings.correctedTimes));
    return ini->save(settingsFile);
}

bool WriteSettings(const std::string& settingsFile, const ViewerSettings& settings) {
    std::optional<IniFile> loaded = IniFile::LoadForUpdate(settingsFile);
    if (!loaded) return false;
    IniFile& ini = *loaded;
    auto write = [&](const char* key, int value) {
        ini.setValue(kSettingsSection, key, std::to_string(value));
    };
    write("VOLUME", settings.volume);
    write("BRIGHT", settings.brightness);
    write("MAP", settings.mapShown);
    write("MIRROR_CAM1", settings.mirrorCam1);
    write("MIRROR_CAM2", settings.mirrorCam2);
    return ini.save(settingsFile);
}

bool WriteSettingsValue(const std::string& settingsFile, const std::string& key,
                        const std::string& value) {
    // A line break would end the line and smuggle in other keys.
    if (value.find_first_of("\r\n") != std::string::npos) return false;
    std::optional<IniFile> ini = IniFile::LoadForUpdate(settingsFile);
    if (!ini) return false;
    ini->setValue(kSettingsSection, key, value);
    return ini->save(settingsFile);
}

std::string RecordingsRootFromChoice(const std::string& chosenPath) {
    // No choice is no root, never the file system's root.
    if (chosenPath.empty() || chosenPath.back() == '/') return chosenPath;
    return chosenPath + "/";
}

int ChooseRecordingsFolder(const std::string& settingsFile, const std::string& chosenPath,
                           std::string* lastRecordingsFolder, std::string* recordingsRoot) {
    if (chosenPath.empty()) return 0;  // the folder browser was cancelled
    const std::string root = RecordingsRootFromChoice(chosenPath);
    if (lastRecordingsFolder) *lastRecordingsFolder = root;
    if (recordingsRoot) *recordingsRoot = root;
    WriteSettingsValue(settingsFile, "DIR", root);  // a failed write is ignored
    return 1;
}

}  // namespace nv
