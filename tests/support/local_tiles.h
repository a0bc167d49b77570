#pragma once
// Points the map pages at a local folder of generated tiles, so no test that shows a map reaches
// the network.

#include <QUrl>
#include <string>

#include "base/ini_file.h"
#include "tile_folder.h"

namespace nv::test {

// Writes tiles around the recordings' default route at zoom 15 into tilesDir and sets section
// "MAP" of the settings file to them. Returns false when the tiles could not be written.
inline bool UseLocalTiles(const std::string& settingsFile, const std::string& tilesDir) {
    tiles::Area area;
    area.south = 37.49;
    area.north = 37.52;
    area.west = 126.77;
    area.east = 126.81;
    area.minZoom = 15;
    area.maxZoom = 15;
    if (tiles::WriteTileFolder(tilesDir, area) <= 0) return false;
    IniFile ini = IniFile::Load(settingsFile);
    ini.setValue("MAP", "TILES",
                 QUrl::fromLocalFile(QString::fromStdString(tilesDir)).toString().toStdString() +
                     "/{z}/{x}/{y}.png");
    return ini.save(settingsFile);
}

}  // namespace nv::test
