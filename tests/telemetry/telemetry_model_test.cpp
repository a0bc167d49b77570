/*
 * Checks how recorded bytes become the per-second telemetry of a trip. Most tests build GPS
 * sentences and G-sensor records as text, hand them to a fake reader and let the loader turn them
 * into arrays indexed by whole second, plus distance, average and maximum speed. The sentence
 * parser, the distance formula and the timeline slots are also tested directly. Fixes from another
 * camera enter as a series with its own conversion, and one large test sends the same drives down
 * both routes and expects the same outcome. The tests share constants and small builders but no
 * changing state, so they can run in any order.
 */
#include "telemetry/telemetry_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "telemetry/fake_reader.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/track_export.h"

namespace nv {
namespace {

using test::FakeReader;
using test::FakeRecord;
using test::GRecord;

// The first G marks a GPS record and the NMEA sentence follows it. Positions are degrees and
// minutes run together: 3730.1234 is 37 degrees 30.1234 minutes, and 12647.3599 is 126 degrees
// 47.3599 minutes.
const std::string kRmc =
    "G$GPRMC,123519.00,A,3730.1234,N,12647.3599,E,022.4,084.4,230394,003.1,W*6A";
// One more decimal in the time moves each later field one character to the right, so the parser
// has to cope with both layouts.
const std::string kRmcLongTime =
    "G$GPRMC,123519.000,A,3730.1234,N,12647.3599,E,022.4,084.4,230394,003.1,W*6A";

// An RMC record at a position (ddmm.mmmm / dddmm.mmmm texts) with a speed in knots.
std::string Rmc(const char* lat, const char* lng, const char* knots, char status = 'A',
                char ns = 'N', char ew = 'E') {
    // The time and date are fixed and valid, so a test using this builder can fail only on status,
    // position, hemisphere or speed. Empty latitude and longitude texts are allowed and leave the
    // commas in place, as a receiver without a fix writes them.
    return std::string("G$GPRMC,010203.00,") + status + "," + lat + "," + ns + "," + lng + "," +
           ew + "," + knots + ",000.0,010124,,,A*00";
}

// Record times are in milliseconds but the duration is in whole seconds. The reader lives only for
// this call, so tests that look at its call count build their own.
Telemetry Load(std::vector<FakeRecord> records, int durationSec) {
    FakeReader reader(std::move(records));
    return LoadTelemetry(reader, durationSec);
}

TEST(TelemetryTest, GSensorFirstRecordOfEachSecondAndLevelLimit) {
    // 12345 ms and 12900 ms both fall in second 12, and the first one keeps it. The level is the
    // sum of the axes, 3 + 2 + 1 = 6, held to at most 32, so 200 gives 32 while the stored sample
    // keeps the raw 200.
    const Telemetry t = Load({{12345, GRecord(3, 2, 1)},
                              {12900, GRecord(9, 9, 9)},  // same second: ignored
                              {13000, GRecord(200, 0, 0)},
                              {14000, "M\x01\x02"},  // too short to hold the axes
                              {15000, "X123456789"}},
                             20);
    // Second 20 has its own slot, so 20 seconds need 21 entries. The later checks index up to 15
    // and rely on this assertion stopping the test first.
    ASSERT_EQ(t.gSensorSamples.size(), 21u);
    EXPECT_EQ(t.gSensorSamples[12], (GSensorSample{12, 3, 2, 1}));
    EXPECT_EQ(t.gLevels[12], 6);
    EXPECT_EQ(t.gSensorSamples[13], (GSensorSample{13, 200, 0, 0}));
    EXPECT_EQ(t.gLevels[13], 32);
    // A record that is too short, one of another type and a second without a record all leave the
    // default sample in the slot.
    EXPECT_EQ(t.gSensorSamples[14], GSensorSample{});
    EXPECT_EQ(t.gSensorSamples[15], GSensorSample{});
    EXPECT_EQ(t.gSensorSamples[11], GSensorSample{});
}

TEST(TelemetryTest, RmcFieldsAtFixedPositions) {
    for (const std::string& record : {kRmc, kRmcLongTime}) {
        const auto fix = ParseRmcRecord(record);
        ASSERT_TRUE(fix) << record;
        EXPECT_NEAR(fix->position.latitude, 37 + 30.1234 / 60, 1e-9);
        EXPECT_NEAR(fix->position.longitude, 126 + 47.3599 / 60, 1e-9);
        EXPECT_EQ(fix->speedKmh, 41);  // 22.4 kn = 41.48 km/h
        EXPECT_TRUE(fix->time.valid);
        // The two-digit year 94 has to come out as 1994, not 2094.
        EXPECT_EQ(fix->time.year, 1994);
        EXPECT_EQ(fix->time.hour, 12);
    }
    // A fix keeps its position with a date that does not exist, but its time is not valid.
    const struct {
        // Dates are ddmmyy. The cases cover month 13, month 0, day 0 and day 32, then the last day
        // of December and the first of January, which must pass.
        const char* date;
        bool valid;
    } dates[] = {{"231394", false}, {"230094", false}, {"001294", false},
                 {"321294", false}, {"311294", true},  {"010194", true}};
    for (const auto& d : dates) {
        const auto fix = ParseRmcRecord(
            std::string("G$GPRMC,123519.00,A,3730.1234,N,12647.3599,E,022.4,084.4,") + d.date +
            ",003.1,W*6A");
        ASSERT_TRUE(fix) << d.date;
        EXPECT_EQ(fix->time.valid, d.valid) << d.date;
    }
    // Status V, and a record too short to hold a fix.
    EXPECT_FALSE(ParseRmcRecord(Rmc("3730.1234", "12647.3599", "10.0", 'V')));
    // This one stops inside the speed field, after 022.
    EXPECT_FALSE(ParseRmcRecord("G$GPRMC,123519.00,A,3730.1234,N,12647.3599,E,022"));
    // Long enough and with plausible fields, but a GGA sentence, so the sentence name alone must
    // rule it out.
    EXPECT_FALSE(ParseRmcRecord("G$GPGGA,123519.00,A,3730.1234,N,12647.3599,E,022.4,084.4,2303"));
}

TEST(TelemetryTest, HemisphereLettersGiveTheSigns) {
    const double lat = 37 + 30.1234 / 60, lng = 126 + 47.3599 / 60;
    const struct {
        // The letters are compared with S and W only. Anything else, even a blank, leaves the
        // value positive instead of rejecting the fix.
        char ns, ew;
        double latitude, longitude;
    } cases[] = {
        {'N', 'E', lat, lng},   {'S', 'E', -lat, lng}, {'N', 'W', lat, -lng},
        {'S', 'W', -lat, -lng}, {'?', ' ', lat, lng},  // not a letter for south or west
    };
    for (const auto& c : cases) {
        const std::string record = std::string("G$GPRMC,123519.00,A,3730.1234,") + c.ns +
                                   ",12647.3599," + c.ew + ",022.4,084.4,230394,003.1,W*6A";
        SCOPED_TRACE(record);
        const auto fix = ParseRmcRecord(record);
        ASSERT_TRUE(fix);
        EXPECT_NEAR(fix->position.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(fix->position.longitude, c.longitude, 1e-9);
        EXPECT_EQ(fix->speedKmh, 41);
    }
    // On the equator or the prime meridian a fix is still a fix; 0, 0 is a receiver without one.
    EXPECT_TRUE(ParseRmcRecord(Rmc("0000.0000", "03000.0000", "10.0")));
    // West of zero longitude is zero again, so the test for a missing fix has to look at both
    // coordinates together, not at either one alone.
    EXPECT_TRUE(ParseRmcRecord(Rmc("5130.0000", "00000.0000", "10.0", 'A', 'N', 'W')));
    EXPECT_FALSE(ParseRmcRecord(Rmc("0000.0000", "00000.0000", "10.0")));
    // The signs turn both zeros into negative zero, which still compares equal to zero and must
    // still count as no fix.
    EXPECT_FALSE(ParseRmcRecord(Rmc("0000.0000", "00000.0000", "10.0", 'A', 'S', 'W')));
    EXPECT_FALSE(ParseRmcRecord(Rmc("", "", "10.0")));
    // NMEA writes magnitudes: a signed field is garbage.
    EXPECT_FALSE(ParseRmcRecord(Rmc("-3730.0000", "12647.0000", "10.0")));
}

TEST(TelemetryTest, GarbledRecordsStayWithinTheirBytes) {
    const std::string cases[] = {
        "G$GPRMC,123519.00,A,37301234567890123456789012345678901234567890",  // no comma after lat
        "G$GPRMC,123519.00,A,3730.1234,N,1264735990000000000000000000000000000",  // no speed field
        "G$GPRMC,123519.00,A,99999999999999999999,N,99999999999999999999,E,1e308,0,0",
        "G$GPRMC,123519.00,A,nan,N,inf,E,-5.0,084.4,230394,003.1,W*6A,,,,,,,,,",
        "G$GPRMC,123519.00,A,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",
    };
    for (const std::string& record : cases) {
        const auto fix = ParseRmcRecord(record);  // must not read outside the text
        // Either answer is accepted for these texts. What matters is that an accepted fix never
        // carries NaN or infinity, which would spread into the distance sum.
        if (fix) {
            EXPECT_TRUE(std::isfinite(fix->position.latitude)) << record;
            EXPECT_TRUE(std::isfinite(fix->position.longitude)) << record;
        }
    }
    // A record cut short inside the buffer, and a reader claiming more bytes than it has.
    const Telemetry t = Load({{1000, kRmc.substr(0, 40)},
                              {2000, kRmc, kRecordReadOk, 5000},
                              {3000, kRmc, kRecordReadOk, -7}},
                             5);
    EXPECT_EQ(t.speeds[1], 0);
    EXPECT_EQ(t.speeds[2], 41);
    EXPECT_EQ(t.speeds[3], 0);
}

TEST(TelemetryTest, GpsSecondTakenEvenByAnInvalidFix) {
    // The status V record claims second 3 although it stores nothing, so the good fix half a
    // second later comes too late. Second 4 shows that the next one starts afresh: 10 knots are
    // 18.52 km/h, cut to 18.
    const Telemetry t = Load({{3000, Rmc("3730.0000", "12647.0000", "10.0", 'V')},
                              {3500, Rmc("3730.0000", "12647.0000", "10.0")},  // same second
                              {4000, Rmc("3730.0000", "12647.0000", "10.0")}},
                             5);
    EXPECT_EQ(t.positions[3].latitude, 0.0);
    EXPECT_EQ(t.speeds[3], 0);
    EXPECT_NEAR(t.positions[4].latitude, 37.5, 1e-9);
    EXPECT_EQ(t.speeds[4], 18);
}

TEST(TelemetryTest, DistanceAnywhereOnTheGlobe) {
    // 0.001 degree of latitude is 0.06 minutes; of longitude at 51.5 degrees about 69.4 m.
    const struct {
        const char* name;
        std::string first, second;
        double metres;
    } cases[] = {
        {"north east", Rmc("3730.0000", "12647.0000", "0"), Rmc("3730.0600", "12647.0000", "0"),
         111.0},
        {"tropics", Rmc("0500.0000", "12647.0000", "0"), Rmc("0500.0600", "12647.0000", "0"),
         110.6},
        {"south west", Rmc("3730.0000", "07040.0000", "0", 'A', 'S', 'W'),
         Rmc("3730.0600", "07040.0000", "0", 'A', 'S', 'W'), 111.0},
        {"across the equator", Rmc("0000.0300", "03000.0000", "0", 'A', 'S'),
         Rmc("0000.0300", "03000.0000", "0", 'A', 'N'), 110.6},
        {"across the prime meridian", Rmc("5130.0000", "00000.0300", "0", 'A', 'N', 'W'),
         Rmc("5130.0000", "00000.0300", "0", 'A', 'N', 'E'), 69.4},
        {"across the date line", Rmc("1700.0000", "17959.9700", "0", 'A', 'S', 'E'),
         Rmc("1700.0000", "17959.9700", "0", 'A', 'S', 'W'), 106.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The speeds are 0 here, so the distance has to come from the positions and not from speed
        // times time.
        const Telemetry t = Load({{0, c.first}, {1000, c.second}}, 2);
        EXPECT_NEAR(t.distanceMeters, c.metres, c.metres * 0.01);
    }
    const Telemetry north = Load({{0, cases[0].first}, {1000, cases[0].second}}, 2);
    ASSERT_TRUE(DistanceLabelText(north));
    // 111 m is shown as 0.11 km, and the trailing space is part of the label.
    EXPECT_EQ(*DistanceLabelText(north), "0.11 km ");
}

TEST(TelemetryTest, NoFixAtZeroZero) {
    // A receiver without a fix that still says "A": nothing stored for that second, and the
    // trip runs on from the last real fix.
    const Telemetry t = Load({{0, Rmc("0000.0600", "00000.0000", "10.0", 'A', 'S', 'W')},
                              {1000, Rmc("0000.0000", "00000.0000", "90.0")},
                              {2000, Rmc("0000.0000", "00000.0000", "10.0", 'A', 'N', 'E')},
                              {3000, Rmc("0000.0600", "00000.0000", "10.0")}},
                             4);
    EXPECT_NEAR(t.positions[0].latitude, -0.001, 1e-12);
    EXPECT_EQ(t.positions[1].latitude, 0.0);
    EXPECT_EQ(t.positions[1].longitude, 0.0);
    EXPECT_EQ(t.speeds[1], 0);
    EXPECT_EQ(t.speeds[2], 0);
    EXPECT_EQ(t.maxSpeed, 18);
    EXPECT_NEAR(t.distanceMeters, 221.1, 1.0);  // -0.001 to +0.001 degree
}

TEST(TelemetryTest, ImpossiblePositionsAreNotFixes) {
    const std::pair<const char*, const char*> garbage[] = {
        {"214700.0000", "12647.0000"},  // latitude 2147
        {"3730.0000", "100000.0000"},   // longitude 1000
        {"9000.0100", "12647.0000"},    // just beyond the pole
        {"3730.0000", "18000.0100"},    // just beyond the date line
        {"3760.0000", "12647.0000"},    // 60 minutes
        {"3730.0000", "12660.0000"},
    };
    for (const auto& [lat, lng] : garbage) {
        // Each bad position is tried on the parser alone and then between two good fixes. Its
        // speed of 1e9 knots would show up in the maximum if any part of the record were kept.
        SCOPED_TRACE(std::string(lat) + " " + lng);
        EXPECT_FALSE(ParseRmcRecord(Rmc(lat, lng, "50.0")));
        const Telemetry t = Load({{0, Rmc("3730.0000", "12647.0000", "10.0")},
                                  {1000, Rmc(lat, lng, "1e9")},
                                  {2000, Rmc("3730.0600", "12647.0000", "10.0")}},
                                 3);
        EXPECT_EQ(t.positions[1].latitude, 0.0);
        EXPECT_EQ(t.positions[1].longitude, 0.0);
        EXPECT_EQ(t.speeds[1], 0);
        EXPECT_EQ(t.maxSpeed, 18);
        // The good fixes either side are joined directly, 0.001 degree of latitude or about 111 m.
        EXPECT_NEAR(t.distanceMeters, 111.0, 1.0);
    }
    // The poles and the date line themselves are on the globe; 59.9999 minutes are minutes.
    EXPECT_TRUE(ParseRmcRecord(Rmc("9000.0000", "18000.0000", "0")));
    EXPECT_TRUE(ParseRmcRecord(Rmc("3759.9999", "12659.9999", "0")));
}

TEST(TelemetryTest, TripDistanceNeverShrinks) {
    // Over a quarter of the globe apart: the one-step formula gives a negative length.
    ASSERT_LT(GeodesicDistance({37.5, 127.0}, {11.0, 20.0}), 0.0);
    const Telemetry t = Load({{0, Rmc("3730.0000", "12700.0000", "0")},
                              {1000, Rmc("1100.0000", "02000.0000", "0")},
                              {2000, Rmc("1100.0600", "02000.0000", "0")}},
                             3);
    // Only the second leg counts, 0.001 degree at 11 north. The first leg adds nothing, where
    // adding its negative length would take away from the trip.
    EXPECT_NEAR(t.distanceMeters, 110.6, 1.0);
    // Another camera's fixes, the same way. The middle fix is no glitch: the fixes either side
    // of it are far apart too.
    TelemetrySeries series;
    for (const auto& [second, position] :
         {std::pair{0, GpsPosition{37.5, 127.0}}, std::pair{1, GpsPosition{11.0, 20.0}},
          std::pair{2, GpsPosition{11.001, 20.0}}}) {
        TimedFix f;
        f.timeSec = second;
        f.valid = true;
        f.position = position;
        series.fixes.push_back(f);
    }
    EXPECT_NEAR(SeriesToTelemetry(series, 3).distanceMeters, 110.6, 1.0);
}

// A drive north from 37.5, 127 at a steady speed, one fix a second.
std::vector<GpsPosition> DriveNorth(int seconds, double metresPerSecond) {
    std::vector<GpsPosition> fixes;
    for (int s = 0; s < seconds; ++s)
        fixes.push_back({37.5 + s * metresPerSecond / 110990.0, 127.0});
    return fixes;
}

// A degree of longitude shrinks with the cosine of the latitude, from 111320 m at the equator to
// about 88300 m at 37.5. Moving 5000 m east there adds about 0.0566 degree.
GpsPosition MovedEast(GpsPosition p, double metres) {
    p.longitude += metres / (111320.0 * std::cos(p.latitude * 3.14159265358979 / 180.0));
    return p;
}

// Our recorder's record of a fix given in signed degrees.
std::string RmcAt(const GpsPosition& p, const char* knots) {
    // Splits off the whole degrees and puts them in front of the minutes: 37.5 becomes 37 * 100 +
    // 30, printed as 3730.0000. The formats pad with zeros to the two and three degree digits NMEA
    // uses. The sign is dropped here because the hemisphere letter carries it.
    const auto ddmm = [](double degrees, const char* format) {
        const double a = std::fabs(degrees), whole = std::floor(a);
        char text[32];
        std::snprintf(text, sizeof text, format, whole * 100 + (a - whole) * 60);
        return std::string(text);
    };
    return Rmc(ddmm(p.latitude, "%09.4f").c_str(), ddmm(p.longitude, "%010.4f").c_str(), knots, 'A',
               p.latitude < 0 ? 'S' : 'N', p.longitude < 0 ? 'W' : 'E');
}

TEST(TelemetryTest, AGlitchIsASecondWithoutAFixForEveryCarrier) {
    const int kSeconds = 40;
    // A fix is dropped as a glitch when it is too far from both neighbours while they agree with
    // each other. Dropping it joins the neighbours directly, so a straight drive keeps its full 39
    // steps of 20 m.
    auto flipped = DriveNorth(kSeconds, 20.0);
    flipped[20].latitude = -flipped[20].latitude;
    auto jump = DriveNorth(kSeconds, 20.0);
    jump[10] = MovedEast(jump[10], 5000.0);
    auto twoBad = DriveNorth(kSeconds, 20.0);
    twoBad[10] = MovedEast(twoBad[10], 5000.0);
    twoBad[11] = MovedEast(twoBad[11], 5000.0);
    // The first and last fix have a neighbour on one side only, so nothing can show which of the
    // two is wrong and both stay.
    auto ends = DriveNorth(kSeconds, 20.0);
    ends.front().latitude = -ends.front().latitude;
    ends.back().latitude = -ends.back().latitude;
    // Parked: one fix off to the side, either side of the limit.
    const std::vector<GpsPosition> parked(kSeconds, GpsPosition{37.5, 127.0});
    // With one second to each neighbour, 105 m is over the limit and 95 m is under it. The limit
    // is a speed rather than a length, which the next case shows.
    auto far = parked, near = parked, gap = parked;
    far[10] = MovedEast(far[10], 105.0);
    near[10] = MovedEast(near[10], 95.0);
    // Two seconds from each neighbour, 150 m is 75 m a second.
    gap[10] = MovedEast(gap[10], 150.0);

    const struct {
        const char* name;
        std::vector<GpsPosition> fixes;
        // The odd fixes get a speed of their own so that the maximum reveals whether they were
        // kept: 99 knots give 183 km/h, 20 knots give 37.
        std::vector<int> bad;  // at 99 knots, the others at 20
        std::vector<int> noFix;
        std::vector<int> glitches;
        double metres;
    } cases[] = {
        {"a hemisphere letter wrong for one second", flipped, {20}, {}, {20}, 39 * 20.0},
        {"a 5 km jump", jump, {10}, {}, {10}, 39 * 20.0},
        {"two bad fixes in a row are kept", twoBad, {10, 11}, {}, {}, 2 * 5000.0 + 38 * 20.0},
        {"a wrong first and last fix are kept", ends, {0, 39}, {}, {}, 2 * 8323000.0 + 37 * 20.0},
        {"130 km/h on a motorway", DriveNorth(kSeconds, 130 / 3.6), {}, {}, {}, 39 * 130 / 3.6},
        {"105 m off while parked", far, {10}, {}, {10}, 0.0},
        {"95 m off while parked", near, {10}, {}, {}, 2 * 95.0},
        {"150 m off between seconds without a fix", gap, {10}, {9, 11}, {}, 2 * 150.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto isIn = [](const std::vector<int>& list, int s) {
            return std::find(list.begin(), list.end(), s) != list.end();
        };
        std::vector<FakeRecord> records;
        TelemetrySeries series;
        for (int s = 0; s < kSeconds; ++s) {
            if (isIn(c.noFix, s)) continue;
            const bool bad = isIn(c.bad, s);
            records.push_back({s * 1000, RmcAt(c.fixes[std::size_t(s)], bad ? "99.0" : "20.0")});
            TimedFix f;
            // Half a second into the slot, so the conversion must round down to the second to line
            // up with our own records.
            f.timeSec = s + 0.5;
            f.valid = true;
            f.position = c.fixes[std::size_t(s)];
            f.speedKmh = (bad ? 99.0 : 20.0) * 1.852;
            series.fixes.push_back(f);
        }
        const Telemetry ours = Load(records, kSeconds);
        const Telemetry other = SeriesToTelemetry(series, kSeconds);
        for (const Telemetry* t : {&ours, &other}) {
            SCOPED_TRACE(t == &ours ? "our records" : "another camera's fixes");
            for (int s = 0; s < kSeconds; ++s) {
                const bool kept = !isIn(c.glitches, s) && !isIn(c.noFix, s);
                // None of these drives comes near the equator, so a latitude of exactly 0 can only
                // mean an empty slot.
                EXPECT_EQ(t->positions[std::size_t(s)].latitude != 0.0, kept) << s;
                EXPECT_EQ(t->speeds[std::size_t(s)] != 0, kept) << s;
            }
            // A case lists more bad fixes than glitches only when the bad ones are expected to
            // survive. The average is left unchecked then, since the 99 knot seconds pull it up.
            const bool badKept = c.bad.size() > c.glitches.size();
            EXPECT_EQ(t->maxSpeed, badKept ? 183 : 37);
            if (!badKept) {
                EXPECT_EQ(t->averageSpeed, 37);
            }
            // The extra metre gives room where the expected distance is 0, and covers positions
            // rounded to a ten-thousandth of a minute, nearly 0.2 m.
            EXPECT_NEAR(t->distanceMeters, c.metres, 0.01 * c.metres + 1.0);
            // The exported track leaves the glitch out too.
            const std::string gpx = FormatTelemetry(*t, TrackFormat::Gpx, "d");
            std::size_t points = 0;
            // Counts the opening tags of the track points. The search resumes one character
            // further on, or it would find the same tag forever.
            for (auto at = gpx.find("<trkpt"); at != std::string::npos;
                 at = gpx.find("<trkpt", at + 1)) {
                ++points;
            }
            EXPECT_EQ(points, kSeconds - c.glitches.size() - c.noFix.size());
        }
    }
}

TEST(TelemetryTest, AverageOfPositiveSpeedsAndMaximum) {
    // 0, 30 and 50 km/h in knots (rounded up so truncation gives the whole number).
    const Telemetry t = Load({{0, Rmc("3730.0000", "12647.0000", "0.0")},
                              {1000, Rmc("3730.0100", "12647.0000", "16.1995")},
                              {2000, Rmc("3730.0200", "12647.0000", "26.9979")},
                              {9000, Rmc("3730.0300", "12647.0000", "99.0")}},  // after the end
                             3);
    EXPECT_EQ(t.speeds[1], 30);
    EXPECT_EQ(t.speeds[2], 50);
    // The standing second is left out: (30 + 50) / 2 is 40, where counting the 0 would give 26.
    // The record at 9 seconds lies beyond the 3 second trip, so its 99 knots reach neither figure.
    EXPECT_EQ(t.averageSpeed, 40);
    EXPECT_EQ(t.maxSpeed, 50);
    EXPECT_EQ(SpeedLabelText(t), "40 / 50 km/h ");
}

TEST(TelemetryTest, TimelineSlots) {
    int d = 7;
    std::vector<std::int32_t> timeline = ComputeTimeline(&d);
    // Slot i is i * 720 / 7 cut to a whole number, for example 2 * 720 / 7 = 205.7 gives 205.
    // Multiplying before dividing matters: adding up a truncated step of 102 would end at 714
    // instead of 720.
    EXPECT_EQ(timeline, (std::vector<std::int32_t>{0, 102, 205, 308, 411, 514, 617, 720}));
    // Without a duration the 720 units are split into 100 steps of 7.2, so slot 99 is 712.8, cut
    // to 712.
    d = 0;
    timeline = ComputeTimeline(&d);
    ASSERT_EQ(timeline.size(), 101u);
    EXPECT_EQ(timeline[1], 7);
    EXPECT_EQ(timeline[99], 712);
    EXPECT_EQ(timeline[100], 720);
    d = -3;
    EXPECT_EQ(ComputeTimeline(&d).size(), 101u);
    // The duration is passed by pointer because a negative one is also set to 0 for the caller.
    EXPECT_EQ(d, 0);
}

TEST(TelemetryTest, RecordingShorterThanOneSecond) {
    FakeReader reader({{100, GRecord(1, 1, 1)}});
    const Telemetry t = LoadTelemetry(reader, 0);  // 800 ms gives durationSec 0
    EXPECT_FALSE(t.hasArrays());
    EXPECT_TRUE(t.positions.empty());
    EXPECT_EQ(t.timelineX.size(), 101u);
    EXPECT_EQ(t.distanceMeters, 0.0);
    EXPECT_EQ(t.maxSpeed, 0);
    EXPECT_EQ(reader.calls, 0);  // nothing is read
}

TEST(TelemetryTest, FailingReaderIsRetriedThenGivenUp) {
    TelemetryLoadStats stats;
    // Status 7 stands for a failed read. Two in a row are counted but do not end the load, so the
    // record of second 1 is still reached.
    FakeReader flaky({{0, GRecord(1, 0, 0)}, {0, "", 7}, {0, "", 7}, {1000, GRecord(2, 0, 0)}});
    const Telemetry t = LoadTelemetry(flaky, 2, &stats);
    EXPECT_EQ(t.gLevels[1], 2);
    EXPECT_EQ(stats.failedReads, 2);
    EXPECT_FALSE(stats.gaveUp);

    // This reader never reports the end of its data and goes on failing. The loader must stop
    // after the allowed run of failures, hence one good call plus that number, and must keep what
    // it had read by then.
    FakeReader broken({{0, GRecord(1, 0, 0)}}, /*endsWith38=*/false);
    const Telemetry partial = LoadTelemetry(broken, 2, &stats);
    EXPECT_TRUE(stats.gaveUp);
    EXPECT_EQ(partial.gLevels[0], 1);
    EXPECT_EQ(broken.calls, 1 + kMaxConsecutiveReadFailures);
}

TEST(TelemetryTest, NegativeRecordTimesAreAfterTheEnd) {
    // In C++ -1 / 1000 is 0, so dividing without checking the sign first would file this record
    // under second 0.
    const Telemetry t = Load({{-1, GRecord(5, 5, 5)}}, 3);
    for (int level : t.gLevels) EXPECT_EQ(level, 0);
}

// Reference distances from GeographicLib's GeodSolve on GRS 80 (a = 6378137,
// f = 1/298.257222101). The one-pass formula leaves out the longitude iteration, so it is
// compared within half a percent; along a meridian there is nothing to iterate, and it is exact.
TEST(GeodesicDistanceTest, AgreesWithAnIndependentGeodesic) {
    struct Case {
        GpsPosition from, to;
        double metres;
        // Half a percent is about 4.4 m on the 884 m case and about 1.6 km on the 325 km case.
        double tolerance;  // metres; 0 for half a percent
    };
    const Case cases[] = {
        {{37.5, 126.9}, {37.501, 126.9}, 110.987046, 0.001},
        {{37.50, 126.90}, {37.50, 126.91}, 884.254441, 0},
        {{37.5016902, 126.789332}, {37.5665, 126.9780}, 18160.711175, 0},
        {{37.5665, 126.9780}, {35.1796, 129.0756}, 324915.297450, 0},
        {{37.4563, 126.7052}, {37.4602, 126.4407}, 23405.540811, 0},
        {{33.4996, 126.5312}, {33.2541, 126.5600}, 27360.262553, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GeodesicDistance(c.from, c.to), c.metres,
                    c.tolerance > 0 ? c.tolerance : c.metres * 0.005)
            << c.from.latitude << "," << c.from.longitude;
    }
    EXPECT_EQ(GeodesicDistance({37.5, 126.9}, {37.5, 126.9}), 0.0);
    // A position of 0, 0 means no fix, so the distance to it is 0 rather than the thousands of
    // kilometres to that point on the globe.
    EXPECT_EQ(GeodesicDistance({37.5, 126.9}, {0.0, 0.0}), 0.0);
    // The ellipsoid is symmetric about the equator and every meridian: the same trip mirrored
    // into each quadrant has the same length.
    for (const auto& c : cases) {
        for (const double ns : {1.0, -1.0}) {
            for (const double ew : {1.0, -1.0}) {
                const GpsPosition from{ns * c.from.latitude, ew * c.from.longitude};
                const GpsPosition to{ns * c.to.latitude, ew * c.to.longitude};
                // Compared with the function's own unmirrored result, not the reference, so the
                // tolerance can be a micrometre and a sign slip in one quadrant cannot hide in the
                // half percent.
                EXPECT_NEAR(GeodesicDistance(from, to), GeodesicDistance(c.from, c.to), 1e-6)
                    << from.latitude << "," << from.longitude;
            }
        }
    }
}

}  // namespace
}  // namespace nv
