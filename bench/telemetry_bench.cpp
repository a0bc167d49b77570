// Telemetry load of one recording: "nuvoviewer-bench telemetry FILE" prints the warm load time and
// the bytes read; the Google Benchmark case loads a generated recording.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench_registry.h"
#include "media/stream_parser.h"
#include "recgen.h"
#include "telemetry/telemetry_model.h"

namespace {

struct LoadResult {
    double ms = 0;
    std::uint64_t bytes = 0;
    std::uint64_t fileBytes = 0;
    int records = 0;
};

bool LoadOnce(const std::string& file, LoadResult* result) {
    const auto start = std::chrono::steady_clock::now();
    nv::StreamParser parser;
    parser.SetOption(1);
    if (!parser.Load(file)) return false;
    nv::TelemetryLoadStats stats;
    const nv::Telemetry t =
        nv::LoadTelemetry(parser, static_cast<int>(parser.DurationMs() / 1000), &stats);
    benchmark::DoNotOptimize(t.distanceMeters);
    result->ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result->bytes = parser.BytesRead();
    result->records = stats.recordsRead;
    std::error_code ec;
    result->fileBytes = std::filesystem::file_size(file, ec);
    return true;
}

int TelemetryCase(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: nuvoviewer-bench telemetry FILE\n");
        return 2;
    }
    LoadResult r;
    if (!LoadOnce(args[0], &r)) {
        std::fprintf(stderr, "nuvoviewer-bench: cannot open %s\n", args[0].c_str());
        return 1;
    }
    // Warm: the best of ten loads once the file is in the page cache.
    double best = r.ms;
    for (int i = 0; i < 10; ++i) {
        LoadOnce(args[0], &r);
        best = std::min(best, r.ms);
    }
    std::printf("elapsed_ms=%.3f bytes_read=%llu file_bytes=%llu read_share=%.4f records=%d\n",
                best, static_cast<unsigned long long>(r.bytes),
                static_cast<unsigned long long>(r.fileBytes),
                r.fileBytes ? static_cast<double>(r.bytes) / static_cast<double>(r.fileBytes) : 0.0,
                r.records);
    return 0;
}

NV_BENCH_CASE("telemetry", "FILE", TelemetryCase);

void BM_TelemetryLoad(benchmark::State& state) {
    const std::string file =
        (std::filesystem::temp_directory_path() / "nv-bench-telemetry.mp4").string();
    if (!std::filesystem::exists(file)) {
        nv::recgen::RecordingSpec spec;
        spec.durationMs = 180000;
        spec.width = 160;
        spec.height = 90;
        spec.fps = 5;
        std::string error;
        if (!nv::recgen::WriteRecording(spec, file, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    LoadResult r;
    for (auto _ : state) LoadOnce(file, &r);
    state.counters["bytes_read"] = static_cast<double>(r.bytes);
    state.counters["records"] = r.records;
}
BENCHMARK(BM_TelemetryLoad)->Unit(benchmark::kMillisecond);

}  // namespace
