// nuvoviewer-cli export: a clip of a recording, or of a trip across consecutive recordings, with
// the cameras laid out and the telemetry drawn in.

#include <unistd.h>

#include <QGuiApplication>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/cli_registry.h"
#include "cli/cli_common.h"
#include "evidence/evidence_package.h"
#include "export/clip_export.h"
#include "export/clip_metadata.h"
#include "export/trip_span.h"
#include "recordings/catalogue.h"
#include "recordings/foreign_names.h"
#include "trips/trip_index.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv::cli {
// Trips as the user has them: the settings' grouping and the user's splits and merges.
std::optional<CardTrips> ReadUserCardTrips(const std::string& root);
}  // namespace nv::cli

namespace {

// The recording FILE belongs to. Another camera's channel file brings its sibling channels,
// found by a read-only scan of its folder and up to three folders above it.
bool ResolveFile(const std::string& file, nv::ClipSource* source, std::string* cardRoot,
                 std::string* error) {
    std::string root;
    const std::optional<nv::RecordingEntry> entry = nv::SingleFileEntry(file, &root);
    if (!entry) {
        *error = file + ": no such file";
        return false;
    }
    source->channelFiles = {file};
    source->recId = entry->recId;
    *cardRoot = root;
    const std::string name = std::filesystem::path(file).filename().string();
    if (!nv::ParseForeignName(name, std::string_view())) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::canonical(root, ec);
    for (int up = 0; !ec && up <= 3 && dir.has_relative_path(); ++up) {
        const std::string scanRoot = nv::RecordingsRoot(dir.string());
        nv::ScanOptions options;
        options.readOnly = true;
        const nv::CatalogueScan scan = nv::ScanCatalogue(scanRoot, options);
        for (const nv::RecordingEntry& e : scan.entries) {
            const std::vector<std::string> paths = nv::ChannelPaths(scanRoot, e);
            if (paths.size() < 2) continue;
            for (const std::string& p : paths) {
                if (fs::equivalent(p, file, ec)) {
                    source->channelFiles = paths;
                    source->recId = e.recId;
                    *cardRoot = scanRoot;
                    return true;
                }
            }
        }
        dir = dir.parent_path();
    }
    return true;
}

class ProgressLine {
  public:
    ProgressLine() : terminal_(::isatty(2)) {}
    bool operator()(const nv::ExportProgress& p) {
        const int percent = static_cast<int>(p.fraction() * 100);
        if (terminal_ || percent / 10 != lastTenth_) {
            lastTenth_ = percent / 10;
            std::string line = "export: " + std::to_string(percent) + "% " +
                               nv::FixedText(p.doneSec, 1) + " of " + nv::FixedText(p.totalSec, 1) +
                               " s";
            if (p.remainingSec >= 0) {
                line += ", about " + std::to_string(static_cast<long>(p.remainingSec + 0.5)) +
                        " s left";
            }
            std::fprintf(stderr, terminal_ ? "\r%-60s" : "%s\n", line.c_str());
            shown_ = true;
        }
        return !nv::cli::Interrupted();
    }
    void End() {
        if (terminal_ && shown_) std::fputc('\n', stderr);
    }

