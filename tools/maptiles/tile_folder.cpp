#include "tile_folder.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace nv::tiles {

int TileX(double longitude, int zoom) {
    return int(std::floor((longitude + 180.0) / 360.0 * std::ldexp(1.0, zoom)));
}

int TileY(double latitude, int zoom) {
    const double r = latitude * std::numbers::pi / 180.0;
    return int(std::floor((1.0 - std::asinh(std::tan(r)) / std::numbers::pi) / 2.0 *
                          std::ldexp(1.0, zoom)));
}

namespace {

// Paper, a block pattern and a few streets that join across tile edges, with the tile's name.
QImage Tile(int z, int x, int y) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(236, 232, 222));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Streets every 64 px of the world at this zoom, main roads every 256 px.
    for (int i = 0; i <= 256; i += 64) {
        const bool main = i % 256 == 0;
        p.setPen(QPen(main ? QColor(250, 214, 130) : QColor(255, 255, 255), main ? 6 : 3));
        p.drawLine(i, 0, i, 256);
        p.drawLine(0, i, 256, i);
    }
    // Parks where the tile numbers say so, to tell tiles apart.
    if ((x + 2 * y) % 5 == 0) p.fillRect(QRect(72, 72, 48, 48), QColor(200, 226, 190));
    if ((3 * x + y) % 7 == 0) p.fillRect(QRect(136, 8, 48, 48), QColor(190, 212, 236));
    p.setPen(QColor(150, 144, 132));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(8, 236, 240, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    return img;
}

}  // namespace

int WriteTileFolder(const std::string& dir, const Area& area) {
    int written = 0;
    for (int z = area.minZoom; z <= area.maxZoom; ++z) {
        for (int x = TileX(area.west, z); x <= TileX(area.east, z); ++x) {
            const QString folder =
                QStringLiteral("%1/%2/%3").arg(QString::fromStdString(dir)).arg(z).arg(x);
            if (!QDir().mkpath(folder)) return -1;
            for (int y = TileY(area.north, z); y <= TileY(area.south, z); ++y) {
                if (!Tile(z, x, y).save(QStringLiteral("%1/%2.png").arg(folder).arg(y), "PNG")) {
                    return -1;
                }
                ++written;
            }
        }
    }
    return written;
}

}  // namespace nv::tiles
