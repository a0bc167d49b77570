#include "export/clip_overlay.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

extern "C" {
#include <libavutil/frame.h>
}

#include "base/geo_position.h"
#include "export/clip_metadata.h"
#include "telemetry/foreign_telemetry.h"

namespace nv {
namespace {

// Limited-range coefficients: Y = 16 + ky . RGB, U = 128 + ku . RGB, V = 128 + kv . RGB.
struct Coefficients {
    double ky[3], ku[3], kv[3];
};
constexpr Coefficients kBt601{{0.256788, 0.504129, 0.097906},
                              {-0.148223, -0.290993, 0.439216},
                              {0.439216, -0.367788, -0.071427}};
constexpr Coefficients kBt709{{0.182586, 0.614231, 0.062007},
                              {-0.100644, -0.338572, 0.439216},
                              {0.439216, -0.398942, -0.040274}};

std::uint8_t Clamp8(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// dst * (255 - a) / 255 + premultiplied, rounded.
inline std::uint8_t Over(std::uint8_t dst, std::uint8_t premultiplied, std::uint8_t a) {
    const unsigned v = premultiplied + (dst * (255u - a) + 127u) / 255u;
    return static_cast<std::uint8_t>(std::min(v, 255u));
}

// Tiles larger than this are no map tiles (and would cost memory to decode).
constexpr int kMaxTileSide = 1024;
constexpr int kTileSide = 256;
constexpr int kMaxZoom = 17;

double WorldX(double lng, int zoom) {
    return (lng + 180.0) / 360.0 * kTileSide * std::ldexp(1.0, zoom);
}
double WorldY(double lat, int zoom) {
    const double r = std::clamp(lat, -85.05, 85.05) * std::numbers::pi / 180.0;
    return (1.0 - std::asinh(std::tan(r)) / std::numbers::pi) / 2.0 * kTileSide *
           std::ldexp(1.0, zoom);
}

QString TilePath(const std::string& folder, int z, long long x, long long y) {
    return QStringLiteral("%1/%2/%3/%4.png")
        .arg(QString::fromStdString(folder))
        .arg(z)
        .arg(x)
        .arg(y);
}

QImage LoadTile(const QString& path) {
    QImageReader reader(path, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxTileSide || size.height() > kMaxTileSide) return {};
    return reader.read();
}

QImage Transparent(const ClipRect& r) {
    QImage image(r.w, r.h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QFont OverlayFont(int pixels) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(6, pixels));
    font.setBold(true);
    return font;
}

// A dark, translucent panel that keeps white text readable over any picture.
void Panel(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    const double radius = std::min(r.width(), r.height()) / 5.0;
    p.drawRoundedRect(r, radius, radius);
}

void PanelText(QImage& image, const QString& text, double fontShare) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(OverlayFont(static_cast<int>(std::lround(image.height() * fontShare))));
    // The painter's own metrics: those of the image, whatever the screen's resolution.
    const QFontMetrics metrics = p.fontMetrics();
    const int pad = std::max(2, image.height() / 5);
    const int room = image.width() - 2 * pad;
    const QString shown = metrics.horizontalAdvance(text) <= room
                              ? text
                              : metrics.elidedText(text, Qt::ElideRight, room);
    const int width = std::min(image.width(), metrics.horizontalAdvance(shown) + 2 * pad);
    Panel(p, QRectF(0, 0, width, image.height()));
    p.setPen(Qt::white);
    p.drawText(QRect(pad, 0, width - pad, image.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shown);
}

}  // namespace

YuvPatch ToYuvPatch(const QImage& source, const ClipRect& rect, YuvMatrix matrix) {
    YuvPatch patch;
    patch.rect = rect;
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = std::min(rect.w, image.width()) & ~1, h = std::min(rect.h, image.height()) & ~1;
    patch.rect.w = w;
    patch.rect.h = h;
    const Coefficients& k = matrix == YuvMatrix::Bt709 ? kBt709 : kBt601;
    patch.y.resize(static_cast<std::size_t>(w) * h);
    patch.alpha.resize(patch.y.size());
    const int cw = w / 2, ch = h / 2;
    patch.u.assign(static_cast<std::size_t>(cw) * ch, 0);
    patch.v.assign(patch.u.size(), 0);
    patch.chromaAlpha.assign(patch.u.size(), 0);
    std::vector<double> uSum(patch.u.size()), vSum(patch.u.size()), aSum(patch.u.size());
    for (int row = 0; row < h; ++row) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            const double a = qAlpha(px), r = qRed(px), g = qGreen(px), b = qBlue(px);
            const std::size_t at = static_cast<std::size_t>(row) * w + x;
            patch.alpha[at] = static_cast<std::uint8_t>(a);
            patch.y[at] = Clamp8(16.0 * a / 255.0 + k.ky[0] * r + k.ky[1] * g + k.ky[2] * b);
            const std::size_t c = static_cast<std::size_t>(row / 2) * cw + x / 2;
            uSum[c] += 128.0 * a / 255.0 + k.ku[0] * r + k.ku[1] * g + k.ku[2] * b;
            vSum[c] += 128.0 * a / 255.0 + k.kv[0] * r + k.kv[1] * g + k.kv[2] * b;
            aSum[c] += a;
        }
    }
    for (std::size_t c = 0; c < patch.u.size(); ++c) {
        patch.u[c] = Clamp8(uSum[c] / 4);
        patch.v[c] = Clamp8(vSum[c] / 4);
        patch.chromaAlpha[c] = Clamp8(aSum[c] / 4);
    }
    return patch;
}

