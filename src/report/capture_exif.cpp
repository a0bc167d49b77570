#include "report/capture_exif.h"

#include <QBuffer>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/geo_position.h"
#include "base/ini_file.h"

namespace nv {
namespace {

// TIFF field types.
constexpr std::uint16_t kByte = 1, kAscii = 2, kLong = 4, kRational = 5, kUndefined = 7;

void Put16(std::string& b, std::uint32_t v) {
    b += char((v >> 8) & 0xFF);
    b += char(v & 0xFF);
}
void Put32(std::string& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::string value;  // big-endian bytes
};

Field Ascii(std::uint16_t tag, const std::string& text) {
    return {tag, kAscii, std::uint32_t(text.size() + 1), text + '\0'};
}

Field Rationals(std::uint16_t tag, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& r) {
    std::string v;
    for (const auto& [num, den] : r) {
        Put32(v, num);
        Put32(v, den);
    }
    return {tag, kRational, std::uint32_t(r.size()), v};
}

Field Long(std::uint16_t tag, std::uint32_t value) {
    std::string v;
    Put32(v, value);
    return {tag, kLong, 1, v};
}

std::size_t IfdSize(const std::vector<Field>& fields) {
    std::size_t size = 2 + 12 * fields.size() + 4;
    for (const Field& f : fields) {
        if (f.value.size() > 4) size += (f.value.size() + 1) & ~std::size_t(1);
    }
    return size;
}

// One IFD at offset `at` of the TIFF structure (fields in tag order), its long values after it.
std::string WriteIfd(const std::vector<Field>& fields, std::uint32_t at) {
    std::string head, data;
    Put16(head, std::uint32_t(fields.size()));
    std::uint32_t dataAt = at + std::uint32_t(2 + 12 * fields.size() + 4);
    for (const Field& f : fields) {
        Put16(head, f.tag);
        Put16(head, f.type);
        Put32(head, f.count);
        if (f.value.size() <= 4) {
            head += f.value + std::string(4 - f.value.size(), '\0');
        } else {
            Put32(head, dataAt + std::uint32_t(data.size()));
            data += f.value;
            if (data.size() % 2) data += '\0';  // values start on a word boundary
        }
    }
    Put32(head, 0);  // no next IFD
    return head + data;
}

// Degrees, minutes and seconds to a thousandth of a second, of the value's magnitude.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Dms(double degrees) {
    const auto milli = std::uint64_t(std::llround(std::fabs(degrees) * 3600.0 * 1000.0));
    return {{std::uint32_t(milli / 3'600'000), 1},
            {std::uint32_t(milli / 60'000 % 60), 1},
            {std::uint32_t(milli % 60'000), 1000}};
}

}  // namespace

std::string CaptureCameraName(int camera, int secondChannel) {
    if (camera <= 1) return "front";
    if (secondChannel <= 1) return "rear";
    return "channel " + std::to_string(secondChannel + 1);
}

CaptureFacts CaptureFactsAt(const Telemetry& t, double recId, int second,
                            const std::string& camera) {
    CaptureFacts f;
    f.camera = camera;
    if (std::isfinite(recId) && recId > 0 && recId < 1e12 && second >= 0) {
        const auto id = std::int64_t(recId);
        const int yy = int(id / 10'000'000'000 % 100), mo = int(id / 100'000'000 % 100),
                  dd = int(id / 1'000'000 % 100), hh = int(id / 10'000 % 100),
                  mi = int(id / 100 % 100), ss = int(id % 100);
        const QDate date(2000 + yy, mo, dd);
        const QTime time(hh, mi, ss);
        if (date.isValid() && time.isValid()) {
            // The camera's clock knows no zone: counted on without daylight-saving jumps.
            const QDateTime at = QDateTime(date, time, Qt::UTC).addSecs(second);
            f.year = at.date().year();
            f.month = at.date().month();
            f.day = at.date().day();
            f.hour = at.time().hour();
            f.minute = at.time().minute();
            f.second = at.time().second();
            f.hasTime = true;
        }
    }
    if (second >= 0 && std::size_t(second) < t.positions.size()) {
        const GpsPosition& p = t.positions[std::size_t(second)];
        if (IsFixPosition(p.latitude, p.longitude)) {
            f.hasFix = true;
            f.latitude = p.latitude;
            f.longitude = p.longitude;
            f.speedKmh = std::size_t(second) < t.speeds.size()
                             ? std::max<std::int32_t>(0, t.speeds[std::size_t(second)])
                             : 0;
        }
    }
    return f;
}

std::string ExifSegment(const CaptureFacts& facts) {
    std::vector<Field> ifd0;
    if (!facts.camera.empty()) ifd0.push_back(Ascii(0x010E, facts.camera));  // ImageDescription
    std::vector<Field> exif;
    exif.push_back({0x9000, kUndefined, 4, "0232"});  // ExifVersion
    if (facts.hasTime) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", facts.year, facts.month,
                      facts.day, facts.hour, facts.minute, facts.second);
        exif.push_back(Ascii(0x9003, text));  // DateTimeOriginal
    }
    std::vector<Field> gps;
    if (facts.hasFix) {
        gps.push_back({0x0000, kByte, 4, std::string("\x02\x03\x00\x00", 4)});  // GPSVersionID
        gps.push_back(Ascii(0x0001, facts.latitude < 0 ? "S" : "N"));
        gps.push_back(Rationals(0x0002, Dms(facts.latitude)));
        gps.push_back(Ascii(0x0003, facts.longitude < 0 ? "W" : "E"));
        gps.push_back(Rationals(0x0004, Dms(facts.longitude)));
        gps.push_back(Ascii(0x000C, "K"));  // GPSSpeedRef: km/h
        gps.push_back(Rationals(
            0x000D, {{std::uint32_t(std::llround(std::max(0.0, facts.speedKmh) * 10)), 10}}));
    }
    // Offsets from the TIFF header: IFD0 at 8, then the EXIF IFD, then the GPS IFD.
    ifd0.push_back(Long(0x8769, 0));                    // ExifIFDPointer, set below
    if (facts.hasFix) ifd0.push_back(Long(0x8825, 0));  // GPSInfoIFDPointer
    const auto exifAt = std::uint32_t(8 + IfdSize(ifd0));
    const auto gpsAt = std::uint32_t(exifAt + IfdSize(exif));
    ifd0[ifd0.size() - (facts.hasFix ? 2 : 1)] = Long(0x8769, exifAt);
    if (facts.hasFix) ifd0.back() = Long(0x8825, gpsAt);

    std::string tiff = "MM";
    Put16(tiff, 42);
    Put32(tiff, 8);
    tiff += WriteIfd(ifd0, 8);
    tiff += WriteIfd(exif, exifAt);
    if (facts.hasFix) tiff += WriteIfd(gps, gpsAt);

    std::string segment = "\xFF\xE1";
    Put16(segment, std::uint32_t(2 + 6 + tiff.size()));
    segment += std::string("Exif\0\0", 6);
    return segment + tiff;
}

std::string JpegWithExif(const QImage& picture, const CaptureFacts& facts) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG") ||
        encoded.size() < 4 || quint8(encoded[0]) != 0xFF || quint8(encoded[1]) != 0xD8) {
        return {};
    }
    const std::string jpeg(encoded.constData(), std::size_t(encoded.size()));
    return jpeg.substr(0, 2) + ExifSegment(facts) + jpeg.substr(2);
}

bool SaveCaptureJpeg(const std::string& path, const QImage& picture, const CaptureFacts& facts,
                     std::string* error) {
    const std::string bytes = JpegWithExif(picture, facts);
    if (bytes.empty()) {
        if (error) *error = "the picture cannot be encoded";
        return false;
    }
    return WriteFileAtomically(path, bytes, error);
}

}  // namespace nv
