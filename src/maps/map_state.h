#pragma once
// The map protocol: the state texts the main window keeps for every map view, the callbacks a
// map page reports by navigating to a pseudo-address, and the script calls the host makes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Map state texts, exactly as the page reports them. Not saved between runs. The size ("0"
// small, "1" large) is kept by the playback controller.
struct MapState {
    std::string googleZoom = "15";
    std::string daumLevel = "3";
    std::string mapStyle = "0";   // "0" road, "1" hybrid
    std::string mapScroll = "1";  // "1" the map follows the vehicle
    std::string mapMode = "0";    // "0" Google shown, "1" Daum shown
    std::string mapMarker = "1";
    bool operator==(const MapState&) const = default;
};

enum class MapCallbackKind {
    kPage,      // the page itself: the navigation goes ahead
    kSmallMap,  // "changeSmallMap"
    kLargeMap,  // "changeLargeMap"
    kZoom,      // "changeZoom:" zoom "&" level
    kScroll,    // "changeScroll:" 0/1
    kStyle,     // "changeStyle:" 0/1
    kMode,      // "changeMode:" 0/1
    kIgnored,   // anything else (cancelled)
};

struct MapCallback {
    MapCallbackKind kind = MapCallbackKind::kIgnored;
    bool allowed = false;  // only the page itself may be navigated to
    std::string first;     // zoom, scroll, style or mode
    std::string second;    // Daum level
};

// Reads a navigation a map view is about to make. pageAddress: the page's own address; only a
// navigation to exactly that address goes ahead. Callback values that are not whole numbers
// are ignored, so the state only ever holds texts that are safe to pass back to the page.
MapCallback ParseMapCallback(std::string_view address, std::string_view pageAddress);

// Applies a zoom, scroll, style or mode callback to the state; true when something changed.
bool ApplyMapCallback(const MapCallback& callback, MapState& state);

// A value that may be passed to the page's script: a decimal number ("-12", "37.501690").
bool IsScriptNumber(std::string_view text);
// A coordinate as the page receives it ("%f").
std::string FormatCoordinate(double degrees);
// Latitude and longitude that the map shows: a valid fix anywhere on the globe.
bool IsMapPosition(double latitude, double longitude);

// The script text of a call of a page function with text arguments, or nothing when the name is
// not one of the page's functions or an argument is not a number. A function the page lacks is
// skipped by the page (the Google-only page has no changeZoom).
std::optional<std::string> ScriptCallText(std::string_view name,
                                          const std::vector<std::string>& arguments);

// A track as the keyless page receives it: "lat,lng;lat,lng;..." of the positions that the map
// shows, "%f" each.
struct TrackPoint {
    double latitude = 0;
    double longitude = 0;
};
std::string TrackText(const std::vector<TrackPoint>& points);
// The track of any series of positions (fields latitude and longitude).
template <class Positions>
std::vector<TrackPoint> TrackOf(const Positions& positions) {
    std::vector<TrackPoint> points;
    points.reserve(positions.size());
    for (const auto& p : positions) points.push_back({p.latitude, p.longitude});
    return points;
}

}  // namespace nv