void BlendPatch(const YuvPatch& patch, AVFrame* frame) {
    const ClipRect& r = patch.rect;
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(frame->width, r.x + r.w) & ~1,
              y1 = std::min(frame->height, r.y + r.h) & ~1;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* dst = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        const std::size_t row = static_cast<std::size_t>(y - r.y) * r.w;
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t a = patch.alpha[row + (x - r.x)];
            if (a) dst[x] = Over(dst[x], patch.y[row + (x - r.x)], a);
        }
    }
    const int cw = r.w / 2;
    for (int y = y0 / 2; y < y1 / 2; ++y) {
        std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
        const std::size_t row = static_cast<std::size_t>(y - r.y / 2) * cw;
        for (int x = x0 / 2; x < x1 / 2; ++x) {
            const std::size_t at = row + (x - r.x / 2);
            const std::uint8_t a = patch.chromaAlpha[at];
            if (!a) continue;
            u[x] = Over(u[x], patch.u[at], a);
            v[x] = Over(v[x], patch.v[at], a);
        }
    }
}

void FillBlack(AVFrame* frame, const ClipRect& rect) {
    const int x0 = std::max(0, rect.x) & ~1, y0 = std::max(0, rect.y) & ~1;
    const int x1 = std::min(frame->width, rect.x + rect.w),
              y1 = std::min(frame->height, rect.y + rect.h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int y = y0; y < y1; ++y) {
        std::fill_n(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0] + x0,
                    x1 - x0, std::uint8_t{16});
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = y0 / 2; y < (y1 + 1) / 2; ++y) {
            std::fill_n(frame->data[plane] +
                            static_cast<std::ptrdiff_t>(y) * frame->linesize[plane] + x0 / 2,
                        (x1 + 1) / 2 - x0 / 2, std::uint8_t{128});
        }
    }
}

bool OverlayFacts::operator==(const OverlayFacts& o) const {
    return clock == o.clock && hasFix == o.hasFix && position.latitude == o.position.latitude &&
           position.longitude == o.position.longitude && speedKmh == o.speedKmh &&
           hasGSensor == o.hasGSensor && g == o.g;
}

OverlayFacts FactsAt(const Telemetry& telemetry, int second) {
    OverlayFacts f;
    if (second < 0) return f;
    const auto s = static_cast<std::size_t>(second);
    if (s < telemetry.positions.size()) {
        const GpsPosition& p = telemetry.positions[s];
        if (IsFixPosition(p.latitude, p.longitude)) {
            f.hasFix = true;
            f.position = p;
            f.speedKmh = s < telemetry.speeds.size() ? std::max(0, telemetry.speeds[s]) : 0;
        }
    }
    if (telemetry.hasArrays() && s < telemetry.gSensorSamples.size()) {
        const GSensorSample& g = telemetry.gSensorSamples[s];
        f.hasGSensor = true;
        f.g = std::sqrt(double(g.x) * g.x + double(g.y) * g.y + double(g.z) * g.z) /
              kRecorderUnitsPerG;
    }
    return f;
}

// ---- The route map

