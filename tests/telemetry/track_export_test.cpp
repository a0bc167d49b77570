#include "telemetry/track_export.h"

#include <gtest/gtest.h>

#include "telemetry/fake_reader.h"

namespace nv {
namespace {

using test::FakeReader;
using test::GRecord;

Telemetry TwoSeconds() {
    FakeReader reader(
        {{0, GRecord(1, 2, 3)},
         {0, "G$GPRMC,235959.50,A,3730.0000,N,12647.0000,E,10.0,0.0,311299,,,A*00"},
         {1000, "G$GPRMC,000000.00,V,3730.0600,N,12647.0000,E,10.0,0.0,010100,,,A*00"}});
    return LoadTelemetry(reader, 1);
}

TEST(TrackExportTest, TableHasOneLinePerSecondThenTotals) {
    EXPECT_EQ(FormatTelemetry(TwoSeconds(), TrackFormat::Table, "x"),
              "0 1 2 3 6 18 37.500000 126.783333\n"
              "1 0 0 0 0 0\n"  // no fix: no position, rather than 0, 0
              "distance_m=0.000\naverage_kmh=18\nmax_kmh=18\n");
    const std::string csv = FormatTelemetry(TwoSeconds(), TrackFormat::Csv, "x");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "second,gx,gy,gz,glevel,speed_kmh,latitude,longitude");
    EXPECT_NE(csv.find("\n0,1,2,3,6,18,37.500000,126.783333\n1,0,0,0,0,0,,\n"), std::string::npos)
        << csv;
}

TEST(TrackExportTest, GpxAndKmlHoldValidFixesWithTheirTimes) {
    const std::string gpx = FormatTelemetry(TwoSeconds(), TrackFormat::Gpx, "Drive <1> & \"2\"");
    EXPECT_NE(gpx.find("<name>Drive &lt;1&gt; &amp; &quot;2&quot;</name>"), std::string::npos);
    EXPECT_NE(gpx.find("<trkpt lat=\"37.500000\" lon=\"126.783333\"><time>1999-12-31T23:59:59.500Z"
                       "</time></trkpt>"),
              std::string::npos);
    EXPECT_EQ(gpx.find("trkpt", gpx.find("</trkpt>") + 8), std::string::npos);  // V fix left out

    const std::string kml = FormatTelemetry(TwoSeconds(), TrackFormat::Kml, "d");
    EXPECT_NE(kml.find("<when>1999-12-31T23:59:59.500Z</when>"), std::string::npos);
    EXPECT_NE(kml.find("<gx:coord>126.783333 37.500000 0</gx:coord>"), std::string::npos);
}

TEST(TrackExportTest, SouthWestSignsAndTheDateLine) {
    FakeReader reader(
        {{0, "G$GPRMC,120000.00,A,3430.0000,S,05823.0000,W,10.0,0.0,010124,,,A*00"},
         {1000, "G$GPRMC,120001.00,A,1700.0000,S,18000.0000,E,10.0,0.0,010124,,,A*00"}});
    const Telemetry t = LoadTelemetry(reader, 1);
    const std::string gpx = FormatTelemetry(t, TrackFormat::Gpx, "d");
    EXPECT_NE(gpx.find("<trkpt lat=\"-34.500000\" lon=\"-58.383333\">"), std::string::npos);
    // GPX longitudes stop short of 180: the date line is written as -180.
    EXPECT_NE(gpx.find("<trkpt lat=\"-17.000000\" lon=\"-180.000000\">"), std::string::npos);
    const std::string kml = FormatTelemetry(t, TrackFormat::Kml, "d");
    EXPECT_NE(kml.find("<gx:coord>-58.383333 -34.500000 0</gx:coord>"), std::string::npos);
    EXPECT_NE(
        FormatTelemetry(t, TrackFormat::Table, "d").find("0 0 0 0 0 18 -34.500000 -58.383333"),
        std::string::npos);
}

TEST(TrackExportTest, KmlWithoutValidTimesIsAPathLongitudeFirst) {
    FakeReader reader(
        {{0, "G$GPRMC,120000.00,A,3730.0000,N,12647.0000,E,10.0,0.0,011399,,,A*00"},
         {1000, "G$GPRMC,120001.00,A,3730.0600,N,12647.1200,E,10.0,0.0,011399,,,A*00"}});
    const std::string kml = FormatTelemetry(LoadTelemetry(reader, 1), TrackFormat::Kml, "d");
    EXPECT_EQ(kml.find("<when>"), std::string::npos);
    EXPECT_NE(kml.find("          126.783333,37.500000,0\n"
                       "          126.785333,37.501000,0\n"),
              std::string::npos)
        << kml;
}

TEST(TrackExportTest, FormatNames) {
    TrackFormat f;
    EXPECT_TRUE(ParseTrackFormat("gpx", &f));
    EXPECT_EQ(f, TrackFormat::Gpx);
    EXPECT_FALSE(ParseTrackFormat("GPX", &f));
    EXPECT_FALSE(ParseTrackFormat("", &f));
}

}  // namespace
}  // namespace nv
