// Captured frames carry what they show as EXIF: read back from the written bytes by a small
// reader of our own (IFD0, the EXIF and the GPS IFD), for the four quadrants' signs, a second
// without a fix and a recording whose start is unknown.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <map>
#include <string>

#include "report/capture_exif.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

// The tags of one IFD: the raw value bytes of each, by tag.
using Ifd = std::map<std::uint16_t, std::string>;

struct ExifRead {
    bool ok = false;
    Ifd ifd0, exif, gps;
    bool hasGps = false;
};

std::uint32_t Be(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | std::uint8_t(s.at(at + std::size_t(i)));
    return v;
}

Ifd ReadIfd(const std::string& tiff, std::uint32_t at) {
    static const int kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    Ifd out;
    const std::uint32_t n = Be(tiff, at, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = at + 2 + 12 * i;
        const auto tag = std::uint16_t(Be(tiff, e, 2));
        const std::uint32_t type = Be(tiff, e + 2, 2), count = Be(tiff, e + 4, 4);
        const std::size_t size = std::size_t(kTypeSize[type < 13 ? type : 0]) * count;
        out[tag] = size <= 4 ? tiff.substr(e + 8, size) : tiff.substr(Be(tiff, e + 8, 4), size);
    }
    EXPECT_EQ(Be(tiff, at + 2 + 12 * n, 4), 0u);  // one IFD each
    return out;
}

// The EXIF segment right after the start-of-image marker.
ExifRead ReadExif(const std::string& jpeg) {
    ExifRead r;
    if (jpeg.size() < 12 || Be(jpeg, 0, 2) != 0xFFD8 || Be(jpeg, 2, 2) != 0xFFE1) return r;
    const std::uint32_t length = Be(jpeg, 4, 2);
    if (jpeg.compare(6, 6, std::string("Exif\0\0", 6)) != 0) return r;
    const std::string tiff = jpeg.substr(12, length - 8);
    if (tiff.compare(0, 4, std::string("MM\0*", 4)) != 0) return r;
    r.ifd0 = ReadIfd(tiff, Be(tiff, 4, 4));
    if (r.ifd0.count(0x8769)) r.exif = ReadIfd(tiff, Be(r.ifd0[0x8769], 0, 4));
    r.hasGps = r.ifd0.count(0x8825) > 0;
    if (r.hasGps) r.gps = ReadIfd(tiff, Be(r.ifd0[0x8825], 0, 4));
    // The rest is the JPEG as encoded.
    r.ok = Be(jpeg, 4 + length, 2) == 0xFFE0 || Be(jpeg, 4 + length, 2) == 0xFFDB;
    return r;
}

// A rational value (or the i-th of several) as a number.
double Rational(const std::string& v, int i = 0) {
    return double(Be(v, std::size_t(8 * i), 4)) / double(Be(v, std::size_t(8 * i + 4), 4));
}

// Degrees from the three rationals of a GPS coordinate.
double Degrees(const std::string& v) {
    return Rational(v, 0) + Rational(v, 1) / 60.0 + Rational(v, 2) / 3600.0;
}

std::string Text(const std::string& v) {
    return v.substr(0, v.find('\0'));
}

Telemetry Route(double lat, double lng, int speed) {
    Telemetry t;
    t.durationSec = 3;
    t.positions = {{lat, lng}, {0, 0}, {lat, lng}, {lat, lng}};  // second 1 has no fix
    t.speeds = {speed, 0, speed, speed};
    return t;
}

QImage Picture() {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(200, 50, 50));
    return image;
}

