#pragma once
// A folder of plain generated map tiles ({z}/{x}/{y}.png) so the keyless map page can be shown
// and tested without a tile server.

#include <string>

namespace nv::tiles {

// Tile column and row holding a position at a zoom (the usual web map tiling).
int TileX(double longitude, int zoom);
int TileY(double latitude, int zoom);

struct Area {
    double south = 37.46;
    double north = 37.54;
    double west = 126.74;
    double east = 126.84;
    int minZoom = 14;
    int maxZoom = 16;
};

// Around the demo card's south-western drive (Buenos Aires).
inline constexpr Area kSouthWestDemoArea{-34.64, -34.56, -58.43, -58.33, 14, 16};

// Writes every tile of the area at each zoom; returns how many were written, -1 on a failure.
int WriteTileFolder(const std::string& dir, const Area& area = Area());

}  // namespace nv::tiles
