#pragma once
// NMEA 0183 sentences as cameras write them: RMC and GGA from any talker (GP, GN, GL, BD, ...),
// coordinates as signed decimal degrees (south and west negative). Checksums are not required
// to validate: cameras write wrong ones often enough that a sentence is judged by its fields.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "telemetry/telemetry_model.h"

namespace nv {

struct NmeaFix {
    enum class Kind { Rmc, Gga };
    Kind kind = Kind::Rmc;
    bool valid = false;  // status "A" (RMC) or a fix quality above 0 (GGA), on the globe, not 0, 0
    GpsPosition position;
    double speedKmh = -1.0;   // RMC only; below 0 when unknown
    double timeOfDay = -1.0;  // seconds since midnight of the fix's clock; below 0 when absent
    FixTime time;             // date and time when the RMC gives both
};

// One sentence, "$xxRMC,..." or "$xxGGA,...", with or without its "*hh" checksum.
std::optional<NmeaFix> ParseNmeaSentence(std::string_view sentence);

// ddmm.mmmm (or dddmm.mmmm) and its hemisphere letter to signed degrees; false when either is
// not a number or a letter of its axis.
bool NmeaDegrees(double ddmm, char hemisphere, bool latitude, double* degrees);

// Seconds since 1970 of a date and time (no time zone applied: only differences are used).
double CivilSeconds(int year, int month, int day, double secondOfDay);

// A fix found in a text with the "[milliseconds]" stamp written before it, when there was one.
struct StampedNmeaFix {
    NmeaFix fix;
    std::int64_t stampMs = -1;
};

// Every RMC and GGA sentence of a text: sentences end at a line break, a NUL or the next "$";
// a "[digits]" right before a sentence is its stamp. At most maxFixes are kept.
std::vector<StampedNmeaFix> ScanNmeaText(std::string_view text, std::size_t maxFixes = 1 << 20);

}  // namespace nv
