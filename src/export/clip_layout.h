#pragma once
// Where each camera and each overlay goes in the exported picture. Every rectangle has even
// coordinates and sizes, so it covers whole 4:2:0 chroma samples.

#include <vector>

#include "export/clip_request.h"

namespace nv {

struct ClipRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

// A camera picture's size as it is meant to be seen (sample aspect applied).
struct PictureSize {
    int w = 0, h = 0;
};

struct CameraCell {
    int channel = 0;  // 0: camera 1, 1: camera 2, ...
    ClipRect cell;    // the picture is fitted into it, centred, keeping its shape
};

struct ClipGeometry {
    int width = 0, height = 0;
    ClipLayout layout = ClipLayout::Front;  // as laid out: a missing camera 2 gives Front
    std::vector<CameraCell> cameras;        // drawn in this order (the inset last)
    // Overlay boxes; the time at the top left, G-sensor, speed and position stacked at the
    // bottom left, the map at the bottom right.
    ClipRect time, gsensor, speed, position, map;
};

// The largest picture of that shape inside a cell, centred; even sizes and offsets.
ClipRect FitInto(const ClipRect& cell, PictureSize picture);

// Output size and places. cameras: the sizes of the recording's channels, camera 1 first (at
// least one). Side: each camera in half the width (at 1080p two 960 x 540 pictures centred
// vertically in 1920 x 1080); Pip: camera 2 in a cell a quarter of the width and height at the
// top right, a margin from the edges; Grid: four equal cells. Rear, Side and Pip without a
// camera 2 give Front; Grid with two channels gives Side. Sizes are capped at 8192 a side.
ClipGeometry PlanGeometry(ClipLayout layout, ClipSize size,
                          const std::vector<PictureSize>& cameras);

}  // namespace nv
