#pragma once
// The map page files: which page a run shows, its text, and the page with its button pictures
// written into (and removed from) the work folder. Settings of section "MAP".

#include <string>
#include <string_view>
#include <vector>

namespace nv {

inline constexpr const char* kMapSection = "MAP";
inline constexpr const char* kMapPageFile = "_map.html";
inline constexpr const char* kDefaultTiles = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
// Where the libjs-leaflet package installs Leaflet.
inline constexpr const char* kLeafletFolder = "/usr/share/javascript/leaflet";

struct MapSettings {
    std::string googleScript;  // "GOOGLE_SCRIPT": the whole script address; empty: keyless page
    std::string daumScript;    // "DAUM_SCRIPT": the script address; "apikey" is set from DAUM_KEY
    std::string daumKey;       // "DAUM_KEY"
    std::string tiles = kDefaultTiles;  // "TILES": tile address with {z}, {x}, {y}
    std::string satelliteTiles;         // "SATELLITE_TILES": empty: no satellite layer
};

// Reads section "MAP"; missing keys keep their defaults (an empty TILES too).
MapSettings ReadMapSettings(const std::string& settingsFile);

enum class MapPageVariant {
    kGoogleDaum = 200,  // Google and Daum with a switch: Korean
    kGoogle = 201,      // Google only: the other languages
    kKeyless = 1,       // Leaflet and tile addresses: whenever GOOGLE_SCRIPT is empty
};

MapPageVariant ChooseMapPage(int languageIndex, const MapSettings& settings);
// The Daum script address with the key as the value of its query key "apikey".
std::string DaumScriptAddress(const MapSettings& settings);
// The page's whole text.
std::string MapPageText(MapPageVariant variant, const MapSettings& settings);

// The page and the ten button pictures, in the order they are written.
const std::vector<std::string_view>& MapFileNames();
// Writes the page and its pictures into the folder (created when missing); a file that cannot
// be written is skipped. Returns how many were written.
int WriteMapFiles(const std::string& folder, MapPageVariant variant, const MapSettings& settings);
// Deletes them; failures are ignored. Returns how many were removed.
int DeleteMapFiles(const std::string& folder);

}  // namespace nv
