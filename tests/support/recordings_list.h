#pragma once
// Windows tested on the list of recordings (one row per recording, as the list was before trips):
// the settings file says trips are not listed.

#include <filesystem>
#include <string>

#include "base/settings.h"

namespace nv::test {

inline bool ListRecordingsNotTrips(const std::string& settingsFile) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path(), ec);
    TripSettings settings;
    settings.shown = 0;
    return WriteTripSettings(settingsFile, settings);
}

}  // namespace nv::test
