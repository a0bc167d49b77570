#pragma once
// The one rule for a position worth showing, measuring or exporting, shared by the telemetry,
// the map and the report.

namespace nv {

// On the globe, and not the 0, 0 that receivers report before they have a fix. Either
// coordinate alone may be 0: the equator and the prime meridian are real places.
inline bool IsFixPosition(double latitude, double longitude) {
    return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0 &&
           !(latitude == 0.0 && longitude == 0.0);
}

}  // namespace nv