  private:
    bool terminal_;
    bool shown_ = false;
    int lastTenth_ = -1;
};

int ExportCommand(const nv::cli::Args& args) {
    nv::ExportRequest request;
    std::string file, tripRoot, tripFirst;
    std::optional<double> from, to;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--trip" && i + 2 < args.size()) {
            tripRoot = args[++i];
            tripFirst = args[++i];
        } else if (a == "--from" && more) {
            if (!(from = nv::cli::ParseSeconds(args[++i]))) return nv::cli::usageError("export");
        } else if (a == "--to" && more) {
            if (!(to = nv::cli::ParseSeconds(args[++i]))) return nv::cli::usageError("export");
        } else if (a == "--out" && more) {
            request.outputPath = args[++i];
        } else if (a == "--layout" && more) {
            const auto layout = nv::ParseLayout(args[++i]);
            if (!layout) return nv::cli::usageError("export");
            request.layout = *layout;
        } else if (a == "--size" && more) {
            const auto size = nv::ParseSize(args[++i]);
            if (!size) return nv::cli::usageError("export");
            request.size = *size;
        } else if (a == "--overlay" && more) {
            const auto overlays = nv::ParseOverlays(args[++i]);
            if (!overlays) return nv::cli::usageError("export");
            request.overlays = *overlays;
        } else if (a == "--no-sound") {
            request.sound = false;
        } else if (a == "--tiles" && more) {
            request.tileFolder = args[++i];
        } else if (a == "--clock-offset" && more) {
            const std::string& v = args[++i];
            long long offset = 0;
            const auto parsed = std::from_chars(v.data(), v.data() + v.size(), offset);
            if (parsed.ec != std::errc() || parsed.ptr != v.data() + v.size()) {
                return nv::cli::usageError("export");
            }
            request.clockOffsetSec = offset;
        } else if (a == "--preset" && more) {
            request.preset = args[++i];
        } else if (a == "--crf" && more) {
            const auto crf = nv::cli::ParseSeconds(args[++i]);
            if (!crf || *crf != static_cast<int>(*crf)) return nv::cli::usageError("export");
            request.crf = static_cast<int>(*crf);
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            return nv::cli::usageError("export");
        }
    }
    if (file.empty() == tripRoot.empty() || !from || !to || request.outputPath.empty()) {
        return nv::cli::usageError("export");
    }
    if (*to <= *from) return nv::cli::fail("--to must come after --from");

    av_log_set_level(AV_LOG_QUIET);  // our own messages say what went wrong
    std::string error;
    if (!file.empty()) {
        nv::ClipSource source;
        if (!ResolveFile(file, &source, &request.cardRoot, &error)) return nv::cli::fail(error);
        source.from = *from;
        source.to = *to;
        request.segments.push_back(source);
    } else {
        const std::string root = nv::RecordingsRoot(tripRoot);
        av_log_set_level(AV_LOG_QUIET);
        const std::optional<nv::CardTrips> card = nv::cli::ReadUserCardTrips(root);
        if (!card) return nv::cli::fail("cannot list " + tripRoot);
        const int trip = nv::FindTripOf(*card, tripFirst);
        if (trip < 0) return nv::cli::fail("no trip holds the recording " + tripFirst);
        request.segments =
            nv::CutTimeline(nv::TripTimeline(root, card->catalogue, card->index, trip), *from, *to);
        if (request.segments.empty()) {
            return nv::cli::fail("the trip has no pictures between those seconds");
        }
        request.cardRoot = root;
    }

    // Text is drawn with the system's fonts, which need a GUI application (no display).
    static int argc = 1;
    static char name[] = "nuvoviewer-cli";
    static char* argv[] = {name, nullptr};
    std::optional<QGuiApplication> app;
    if (request.overlays.any()) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app.emplace(argc, argv);
    }

    ProgressLine progress;
    request.progress = [&progress](const nv::ExportProgress& p) { return progress(p); };
    const nv::ExportResult result = [&] {
        const nv::cli::InterruptGuard guard;
        return nv::RunExport(request);
    }();
    progress.End();
    if (!result.ok) return nv::cli::fail(result.error);
    std::printf("file=%s\nduration_ms=%lld\nframes=%d\nsize=%dx%d\nsound=%s\n",
                request.outputPath.c_str(), static_cast<long long>(result.durationSec * 1000 + 0.5),
                result.frames, result.width, result.height, result.hasSound ? "yes" : "no");
    return nv::cli::kExitOk;
}

}  // namespace

NV_CLI_COMMAND_WITH_OPTIONS(
    "export", "FILE --from S --to S --out OUT [...]",
    "a clip of a recording or of a trip as MP4 (H.264, AAC), cameras laid out, telemetry drawn in",
    25, ExportCommand,
    "  FILE                 a recording, or one channel file of another camera's recording\n"
    "  --trip ROOT FIRST    instead of FILE: the trip of recording FIRST (its base or file name)\n"
    "                       under ROOT, as the viewer lists and plays it\n"
    "  --from S, --to S     the in and out points, seconds of the recording or of the trip (the\n"
    "                       gaps between its files left out)\n"
    "  --out OUT            the clip; written under a temporary name and renamed when complete,\n"
    "                       never inside the recordings' folder\n"
    "  --layout L           front, rear, side (default), pip (camera 2 inset at the top right)\n"
    "                       or grid (up to four channels)\n"
    "  --size S             source, 1080 (default) or 720\n"
    "  --overlay LIST       time,speed,position,g,map (default all) or none\n"
    "  --no-sound           leave the sound out\n"
    "  --tiles DIR          map tiles DIR/z/x/y.png under the route map (none: a plain map)\n"
    "  --clock-offset S     seconds added to the camera's clock\n"
    "  --preset P, --crf N  x264 preset (default veryfast) and quality (default 20)\n"
    "Progress goes to stderr; the status is 0 only when the clip is complete. Ctrl-C stops\n"
    "the export and leaves no file.\n");
