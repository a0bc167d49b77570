/*
 * Loads numbered pictures from the compiled-in Qt resources and prepares them for painting or for
 * shaping windows. A number is checked against the size table first, then the resources are
 * registered and the PNG is decoded to 32-bit RGB. An unknown or undecodable number gives a null
 * image, which the mask and key-colour helpers accept too.
 */
#include "skin/skin_image.h"

#include <QFile>
#include <QString>

#include "skin/skin_pictures.h"

// The resource list lives in a static library: register it before the first look-up.
static void InitSkinResources() {
    // The local static runs the lambda once, on the first call. Q_INIT_RESOURCE must not be used
    // inside a namespace, so this function stays outside nv.
    static const bool done = [] {
        Q_INIT_RESOURCE(skin);
        return true;
    }();
    (void)done;
}

namespace nv {

void EnsureSkinResources() {
    InitSkinResources();
}

QImage LoadSkinImage(int number) {
    if (SkinPictureSizeOf(number).width == 0) return {};
    InitSkinResources();
    QImage image(QStringLiteral(":/skin/%1.png").arg(number));
    if (image.isNull()) return {};
    // Indexed pictures are expanded so that every caller gets the same pixel layout.
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
}

QRegion RegionFromMask(const QImage& mask) {
    QRegion region;
    if (mask.isNull()) return region;
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    const int w = m.width();
    for (int y = 0; y < m.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && (row[x] & 0xFFFFFF) == 0xFFFFFF) ++x;
            const int start = x;
            while (x < w && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
            // A row of white, black, black, white gives start 1 and x 3, a run two pixels wide;
            // trailing white leaves x equal to start and adds nothing.
            if (x > start) region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

QImage WithKeyColourTransparent(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == (kSkinKeyColour & 0xFFFFFF)) row[x] = 0;
        }
    }
    return out;
}

}  // namespace nv
