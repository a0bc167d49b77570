// Reading another camera's telemetry from a generated 3-minute recording of each carrier: time
// and the share of the file's bytes read.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "recgen.h"
#include "telemetry/foreign_telemetry.h"

namespace {

constexpr int kSeconds = 180;
const char* const kCarriers[] = {"gps-boxes",  "gps-boxes-scan", "free-blocks",
                                 "nmea-track", "gpmf",           "sidecar-nmea"};

std::string Hero5() {
    std::ifstream in(std::string(NV_SOURCE_DIR) + "/tests/telemetry/fixtures/gpmf/hero5.raw",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Make(int carrier, const std::string& file, std::string* error) {
    namespace rg = nv::recgen;
    rg::RecordingSpec spec;
    spec.durationMs = kSeconds * 1000;
    spec.width = 160;
    spec.height = 90;
    spec.fps = 5;
    spec.metadataTrack = false;
    const auto route = rg::ForeignRoute(kSeconds, 37.5, 127.0, 25.0, rg::DateTime{}, {10, 11});
    if (carrier == 3) {
        spec.sideTrack = rg::RecordingSpec::SideTrack::Text;
        for (const auto& f : route) {
            const std::string text = rg::ForeignRmc(f) + "\r\n" + rg::ForeignGga(f);
            std::string sample{static_cast<char>(text.size() >> 8),
                               static_cast<char>(text.size() & 0xFF)};
            spec.sideSamples.push_back({f.second * 1000, sample + text});
        }
    } else if (carrier == 4) {
        spec.sideTrack = rg::RecordingSpec::SideTrack::Data;
        const std::string payload = Hero5();
        for (int s = 0; s < kSeconds; ++s) spec.sideSamples.push_back({s * 1000, payload});
    }
    if (!rg::WriteRecording(spec, file, error)) return false;
    if (carrier <= 1) {
        std::vector<std::string> boxes;
        const std::int32_t accel[3] = {10, 20, 1000};
        for (const auto& f : route) {
            boxes.push_back(rg::GpsBox(f, rg::GpsBoxLayout::At30WithAccel, accel));
        }
        return rg::AppendGpsBoxes(
            file, boxes, carrier == 0 ? rg::GpsIndex::WithHeader : rg::GpsIndex::None, error);
    }
    if (carrier == 2) {
        std::vector<rg::AxisSample> axes;
        for (std::uint32_t ms = 0; ms < kSeconds * 1000u; ms += 10) axes.push_back({ms, 0, 0, 1});
        return rg::AppendTaggedFreeBox(
            file, {{"gps ", rg::StampedNmea(route, 1000)}, {"3gf ", rg::ThreeAxisRecords(axes)}},
            error);
    }
    if (carrier == 5) {
        std::string text;
        for (const auto& f : route) text += rg::ForeignRmc(f) + "\r\n" + rg::ForeignGga(f) + "\r\n";
        return rg::WriteBytes(std::filesystem::path(file).replace_extension(".nmea").string(), text,
                              error);
    }
    return true;
}

void BM_ForeignTelemetry(benchmark::State& state) {
    const int carrier = static_cast<int>(state.range(0));
    const std::string file = (std::filesystem::temp_directory_path() /
                              (std::string("nv-bench-") + kCarriers[carrier] + ".mp4"))
                                 .string();
    std::string error;
    if (!std::filesystem::exists(file) && !Make(carrier, file, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    nv::ForeignTelemetry t;
    for (auto _ : state) {
        t = nv::ReadForeignTelemetry(file, kSeconds);
        benchmark::DoNotOptimize(t.telemetry.distanceMeters);
    }
    std::error_code ec;
    const auto size = static_cast<double>(std::filesystem::file_size(file, ec));
    state.SetLabel(t.carrier);
    state.counters["bytes_read"] = static_cast<double>(t.bytesRead);
    state.counters["read_share"] = size > 0 ? static_cast<double>(t.bytesRead) / size : 0;
}
BENCHMARK(BM_ForeignTelemetry)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
