#pragma once
// Points the map pages at a local folder of generated tiles, so no test that shows a map reaches
// the network.

#include <QUrl>
#include <string>

#include "base/ini_file.h"
#include "tile_folder.h"

namespace nv::test {

// Around the recordings' default route, and around the generator's "buenos-aires" route, at
// zoom 15.
inline constexpr tiles::Area kDefaultRouteTiles{37.49, 37.52, 126.77, 126.81, 15, 15};
inline constexpr tiles::Area kSouthWestRouteTiles{-34.62, -34.59, -58.40, -58.36, 15, 15};

// Writes tiles of the area into tilesDir and sets section "MAP" of the settings file to them.
// Returns false when the tiles could not be written.
inline bool UseLocalTiles(const std::string& settingsFile, const std::string& tilesDir,
                          const tiles::Area& area = kDefaultRouteTiles) {
    if (tiles::WriteTileFolder(tilesDir, area) <= 0) return false;
    IniFile ini = IniFile::Load(settingsFile);
    ini.setValue("MAP", "TILES",
                 QUrl::fromLocalFile(QString::fromStdString(tilesDir)).toString().toStdString() +
                     "/{z}/{x}/{y}.png");
    return ini.save(settingsFile);
}

}  // namespace nv::test