RouteMap::RouteMap(int side, const std::vector<GpsPosition>& track, const std::string& tileFolder)
    : side_(std::max(8, side)) {
    std::vector<GpsPosition> fixes;
    for (const GpsPosition& p : track) {
        if (IsFixPosition(p.latitude, p.longitude)) fixes.push_back(p);
    }
    anyFix_ = !fixes.empty();
    // The largest zoom that holds the whole track with a margin.
    double minLat = 0, maxLat = 0, minLng = 0, maxLng = 0;
    if (anyFix_) {
        minLat = maxLat = fixes[0].latitude;
        minLng = maxLng = fixes[0].longitude;
        for (const GpsPosition& p : fixes) {
            minLat = std::min(minLat, p.latitude);
            maxLat = std::max(maxLat, p.latitude);
            minLng = std::min(minLng, p.longitude);
            maxLng = std::max(maxLng, p.longitude);
        }
        // A drive across the date line is drawn around its middle.
        if (maxLng - minLng > 180.0) {
            minLng = -180.0;
            maxLng = 180.0;
        }
        for (zoom_ = kMaxZoom; zoom_ > 1; --zoom_) {
            const double w = WorldX(maxLng, zoom_) - WorldX(minLng, zoom_);
            const double h = WorldY(minLat, zoom_) - WorldY(maxLat, zoom_);
            if (w <= side_ * 0.8 && h <= side_ * 0.8) break;
        }
    }
    const double centreLat = (minLat + maxLat) / 2, centreLng = (minLng + maxLng) / 2;
    // Tiles from the folder at the chosen zoom, or the nearest zoom out that the folder has.
    if (anyFix_ && !tileFolder.empty()) {
        for (int z = zoom_; z >= std::max(1, zoom_ - 8); --z) {
            const long long x =
                static_cast<long long>(std::floor(WorldX(centreLng, z) / kTileSide));
            const long long y =
                static_cast<long long>(std::floor(WorldY(centreLat, z) / kTileSide));
            if (QFile::exists(TilePath(tileFolder, z, x, y))) {
                zoom_ = z;
                tiles_ = true;
                break;
            }
        }
    }
    originX_ = WorldX(centreLng, zoom_) - side_ / 2.0;
    originY_ = WorldY(centreLat, zoom_) - side_ / 2.0;

    background_ = QImage(side_, side_, QImage::Format_ARGB32_Premultiplied);
    background_.fill(QColor(236, 232, 222));
    QPainter p(&background_);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (tiles_) {
        const long long count = 1LL << zoom_;
        const long long firstX = static_cast<long long>(std::floor(originX_ / kTileSide));
        const long long firstY = static_cast<long long>(std::floor(originY_ / kTileSide));
        for (long long ty = firstY; ty * kTileSide < originY_ + side_; ++ty) {
            if (ty < 0 || ty >= count) continue;
            for (long long tx = firstX; tx * kTileSide < originX_ + side_; ++tx) {
                const long long wrapped = ((tx % count) + count) % count;
                const QImage tile = LoadTile(TilePath(tileFolder, zoom_, wrapped, ty));
                if (tile.isNull()) continue;
                p.drawImage(QRectF(tx * kTileSide - originX_, ty * kTileSide - originY_, kTileSide,
                                   kTileSide),
                            tile);
            }
        }
    }
    if (anyFix_) {
        QPainterPath line;
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            const QPointF at = toPixel(fixes[i]);
            if (i == 0) {
                line.moveTo(at);
            } else {
                line.lineTo(at);
            }
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 100, 220), std::max(2.0, side_ / 70.0), Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
    } else {
        p.setPen(QColor(90, 90, 90));
        p.setFont(OverlayFont(std::max(8, side_ / 10)));
        p.drawText(QRect(0, 0, side_, side_), Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("No position"));
    }
    p.setPen(QPen(QColor(40, 40, 40), std::max(1, side_ / 150)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, side_ - 1, side_ - 1));
}

QPointF RouteMap::toPixel(const GpsPosition& p) const {
    return {WorldX(p.longitude, zoom_) - originX_, WorldY(p.latitude, zoom_) - originY_};
}

QImage RouteMap::Draw(const std::optional<GpsPosition>& at) const {
    QImage image = background_.copy();
    if (at && IsFixPosition(at->latitude, at->longitude)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double r = std::max(3.0, side_ / 26.0);
        p.setPen(QPen(Qt::white, std::max(1.0, r / 3)));
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(toPixel(*at), r, r);
    }
    return image;
}

