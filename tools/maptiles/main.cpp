// nuvoviewer-tiles: writes plain generated map tiles around the demo drives, for the keyless map
// page without a tile server. Point the settings at them: [MAP] TILES=file:///DIR/{z}/{x}/{y}.png
//
//   nuvoviewer-tiles DIR

#include <QGuiApplication>
#include <cstdio>

#include "tile_folder.h"

int main(int argc, char** argv) {
    // Drawing needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: nuvoviewer-tiles DIR\n");
        return 2;
    }
    const int home = nv::tiles::WriteTileFolder(argv[1]);
    const int southWest = nv::tiles::WriteTileFolder(argv[1], nv::tiles::kSouthWestDemoArea);
    const int n = home < 0 || southWest < 0 ? -1 : home + southWest;
    if (n < 0) {
        std::fprintf(stderr, "nuvoviewer-tiles: cannot write tiles into %s\n", argv[1]);
        return 1;
    }
    std::printf("%d tiles written to %s\n", n, argv[1]);
    return 0;
}
