#pragma once
// The overlays burned into an exported clip. Each box (time, speed, position, G-sensor, map) is
// painted with QPainter into a small image once per second, turned into premultiplied YUV 4:2:0
// with alpha, and blended into every picture of that second over its rectangle only: the
// pictures themselves are never converted to RGB.

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/clip_layout.h"
#include "telemetry/telemetry_model.h"

struct AVFrame;

namespace nv {

enum class YuvMatrix { Bt601, Bt709 };

// An RGB picture in limited-range YUV 4:2:0 with alpha, premultiplied.
struct YuvPatch {
    ClipRect rect;
    std::vector<std::uint8_t> y, alpha;           // rect.w x rect.h
    std::vector<std::uint8_t> u, v, chromaAlpha;  // rect.w / 2 x rect.h / 2
};

// image: premultiplied ARGB of rect's size.
YuvPatch ToYuvPatch(const QImage& image, const ClipRect& rect, YuvMatrix matrix);
// Blends a patch into a YUV 4:2:0 picture; parts outside the picture are left out.
void BlendPatch(const YuvPatch& patch, AVFrame* frame);
// Paints a rectangle of a YUV 4:2:0 picture black.
void FillBlack(AVFrame* frame, const ClipRect& rect);

// What the overlays show during one second of the clip.
struct OverlayFacts {
    std::optional<std::int64_t> clock;  // camera clock seconds (clock offset applied)
    bool hasFix = false;
    GpsPosition position;
    int speedKmh = 0;
    bool hasGSensor = false;
    double g = 0;  // the second's G-sensor magnitude in g
    bool operator==(const OverlayFacts&) const;
};

// The facts of second `second` of a recording's telemetry (empty arrays: none).
OverlayFacts FactsAt(const Telemetry& telemetry, int second);

// The route map's picture: the track as a line over the tiles of a local folder (or a plain
// background), at the largest zoom that holds the whole track, drawn once; the position of
// each second is marked on a copy.
class RouteMap {
  public:
    RouteMap(int side, const std::vector<GpsPosition>& track, const std::string& tileFolder);
    QImage Draw(const std::optional<GpsPosition>& at) const;
    int Zoom() const { return zoom_; }
    bool HasTiles() const { return tiles_; }

  private:
    QPointF toPixel(const GpsPosition& p) const;
    int side_;
    int zoom_ = 16;
    bool tiles_ = false;
    bool anyFix_ = false;
    double originX_ = 0, originY_ = 0;  // world pixels at zoom_ of the image's top left
    QImage background_;
};

class ClipOverlay {
  public:
    // track: every fix of the clip in order, for the map. Nothing is drawn for boxes that are
    // off, nor for the time when the clock is unknown.
    ClipOverlay(const ClipGeometry& geometry, const ClipOverlays& overlays,
                const std::vector<GpsPosition>& track, const std::string& tileFolder,
                YuvMatrix matrix);

    // Paints the boxes for these facts when they differ from the last ones.
    void Update(const OverlayFacts& facts);
    // Black under every box (a box over a border would otherwise blend into itself picture
    // after picture), before the cameras are laid out.
    void Clear(AVFrame* frame) const;
    void Blend(AVFrame* frame) const;
    bool Empty() const { return boxes_.empty(); }

    // The boxes as painted for the last facts (for a look at them), with their places.
    std::vector<std::pair<ClipRect, QImage>> Pictures() const;

  private:
    enum class Kind { Time, GSensor, Speed, Position, Map };
    struct Box {
        Kind kind;
        ClipRect rect;
        QImage image;
        YuvPatch patch;
        bool shown = false;
    };
    QImage paint(const Box& box, const OverlayFacts& facts) const;

    std::vector<Box> boxes_;
    std::optional<RouteMap> map_;
    YuvMatrix matrix_;
    std::optional<OverlayFacts> last_;
};

}  // namespace nv
