// nuvoviewer-cli telemetry: a recording's per-second telemetry as a table, CSV, GPX or KML.

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/cli_registry.h"
#include "media/stream_parser.h"
#include "recordings/recording_name.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/track_export.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv::cli {
int TripTelemetry(const std::string& root, const std::string& first, nv::TrackFormat format);
}

namespace {

int TelemetryCommand(const nv::cli::Args& args) {
    if (args.empty()) return nv::cli::usageError("telemetry");
    std::string file;
    std::string tripRoot, tripFirst;
    nv::TrackFormat format = nv::TrackFormat::Table;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--trip" && i + 2 < args.size() && tripRoot.empty()) {
            tripRoot = args[++i];
            tripFirst = args[++i];
        } else if (args[i] == "--format" && i + 1 < args.size()) {
            if (!nv::ParseTrackFormat(args[++i], &format)) return nv::cli::usageError("telemetry");
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            return nv::cli::usageError("telemetry");
        }
    }
    if (!tripRoot.empty()) {
        if (!file.empty()) return nv::cli::usageError("telemetry");
        return nv::cli::TripTelemetry(tripRoot, tripFirst, format);
    }
    if (file.empty()) return nv::cli::usageError("telemetry");

    av_log_set_level(AV_LOG_QUIET);  // the parser's own message says what went wrong
    nv::StreamParser parser;
    parser.SetOption(1);
    std::string error;
    if (!parser.Load(file, &error)) return nv::cli::fail(error);
    const int durationSec = static_cast<int>(parser.DurationMs() / 1000);
    std::string carrier;
    bool found = false;
    const nv::Telemetry telemetry =
        nv::LoadRecordingTelemetry(parser, file, durationSec, &carrier, &found);
    // Named on stderr, so the output itself stays the same for every carrier, and for none.
    if (!carrier.empty()) std::fprintf(stderr, "carrier=%s\n", carrier.c_str());
    if (!found) std::fprintf(stderr, "no telemetry\n");
    const std::string name = nv::EscapeName(std::filesystem::path(file).stem().string());
    const std::string text = nv::FormatTelemetry(telemetry, format, name);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return nv::cli::kExitOk;
}

}  // namespace

NV_CLI_COMMAND("telemetry", "FILE|--trip ROOT FIRST [--format table|csv|gpx|kml]",
               "per-second G-sensor, speed and position of a recording (our records, or any other "
               "camera's carrier, named on stderr), or its track; --trip: the whole trip holding "
               "the recording FIRST, a GPX track segment per recording",
               30, TelemetryCommand);
