// Telemetry other cameras write, read from generated recordings, sidecars and real GPMF samples,
// and from damaged boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "recgen.h"
#include "support/small_recording.h"
#include "support/temp_dir.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

namespace nv {
namespace {

constexpr int kSeconds = 6;

recgen::RecordingSpec Plain(int durationMs = kSeconds * 1000) {
    recgen::RecordingSpec spec = test::SmallRecordingSpec(durationMs);
    spec.metadataTrack = false;
    return spec;
}

std::string WritePlain(const test::TempDir& dir, const std::string& name,
                       const recgen::RecordingSpec& spec = Plain()) {
    const std::string path = dir.path() + "/" + name;
    std::string error;
    EXPECT_TRUE(recgen::WriteRecording(spec, path, &error)) << error;
    return path;
}

std::string Fixture(const std::string& name) {
    const char* root = std::getenv("NV_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/tests/telemetry/fixtures/gpmf/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("NV_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/telemetry/fixtures/gpmf/" + name;
}

// A camera clock in local time: nine hours ahead of UTC, near midnight so that it rolls over.
recgen::DateTime LocalClock() {
    recgen::DateTime t;
    t.year = 2025, t.month = 3, t.day = 7, t.hour = 23, t.minute = 59, t.second = 57;
    return t;
}

// Every fix second but the no-fix one lands on its own second at the route's position; the
// no-fix second stays empty.
void ExpectRoute(const Telemetry& t, const std::vector<recgen::ForeignFix>& route, int noFix,
                 double tolerance = 1e-4) {
    ASSERT_TRUE(t.hasArrays());
    for (const auto& f : route) {
        const auto s = static_cast<std::size_t>(f.second);
        if (s >= t.positions.size()) continue;
        SCOPED_TRACE("second " + std::to_string(f.second));
        if (f.second == noFix) {
            EXPECT_EQ(t.positions[s].latitude, 0.0);
            EXPECT_EQ(t.speeds[s], 0);
            continue;
        }
        EXPECT_NEAR(t.positions[s].latitude, f.lat, tolerance);
        EXPECT_NEAR(t.positions[s].longitude, f.lng, tolerance);
        EXPECT_EQ(t.speeds[s], static_cast<int>(f.knots * 1.852));
    }
}

TEST(NmeaSentenceTest, TalkersHemispheresAndFaults) {
    struct Case {
        const char* sentence;
        bool valid;
        double lat, lng, kmh;
        bool dated;  // a valid fix with its date and time
    };
    const Case cases[] = {
        {"$GPRMC,123519.00,A,3730.1234,N,12647.3599,E,022.4,084.4,230394,003.1,W*6A", true,
         37.502057, 126.789332, 41.48, true},
        {"$GNRMC,123519,A,3307.5900,N,11719.6440,W,10.0,0.0,070325,,,A*00", true, 33.1265,
         -117.3274, 18.52, true},  // wrong checksum: judged by its fields
        {"$BDRMC,000001.000,A,3352.1000,S,15112.6000,E,0,0,010125,,,A", true, -33.868333, 151.21, 0,
         true},
        {"$GLGGA,010203.00,5130.0000,N,00007.5000,W,1,08,0.9,45.0,M,,M,,*47", true, 51.5, -0.125,
         -1, false},
        // The checksum is no part of the last field.
        {"$GPGGA,010203.00,5130.0000,N,00007.5000,W,1*47", true, 51.5, -0.125, -1, false},
        {"$GPRMC,123519.00,A,3730.1234,N,12647.3599,E,022.4,084.4,230394*6A", true, 37.502057,
         126.789332, 41.48, true},
        {"$GPRMC,123519.00,V,3730.1234,N,12647.3599,E,0,0,230394,,,N", false, 0, 0, 0, false},
        {"$GPRMC,123519.00,A,0000.0000,N,00000.0000,E,0,0,230394,,,A", false, 0, 0, 0, false},
        {"$GPGGA,010203.00,5130.0000,N,00007.5000,W,0,00,,,M,,M,,", false, 0, 0, -1, false},
        {"$GPRMC,123519.00,A,9530.0000,N,12647.3599,E,0,0,230394,,,A", false, 0, 0, 0, false},
        {"$GPRMC,123519.00,A,3760.0000,N,12647.3599,E,0,0,230394,,,A", false, 0, 0, 0, false},
        {"$GPRMC,123519.00,A,37x0.1234,N,12647.3599,E,0,0,230394,,,A", false, 0, 0, 0, false},
        {"$GPRMC,123519.00,A,3730.1234,Q,12647.3599,E,0,0,230394,,,A", false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const auto fix = ParseNmeaSentence(c.sentence);
        ASSERT_TRUE(fix.has_value());
        EXPECT_EQ(fix->valid, c.valid);
        EXPECT_NEAR(fix->position.latitude, c.lat, 1e-5);
        EXPECT_NEAR(fix->position.longitude, c.lng, 1e-5);
        if (c.kmh >= 0) {
            EXPECT_NEAR(fix->speedKmh, c.kmh, 0.01);
        }
        if (c.valid) {
            EXPECT_EQ(fix->time.valid, c.dated);
        }
    }
    EXPECT_FALSE(ParseNmeaSentence("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48"));
    EXPECT_FALSE(ParseNmeaSentence("$GPRMC"));
}

TEST(ForeignTelemetryTest, GpsBoxesOfEveryLayoutAndIndex) {
    test::TempDir dir;
    const auto route = recgen::ForeignRoute(kSeconds, 37.56, 126.97, 20.0, LocalClock(), {2});
    const auto south = recgen::ForeignRoute(kSeconds, -33.86, -70.65, 30.0, LocalClock(), {2});
    struct Case {
        recgen::GpsBoxLayout layout;
        recgen::GpsIndex index;
        const std::vector<recgen::ForeignFix>* fixes;
    };
    const Case cases[] = {
        {recgen::GpsBoxLayout::At10, recgen::GpsIndex::WithHeader, &route},
        {recgen::GpsBoxLayout::At30WithAccel, recgen::GpsIndex::PairsOnly, &route},
        {recgen::GpsBoxLayout::At40, recgen::GpsIndex::None, &route},
        {recgen::GpsBoxLayout::Doubles, recgen::GpsIndex::WithHeader, &south},
    };
    const std::string plain = WritePlain(dir, "plain.mp4");
    int n = 0;
    for (const Case& c : cases) {
        // Boxes as small as the fix, and the fixed sizes recorders allocate (the rest zero).
        for (const std::size_t boxSize :
             {std::size_t{0}, std::size_t{0x1000}, std::size_t{0x4000}, std::size_t{0x8000}}) {
            SCOPED_TRACE("case " + std::to_string(n) + ", box size " + std::to_string(boxSize));
            const std::string path = dir.path() + "/boxes" + std::to_string(n++) + ".mp4";
            std::filesystem::copy_file(plain, path);
            std::vector<std::string> boxes;
            for (const auto& f : *c.fixes) {
                // A hard knock in second 4.
                const std::int32_t accel[3] = {f.second == 4 ? 3000 : 10, 20, 1000};
                boxes.push_back(recgen::GpsBox(f, c.layout, accel, boxSize));
            }
            std::string error;
            ASSERT_TRUE(recgen::AppendGpsBoxes(path, boxes, c.index, &error)) << error;
            const ForeignTelemetry read = ReadForeignTelemetry(path, kSeconds);
            EXPECT_EQ(read.carrier, "gps-boxes");
            ExpectRoute(read.telemetry, *c.fixes, 2);
            EXPECT_GT(read.telemetry.distanceMeters, 0.0);
            if (c.layout == recgen::GpsBoxLayout::At30WithAccel) {
                EXPECT_EQ(read.telemetry.gLevels[4], 32);
                EXPECT_LT(read.telemetry.gLevels[3], 8);
            }
        }
    }
}

TEST(ForeignTelemetryTest, TaggedFreeBlocksInTheFileAndBesideIt) {
    test::TempDir dir;
    const auto route = recgen::ForeignRoute(kSeconds, 35.17, 129.07, 15.0, LocalClock(), {2});
    std::vector<recgen::AxisSample> axes;
    for (std::uint32_t ms = 0; ms < kSeconds * 1000; ms += 100) {
        // Gravity on z, and a short spike in second 3 whose peak is its only large sample.
        const double spike = ms == 3300 ? 2.0 : 0.0;
        axes.push_back({ms, spike, 0.01, 1.0});
    }
    const std::string gps = recgen::StampedNmea(route, 98765432);
    const std::string threeAxis = recgen::ThreeAxisRecords(axes);

    const std::string inFile = WritePlain(dir, "blocks.mp4");
    std::string error;
    ASSERT_TRUE(recgen::AppendTaggedFreeBox(
        inFile, {{"junk", "skipped"}, {"gps ", gps}, {"3gf ", threeAxis}}, &error))
        << error;
    const std::string beside = WritePlain(dir, "side.mp4");
    ASSERT_TRUE(recgen::WriteBytes(dir.path() + "/side.gps", gps, &error));
    ASSERT_TRUE(recgen::WriteBytes(dir.path() + "/side.3gf", threeAxis, &error));

    for (const auto& [path, carrier] :
         {std::pair{inFile, "free-blocks"}, std::pair{beside, "sidecar-gps"}}) {
        SCOPED_TRACE(carrier);
        const ForeignTelemetry read = ReadForeignTelemetry(path, kSeconds);
        EXPECT_EQ(read.carrier, carrier);
        ExpectRoute(read.telemetry, route, 2);
        // The spike survives the reduction to one sample a second, on the recorder's scale.
        EXPECT_EQ(read.telemetry.gSensorSamples[3].x, 29);
        EXPECT_EQ(read.telemetry.gLevels[3], 29);
        EXPECT_LE(read.telemetry.gLevels[1], 1);
    }
}

TEST(ForeignTelemetryTest, NmeaSidecarWithANameStartingLikeTheVideo) {
    test::TempDir dir;
    auto route = recgen::ForeignRoute(kSeconds, 48.85, 2.35, 25.0, LocalClock(), {2});
    std::string text;
    for (const auto& f : route) {
        text += recgen::ForeignRmc(f, "GN", f.second == 3) + "\r\n";  // one bad checksum
        text += recgen::ForeignGga(f, "GN") + "\r\n";
    }
    text += recgen::ForeignRmc(route.back(), "GN").substr(0, 20);  // cut off at the end
    const std::string path = WritePlain(dir, "20250307_235957.mp4");
    std::string error;
    ASSERT_TRUE(recgen::WriteBytes(dir.path() + "/20250307_235957_F.NMEA", text, &error));
    ASSERT_TRUE(recgen::WriteBytes(dir.path() + "/20250308_000000.nmea", "$GPRMC,x", &error));
    const ForeignTelemetry read = ReadForeignTelemetry(path, kSeconds);
    EXPECT_EQ(read.carrier, "sidecar-nmea");
    ExpectRoute(read.telemetry, route, 2);
}

TEST(ForeignTelemetryTest, NmeaInATextTrack) {
    test::TempDir dir;
    const auto route = recgen::ForeignRoute(kSeconds, 40.71, -74.0, 12.0, LocalClock(), {2});
    recgen::RecordingSpec spec = Plain();
    spec.sideTrack = recgen::RecordingSpec::SideTrack::Text;
    spec.sideHandler = "SubtitleHandler";
    for (const auto& f : route) {
        const std::string text =
            recgen::ForeignRmc(f, "GP", f.second == 1) + "\r\n" + recgen::ForeignGga(f, "GP");
        std::string sample;
        sample.push_back(static_cast<char>(text.size() >> 8));
        sample.push_back(static_cast<char>(text.size() & 0xFF));
        spec.sideSamples.push_back({f.second * 1000 + 100, sample + text});
    }
    const std::string path = WritePlain(dir, "text.mp4", spec);
    const ForeignTelemetry read = ReadForeignTelemetry(path, kSeconds);
    EXPECT_EQ(read.carrier, "nmea-track");
    ExpectRoute(read.telemetry, route, 2);
}

TEST(ForeignTelemetryTest, SpeedFromTheRmcWhicheverSentenceComesFirst) {
    const auto route = recgen::ForeignRoute(3, 48.85, 2.35, 20.0, LocalClock());
    for (const bool ggaFirst : {false, true}) {
        SCOPED_TRACE(ggaFirst ? "GGA first" : "RMC first");
        std::string text;
        for (const auto& f : route) {
            const std::string rmc = recgen::ForeignRmc(f) + "\r\n";
            const std::string gga = recgen::ForeignGga(f) + "\r\n";
            text += ggaFirst ? gga + rmc : rmc + gga;
        }
        TelemetrySeries series;
        ParseNmeaByClock(text, &series);
        const Telemetry t = SeriesToTelemetry(series, 3);
        for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(t.speeds[s], 37) << s;  // 20 knots
    }
}

TEST(ForeignTelemetryTest, GpsBoxWithoutAClockKeepsItsPlace) {
    auto route = recgen::ForeignRoute(3, 37.5, 127.0, 10, LocalClock());
    route[0].clock.month = 0;  // no such clock
    const std::int32_t accel[3] = {0, 0, 0};
    std::string mdat;
    for (const auto& f : route) mdat += recgen::GpsBox(f, recgen::GpsBoxLayout::At10, accel);
    const auto be32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
        return s;
    };
    const std::string file =
        be32(16) + "ftypisom" + be32(0) + be32(std::uint32_t(mdat.size() + 8)) + "mdat" + mdat;
    MemoryByteSource source(file);
    TelemetrySeries series;
    ASSERT_TRUE(ReadGpsBoxes(source, &series));
    ASSERT_EQ(series.fixes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(series.fixes[i].timeSec, double(i)) << i;
}

// What `nuvoviewer-gen --carrier` writes, for users and fuzzing seeds, reads back as the route.
TEST(ForeignTelemetryTest, GeneratedCarriersReadBack) {
    test::TempDir dir;
    for (const char* carrier : recgen::kCarrierNames) {
        SCOPED_TRACE(carrier);
        recgen::RecordingSpec spec = Plain();
        spec.routeLat = -33.86, spec.routeLng = 151.2;
        spec.invalidFixSeconds = {2};
        const std::string path = dir.path() + "/" + carrier + ".mp4";
        std::string error;
        ASSERT_TRUE(recgen::WriteCarrierRecording(spec, carrier, path, &error)) << error;
        const ForeignTelemetry read = ReadForeignTelemetry(path, kSeconds);
        EXPECT_EQ(read.carrier, carrier);
        EXPECT_NEAR(read.telemetry.positions[1].latitude, -33.86, 0.01);
        EXPECT_NEAR(read.telemetry.positions[1].longitude, 151.2, 0.01);
        EXPECT_EQ(read.telemetry.positions[2].latitude, 0.0);  // the no-fix second
        EXPECT_GT(read.telemetry.speeds[1], 30);               // 21.6 knots is 40 km/h
    }
}

TEST(ForeignTelemetryTest, RealGpmfPayloads) {
    // hero6.raw was written without a lock (GPSF 0, GPSP 9999): its positions are the last
    // fix repeated, read but not taken as fixes. A payload's fixes spread over its duration.
    struct Case {
        const char* file;
        double duration;
        std::size_t fixes;
        double lat, lng;
        bool locked;
    };
    for (const Case& c : {Case{"hero5.raw", 1.0, 18, 33.1265, -117.3274, true},
                          Case{"hero5.raw", 2.0, 18, 33.1265, -117.3274, true},
                          Case{"hero6.raw", 1.0, 17, 33.1266, -117.3271, false}}) {
        SCOPED_TRACE(std::string(c.file) + " over " + std::to_string(c.duration) + " s");
        TelemetrySeries series;
        ASSERT_TRUE(ParseGpmfPayload(Fixture(c.file), 10.0, c.duration, &series));
        ASSERT_EQ(series.fixes.size(), c.fixes);
        for (const TimedFix& f : series.fixes) {
            EXPECT_EQ(f.valid, c.locked);
            EXPECT_NEAR(f.position.latitude, c.lat, 0.001);
            EXPECT_NEAR(f.position.longitude, c.lng, 0.001);
            EXPECT_GE(f.timeSec, 10.0);
            EXPECT_LT(f.timeSec, 10.0 + c.duration);
            EXPECT_EQ(f.time.valid, c.locked);
        }
        EXPECT_GE(series.fixes.back().timeSec, 10.0 + 0.75 * c.duration);
        EXPECT_GT(series.accel.size(), 100u);
        // At rest the accelerometer reads about one g.
        const TimedAccel& a = series.accel.front();
        EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 1.0, 0.3);
    }
}

// A GPMF entry: key, type, size of one structure, repeat, data padded to four bytes.
std::string Klv(const char* key, char type, std::uint8_t structSize, const std::string& data) {
    const auto repeat = static_cast<std::uint16_t>(data.size() / structSize);
    std::string out(key, 4);
    out += type;
    out += static_cast<char>(structSize);
    out += static_cast<char>(repeat >> 8);
    out += static_cast<char>(repeat & 0xFF);
    out += data;
    out.append((4 - data.size() % 4) % 4, '\0');
    return out;
}

std::string Be32s(std::initializer_list<std::int32_t> values) {
    std::string out;
    for (const std::int32_t v : values) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(std::uint32_t(v) >> (8 * i)));
    }
    return out;
}

TEST(ForeignTelemetryTest, GpmfFixFlag) {
    // Without a GPSF entry nothing says the receiver lacks a lock: the fix is taken.
    const struct {
        const char* what;
        std::string flag;
        bool valid;
    } cases[] = {
        {"no GPSF", "", true},
        {"GPSF 0", Klv("GPSF", 'L', 4, Be32s({0})), false},
        {"GPSF 2", Klv("GPSF", 'L', 4, Be32s({2})), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stream =
            Klv("SCAL", 'l', 4, Be32s({10000000, 10000000, 1000, 1000, 100})) + c.flag +
            Klv("GPS5", 'l', 20, Be32s({515000000, -1250000, 45000, 10000, 1000}));
        const std::string payload = Klv("DEVC", 0, 1, Klv("STRM", 0, 1, stream));
        TelemetrySeries series;
        ASSERT_TRUE(ParseGpmfPayload(payload, 3.0, 1.0, &series));
        ASSERT_EQ(series.fixes.size(), 1u);
        EXPECT_EQ(series.fixes[0].valid, c.valid);
        if (c.valid) {
            EXPECT_NEAR(series.fixes[0].position.latitude, 51.5, 1e-9);
            EXPECT_NEAR(series.fixes[0].position.longitude, -0.125, 1e-9);
            EXPECT_NEAR(series.fixes[0].speedKmh, 36.0, 1e-9);
        }
    }
}

TEST(ForeignTelemetryTest, GpmfTracksWrappedAndReal) {
    test::TempDir dir;
    recgen::RecordingSpec spec = Plain();
    spec.sideTrack = recgen::RecordingSpec::SideTrack::Data;
    for (int s = 0; s < kSeconds; ++s) {
        spec.sideSamples.push_back({s * 1000, Fixture("hero5.raw")});
    }
    const std::string wrapped = WritePlain(dir, "gpmf.mp4", spec);
    const ForeignTelemetry read = ReadForeignTelemetry(wrapped, kSeconds);
    EXPECT_EQ(read.carrier, "gpmf");
    for (int s = 0; s < kSeconds; ++s) {
        EXPECT_NEAR(read.telemetry.positions[std::size_t(s)].latitude, 33.126, 0.001) << s;
        EXPECT_NEAR(read.telemetry.positions[std::size_t(s)].longitude, -117.327, 0.001) << s;
    }

    // A real recording: sensors only, no fix.
    const ForeignTelemetry karma = ReadForeignTelemetry(FixturePath("karma.mp4"), 12);
    EXPECT_EQ(karma.carrier, "gpmf");
    ASSERT_TRUE(karma.telemetry.hasArrays());
    int seconds = 0;
    for (std::size_t s = 0; s < karma.telemetry.gLevels.size(); ++s) {
        EXPECT_EQ(karma.telemetry.positions[s].latitude, 0.0);
        seconds += karma.telemetry.gSensorSamples[s].second == int(s) ? 1 : 0;
    }
    EXPECT_GE(seconds, 10);

    // Our recorder's own track is a "gpmd" track too, but no GPMF.
    recgen::RecordingSpec own = Plain();
    own.metadataTrack = true;
    EXPECT_EQ(ReadForeignTelemetry(WritePlain(dir, "own.mp4", own), kSeconds).carrier, "");
}

// Damaged and hostile boxes: nothing read, nothing crashes, nothing grows without bound.
TEST(ForeignTelemetryTest, DamagedBoxesAreSkipped) {
    const auto be32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
        return s;
    };
    const auto fix = recgen::ForeignRoute(1, 37.5, 127.0, 10, LocalClock())[0];
    const std::int32_t accel[3] = {0, 0, 0};
    const std::string box = recgen::GpsBox(fix, recgen::GpsBoxLayout::At10, accel);
    const std::string gpsIndex = [&] {
        // The count lies, one entry points past the end, one at the real box.
        std::string payload = be32(0) + be32(1000000) + be32(0xFFFFFF00u) + be32(200) + be32(32) +
                              be32(std::uint32_t(box.size()));
        return be32(std::uint32_t(payload.size() + 8)) + "gps " + payload;
    }();
    const std::string moov = be32(std::uint32_t(gpsIndex.size() + 8)) + "moov" + gpsIndex;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t fixes;
    };
    const std::string ftyp = be32(16) + "ftypisom" + be32(0);
    const Case cases[] = {
        {"index past the end and a lying count",
         ftyp + be32(8 + std::uint32_t(box.size())) + "mdat" + box + moov, 1},
        {"box longer than the file", ftyp + be32(0x7FFFFFFF) + "moov" + gpsIndex, 0},
        {"64-bit size beyond the file",
         ftyp + be32(1) + "mdat" + be32(0xFFFFFFFF) + be32(0xFFFFFFF0) + box, 0},
        {"size 0 runs to the end", ftyp + be32(0) + "mdat" + box, 1},
        {"truncated last box", ftyp + be32(0) + "mdat" + box + box.substr(0, 30), 1},
        {"box shorter than its header", ftyp + be32(4) + "mdat" + box, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryByteSource source(c.bytes);
        TelemetrySeries series;
        ReadGpsBoxes(source, &series);
        EXPECT_LE(series.fixes.size(), 1u);
        if (c.fixes) {
            ASSERT_EQ(series.fixes.size(), c.fixes);
            EXPECT_TRUE(series.fixes[0].valid);
        }
        MemoryByteSource again(c.bytes);
        TelemetrySeries blocks;
        EXPECT_FALSE(ReadTaggedFreeBlocks(again, &blocks));
    }
    // Tagged blocks whose lengths lie keep what came before them.
    const std::string gps = recgen::StampedNmea({fix}, 5);
    TelemetrySeries series;
    EXPECT_TRUE(ParseTaggedBlocks(
        be32(std::uint32_t(gps.size() + 8)) + "gps " + gps + be32(0xFFFFFFF0u) + "3gf " + "xx",
        &series));
    EXPECT_EQ(series.fixes.size(), 2u);  // its RMC and its GGA
}

}  // namespace
}  // namespace nv
