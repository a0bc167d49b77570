#include "export/clip_layout.h"

#include <algorithm>
#include <cmath>

namespace nv {
namespace {

constexpr int kMaxSide = 8192;

int Even(double v) {
    return std::max(2, static_cast<int>(std::lround(v / 2.0)) * 2);
}
int EvenDown(int v) {
    return v & ~1;
}

ClipRect Rect(int x, int y, int w, int h) {
    return {EvenDown(x), EvenDown(y), EvenDown(w), EvenDown(h)};
}

}  // namespace

ClipRect FitInto(const ClipRect& cell, PictureSize picture) {
    if (cell.empty() || picture.w <= 0 || picture.h <= 0) return {};
    const double scale =
        std::min(static_cast<double>(cell.w) / picture.w, static_cast<double>(cell.h) / picture.h);
    const int w = std::min(cell.w, Even(picture.w * scale));
    const int h = std::min(cell.h, Even(picture.h * scale));
    return Rect(cell.x + (cell.w - w) / 2, cell.y + (cell.h - h) / 2, w, h);
}

ClipGeometry PlanGeometry(ClipLayout layout, ClipSize size,
                          const std::vector<PictureSize>& cameras) {
    ClipGeometry g;
    const int channels = static_cast<int>(cameras.size());
    if (channels < 2 && layout != ClipLayout::Front) layout = ClipLayout::Front;
    if (layout == ClipLayout::Grid && channels == 2) layout = ClipLayout::Side;
    g.layout = layout;

    // The size of one camera's cell, then of the whole picture.
    PictureSize own = channels > 0 ? cameras[layout == ClipLayout::Rear ? 1 : 0] : PictureSize{};
    if (own.w <= 0 || own.h <= 0) own = {1280, 720};
    int width = 0, height = 0;
    if (size == ClipSize::Source) {
        const int across = layout == ClipLayout::Side || layout == ClipLayout::Grid ? 2 : 1;
        const int down = layout == ClipLayout::Grid ? 2 : 1;
        double w = static_cast<double>(own.w) * across, h = static_cast<double>(own.h) * down;
        const double shrink = std::min(1.0, kMaxSide / std::max(w, h));
        width = Even(w * shrink);
        height = Even(h * shrink);
    } else {
        width = size == ClipSize::P1080 ? 1920 : 1280;
        height = size == ClipSize::P1080 ? 1080 : 720;
    }
    g.width = width;
    g.height = height;
    const ClipRect whole{0, 0, width, height};
    const int margin = EvenDown(std::max(2, static_cast<int>(std::lround(height / 45.0))));

    switch (layout) {
        case ClipLayout::Front:
            g.cameras.push_back({0, whole});
            break;
        case ClipLayout::Rear:
            g.cameras.push_back({1, whole});
            break;
        case ClipLayout::Side:
            g.cameras.push_back({0, Rect(0, 0, width / 2, height)});
            g.cameras.push_back({1, Rect(width / 2, 0, width - EvenDown(width / 2), height)});
            break;
        case ClipLayout::Pip: {
            g.cameras.push_back({0, whole});
            const int w = EvenDown(width / 4), h = EvenDown(height / 4);
            g.cameras.push_back({1, Rect(width - margin - w, margin, w, h)});
            break;
        }
        case ClipLayout::Grid:
            for (int i = 0; i < 4; ++i) {
                const int x = i % 2 ? EvenDown(width / 2) : 0, y = i / 2 ? EvenDown(height / 2) : 0;
                const int w = i % 2 ? width - x : EvenDown(width / 2);
                const int h = i / 2 ? height - y : EvenDown(height / 2);
                if (i < channels) g.cameras.push_back({i, Rect(x, y, w, h)});
            }
            break;
    }

    // Overlay boxes scale with the picture's height, with a floor that keeps text readable
    // on a small picture.
    const double u = height / 1080.0;
    const auto px = [u](double at1080, int floor) {
        return std::max(floor, static_cast<int>(std::lround(at1080 * u)));
    };
    const int timeFont = px(36, 8), speedFont = px(44, 8), positionFont = px(28, 8);
    const int gap = EvenDown(std::max(2, margin / 2));
    const int leftMax = std::max(2, width - 2 * margin);
    g.time = Rect(margin, margin, std::min(leftMax, Even(timeFont * 12.0)), Even(timeFont * 1.5));
    g.position = Rect(0, 0, std::min(leftMax, Even(positionFont * 14.5)), Even(positionFont * 1.5));
    g.position.x = margin;
    g.position.y = EvenDown(height - margin - g.position.h);
    g.speed = Rect(margin, 0, std::min(leftMax, Even(speedFont * 5.5)), Even(speedFont * 1.4));
    g.speed.y = EvenDown(g.position.y - gap - g.speed.h);
    g.gsensor = Rect(margin, 0, std::min(leftMax, Even(px(300, 48))), Even(px(30, 8)));
    g.gsensor.y = EvenDown(g.speed.y - gap - g.gsensor.h);
    const int side = Even(std::max(32.0, height * 0.28));
    g.map = Rect(width - margin - side, height - margin - side, side, side);
    for (ClipRect* r : {&g.time, &g.gsensor, &g.speed, &g.position, &g.map}) {
        r->x = std::clamp(r->x, 0, width - 2);
        r->y = std::clamp(r->y, 0, height - 2);
        r->w = EvenDown(std::min(r->w, width - r->x));
        r->h = EvenDown(std::min(r->h, height - r->y));
    }
    return g;
}

}  // namespace nv
