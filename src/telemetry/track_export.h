#pragma once
// Telemetry as text: a per-second table, CSV, and the valid fixes as a GPX 1.1 or KML 2.2 track.

#include <string>
#include <vector>

#include "telemetry/telemetry_model.h"

namespace nv {

enum class TrackFormat { Table, Csv, Gpx, Kml };

// "table", "csv", "gpx", "kml"; false for anything else.
bool ParseTrackFormat(const std::string& name, TrackFormat* format);

// name is the track's name in GPX and KML (escaped here). segmentStarts: the seconds where a new
// recording begins in a track of several (a trip); GPX starts a track segment at each.
std::string FormatTelemetry(const Telemetry& telemetry, TrackFormat format, const std::string& name,
                            const std::vector<int>& segmentStarts = {});

// Escapes a text for XML content and attribute values.
std::string XmlEscape(const std::string& text);

}  // namespace nv