// ---- The boxes

ClipOverlay::ClipOverlay(const ClipGeometry& geometry, const ClipOverlays& overlays,
                         const std::vector<GpsPosition>& track, const std::string& tileFolder,
                         YuvMatrix matrix)
    : matrix_(matrix) {
    const auto add = [this](bool on, Kind kind, const ClipRect& r) {
        if (on && !r.empty()) boxes_.push_back({kind, r, {}, {}, false});
    };
    add(overlays.time, Kind::Time, geometry.time);
    add(overlays.gsensor, Kind::GSensor, geometry.gsensor);
    add(overlays.speed, Kind::Speed, geometry.speed);
    add(overlays.position, Kind::Position, geometry.position);
    add(overlays.map, Kind::Map, geometry.map);
    if (overlays.map && !geometry.map.empty()) {
        map_.emplace(std::min(geometry.map.w, geometry.map.h), track, tileFolder);
    }
}

QImage ClipOverlay::paint(const Box& box, const OverlayFacts& f) const {
    QImage image = Transparent(box.rect);
    switch (box.kind) {
        case Kind::Time:
            if (!f.clock) return {};
            PanelText(image, QString::fromStdString(FormatCameraClock(*f.clock)), 0.66);
            break;
        case Kind::Speed:
            PanelText(
                image,
                f.hasFix ? QStringLiteral("%1 km/h").arg(f.speedKmh) : QStringLiteral("-- km/h"),
                0.7);
            break;
        case Kind::Position:
            PanelText(image,
                      f.hasFix ? QString::fromStdString(FixedText(f.position.latitude, 6) + ", " +
                                                        FixedText(f.position.longitude, 6))
                               : QStringLiteral("No position"),
                      0.66);
            break;
        case Kind::GSensor: {
            if (!f.hasGSensor) return {};
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            const double w = image.width(), h = image.height();
            Panel(p, QRectF(0, 0, w, h));
            p.setFont(OverlayFont(static_cast<int>(std::lround(h * 0.7))));
            p.setPen(Qt::white);
            const double pad = std::max(2.0, h / 5);
            const double label = p.fontMetrics().horizontalAdvance(QStringLiteral("0.00 g")) + pad;
            p.drawText(QRectF(w - label - pad / 2, 0, label, h), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(FixedText(std::min(f.g, 9.99), 2) + " g"));
            // Full at 2 g; green, then amber from 0.5 g, red from 1 g.
            const QRectF track(pad, h * 0.3, std::max(1.0, w - label - 2 * pad), h * 0.4);
            p.setBrush(QColor(255, 255, 255, 60));
            p.setPen(Qt::NoPen);
            p.drawRect(track);
            const double share = std::clamp(f.g / 2.0, 0.0, 1.0);
            p.setBrush(f.g >= 1.0   ? QColor(230, 50, 40)
                       : f.g >= 0.5 ? QColor(240, 170, 30)
                                    : QColor(60, 200, 90));
            p.drawRect(QRectF(track.x(), track.y(), track.width() * share, track.height()));
            break;
        }
        case Kind::Map:
            if (!map_) return {};
            image = map_->Draw(f.hasFix ? std::optional<GpsPosition>(f.position) : std::nullopt)
                        .copy(0, 0, box.rect.w, box.rect.h);
            break;
    }
    return image;
}

void ClipOverlay::Update(const OverlayFacts& facts) {
    if (last_ && *last_ == facts) return;
    for (Box& box : boxes_) {
        box.image = paint(box, facts);
        box.shown = !box.image.isNull();
        box.patch = box.shown ? ToYuvPatch(box.image, box.rect, matrix_) : YuvPatch{};
    }
    last_ = facts;
}

void ClipOverlay::Clear(AVFrame* frame) const {
    // Every box, drawn now or not: one drawn before may have been blended into a border.
    for (const Box& box : boxes_) FillBlack(frame, box.rect);
}

void ClipOverlay::Blend(AVFrame* frame) const {
    for (const Box& box : boxes_) {
        if (box.shown) BlendPatch(box.patch, frame);
    }
}

std::vector<std::pair<ClipRect, QImage>> ClipOverlay::Pictures() const {
    std::vector<std::pair<ClipRect, QImage>> out;
    for (const Box& box : boxes_) {
        if (box.shown) out.emplace_back(box.rect, box.image);
    }
    return out;
}

}  // namespace nv
