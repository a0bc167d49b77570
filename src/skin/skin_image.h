#pragma once
// Skin pictures by number, and the shapes cut from their masks.

#include <QImage>
#include <QRegion>

namespace nv {

inline constexpr QRgb kSkinKeyColour = 0xFFFF00FF;  // magenta: left out of strips and shapes

// Registers the compiled-in pictures (and the application icon, ":/icon/128.png").
void EnsureSkinResources();

// The picture of a number as carried in the program; a null image when the number is not carried.
QImage LoadSkinImage(int number);

// The shape of a mask picture: every pixel that is not pure white, as one-pixel-high runs.
QRegion RegionFromMask(const QImage& mask);

// A copy of a picture with the key colour made transparent.
QImage WithKeyColourTransparent(const QImage& picture);

}  // namespace nv
