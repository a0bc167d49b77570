#include "telemetry/track_export.h"

#include <cstdio>
#include <vector>

#include "base/geo_position.h"

namespace nv {

namespace {

std::string Printf(const char* format, auto... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1));
}

std::string IsoTime(const FixTime& t) {
    const int whole = static_cast<int>(t.second);
    const int millis = static_cast<int>((t.second - whole) * 1000.0 + 0.5);
    if (millis > 0 && millis < 1000) {
        return Printf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour,
                      t.minute, whole, millis);
    }
    return Printf("%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute,
                  whole);
}

struct Point {
    GpsPosition position;
    FixTime time;
    int speed;
    std::size_t second;
};

std::vector<Point> ValidFixes(const Telemetry& t) {
    std::vector<Point> points;
    for (std::size_t s = 0; s < t.positions.size(); ++s) {
        const GpsPosition& p = t.positions[s];
        if (!IsFixPosition(p.latitude, p.longitude)) continue;
        points.push_back({p, s < t.fixTimes.size() ? t.fixTimes[s] : FixTime{}, t.speeds[s], s});
    }
    return points;
}

// A second without a fix leaves its position fields empty: 0, 0 would be a place. The table
// ends such a line after the speed; CSV keeps its columns.
std::string Rows(const Telemetry& t, const char* separator, bool keepEmptyFields) {
    std::string out;
    for (std::size_t s = 0; s < t.gSensorSamples.size(); ++s) {
        const GSensorSample& g = t.gSensorSamples[s];
        const GpsPosition& p = t.positions[s];
        out += Printf("%zu%s%d%s%d%s%d%s%d%s%d", s, separator, g.x, separator, g.y, separator, g.z,
                      separator, t.gLevels[s], separator, t.speeds[s]);
        if (IsFixPosition(p.latitude, p.longitude)) {
            out += Printf("%s%.6f%s%.6f", separator, p.latitude, separator, p.longitude);
        } else if (keepEmptyFields) {
            out += std::string(separator) + separator;
        }
        out += '\n';
    }
    return out;
}

std::string Totals(const Telemetry& t) {
    return Printf("distance_m=%.3f\naverage_kmh=%d\nmax_kmh=%d\n", t.distanceMeters, t.averageSpeed,
                  t.maxSpeed);
}

std::string Gpx(const Telemetry& t, const std::string& name, const std::vector<int>& segments) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"NuvoViewer\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <trk>\n    <name>" +
        XmlEscape(name) + "</name>\n    <trkseg>\n";
    std::size_t nextSegment = 0;
    bool any = false;
    for (const Point& p : ValidFixes(t)) {
        bool starts = false;
        while (nextSegment < segments.size() && std::size_t(segments[nextSegment]) <= p.second) {
            starts = true;
            ++nextSegment;
        }
        if (starts && any) out += "    </trkseg>\n    <trkseg>\n";
        any = true;
        // GPX takes the date line as -180 only (its longitudes stop short of 180).
        double lon = p.position.longitude;
        if (lon >= 179.9999995) lon -= 360.0;
        out += Printf("      <trkpt lat=\"%.6f\" lon=\"%.6f\">", p.position.latitude, lon);
        if (p.time.valid) out += "<time>" + IsoTime(p.time) + "</time>";
        out += "</trkpt>\n";
    }
    out += "    </trkseg>\n  </trk>\n</gpx>\n";
    return out;
}

std::string Kml(const Telemetry& t, const std::string& name) {
    const std::vector<Point> points = ValidFixes(t);
    bool allTimed = !points.empty();
    for (const Point& p : points) allTimed = allTimed && p.time.valid;

    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
        "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
        "  <Document>\n    <name>" +
        XmlEscape(name) + "</name>\n    <Placemark>\n      <name>" + XmlEscape(name) + "</name>\n";
    if (allTimed) {
        out += "      <gx:Track>\n";
        for (const Point& p : points) out += "        <when>" + IsoTime(p.time) + "</when>\n";
        for (const Point& p : points) {
            out += Printf("        <gx:coord>%.6f %.6f 0</gx:coord>\n", p.position.longitude,
                          p.position.latitude);
        }
        out += "      </gx:Track>\n";
    } else {
        out += "      <LineString>\n        <coordinates>\n";
        for (const Point& p : points) {
            out += Printf("          %.6f,%.6f,0\n", p.position.longitude, p.position.latitude);
        }
        out += "        </coordinates>\n      </LineString>\n";
    }
    out += "    </Placemark>\n  </Document>\n</kml>\n";
    return out;
}

}  // namespace

bool ParseTrackFormat(const std::string& name, TrackFormat* format) {
    if (name == "table")
        *format = TrackFormat::Table;
    else if (name == "csv")
        *format = TrackFormat::Csv;
    else if (name == "gpx")
        *format = TrackFormat::Gpx;
    else if (name == "kml")
        *format = TrackFormat::Kml;
    else
        return false;
    return true;
}

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Control characters are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') break;
                out += c;
        }
    }
    return out;
}

std::string FormatTelemetry(const Telemetry& telemetry, TrackFormat format, const std::string& name,
                            const std::vector<int>& segmentStarts) {
    switch (format) {
        case TrackFormat::Table:
            return Rows(telemetry, " ", false) + Totals(telemetry);
        case TrackFormat::Csv:
            return "second,gx,gy,gz,glevel,speed_kmh,latitude,longitude\n" +
                   Rows(telemetry, ",", true) + Totals(telemetry);
        case TrackFormat::Gpx:
            return Gpx(telemetry, name, segmentStarts);
        case TrackFormat::Kml:
            return Kml(telemetry, name);
    }
    return {};
}

}  // namespace nv
