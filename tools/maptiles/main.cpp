// nuvoviewer-tiles: writes plain generated map tiles around the demo drives, for the keyless map
// page without a tile server. Point the settings at them: [MAP] TILES=file:///DIR/{z}/{x}/{y}.png
//
//   nuvoviewer-tiles DIR

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "tile_folder.h"

namespace {

constexpr const char* kUsage =
    "usage: nuvoviewer-tiles DIR\n"
    "Writes plain map tiles around the demo card's drives into DIR, for the keyless map:\n"
    "  [MAP] TILES=file:///DIR/{z}/{x}/{y}.png\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A folder named like an option is far more likely a mistyped option.
    if (argc != 2 || argv[1][0] == '-') {
        if (argc >= 2 && argv[1][0] == '-') {
            std::fprintf(stderr, "nuvoviewer-tiles: unknown option %s\n", argv[1]);
        }
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Drawing needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