TEST(CaptureExif, PositionSpeedTimeAndCameraReadBack) {
    const struct {
        double lat, lng;
        const char *latRef, *lngRef;
    } quadrants[] = {{37.5016902, 126.789332, "N", "E"},
                     {-33.8688, 151.2093, "S", "E"},
                     {40.7128, -74.0060, "N", "W"},
                     {-34.6037, -58.3816, "S", "W"}};
    for (const auto& q : quadrants) {
        SCOPED_TRACE(q.latRef + std::string(q.lngRef));
        // 31 December 23:59:59, two seconds in: the camera's clock is in the new year.
        const CaptureFacts facts =
            CaptureFactsAt(Route(q.lat, q.lng, 57), 261231235959.0, 2, CaptureCameraName(1, 1));
        const std::string jpeg = JpegWithExif(Picture(), facts);
        const ExifRead r = ReadExif(jpeg);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Text(r.ifd0.at(0x010E)), "front");
        EXPECT_EQ(Text(r.exif.at(0x9003)), "2027:01:01 00:00:01");
        ASSERT_TRUE(r.hasGps);
        EXPECT_EQ(Text(r.gps.at(0x0001)), q.latRef);
        EXPECT_EQ(Text(r.gps.at(0x0003)), q.lngRef);
        EXPECT_NEAR(Degrees(r.gps.at(0x0002)), std::fabs(q.lat), 1e-6);
        EXPECT_NEAR(Degrees(r.gps.at(0x0004)), std::fabs(q.lng), 1e-6);
        EXPECT_EQ(Text(r.gps.at(0x000C)), "K");
        EXPECT_DOUBLE_EQ(Rational(r.gps.at(0x000D)), 57.0);
        // Still a picture any reader shows.
        const QImage back =
            QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()), "JPG");
        EXPECT_EQ(back.size(), QSize(64, 36));
    }
    // Minutes and seconds exactly: 34° 36' 13.320", 58° 22' 53.760".
    const ExifRead r = ReadExif(
        JpegWithExif(Picture(), CaptureFactsAt(Route(-34.6037, -58.3816, 0), 260101000000, 0, "")));
    EXPECT_DOUBLE_EQ(Rational(r.gps.at(0x0002), 1), 36);
    EXPECT_DOUBLE_EQ(Rational(r.gps.at(0x0002), 2), 13.32);
    EXPECT_DOUBLE_EQ(Rational(r.gps.at(0x0004), 0), 58);
    EXPECT_DOUBLE_EQ(Rational(r.gps.at(0x0004), 2), 53.76);
    EXPECT_EQ(r.ifd0.count(0x010E), 0u);  // no camera named, no description
}

TEST(CaptureExif, ASecondWithoutAFixHasNoGpsAndAnUnknownStartNoTime) {
    const Telemetry t = Route(37.5, 126.8, 40);
    ExifRead r = ReadExif(JpegWithExif(Picture(), CaptureFactsAt(t, 240101120000, 1, "rear")));
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.hasGps);
    EXPECT_EQ(Text(r.ifd0.at(0x010E)), "rear");
    EXPECT_EQ(Text(r.exif.at(0x9003)), "2024:01:01 12:00:01");
    // Past the telemetry's end: no fix either.
    r = ReadExif(JpegWithExif(Picture(), CaptureFactsAt(t, 240101120000, 9, "rear")));
    EXPECT_FALSE(r.hasGps);
    EXPECT_EQ(Text(r.exif.at(0x9003)), "2024:01:01 12:00:09");
    // A start that is no date (0, or a 13th month): no time.
    for (const double recId : {0.0, 241301120000.0}) {
        r = ReadExif(JpegWithExif(Picture(), CaptureFactsAt(t, recId, 2, "front")));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.exif.count(0x9003), 0u);
        EXPECT_TRUE(r.hasGps);
    }
}

TEST(CaptureExif, CameraNamesAndTheSavedFile) {
    EXPECT_EQ(CaptureCameraName(1, 1), "front");
    EXPECT_EQ(CaptureCameraName(2, 1), "rear");
    EXPECT_EQ(CaptureCameraName(2, 2), "channel 3");
    EXPECT_EQ(CaptureCameraName(2, 3), "channel 4");

    test::TempDir dir;
    const std::string path = dir / "20261214_093000_front.jpg";
    const CaptureFacts facts = CaptureFactsAt(Route(1, 2, 3), 261214093000, 0, "front");
    ASSERT_TRUE(SaveCaptureJpeg(path, Picture(), facts));
    const std::string bytes = test::ReadFile(path);
    EXPECT_EQ(bytes, JpegWithExif(Picture(), facts));
    EXPECT_TRUE(ReadExif(bytes).ok);
    EXPECT_FALSE(SaveCaptureJpeg(dir / "null.jpg", QImage(), facts));
}

}  // namespace
}  // namespace nv
