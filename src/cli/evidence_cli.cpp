// nuvoviewer-cli evidence FILE --out DIR: an evidence package of a recording and the recordings
// around it; nuvoviewer-cli verify DIR: checks a package against its SHA256SUMS.

#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "base/app_paths.h"
#include "base/cli_registry.h"
#include "base/settings.h"
#include "cli/cli_common.h"
#include "evidence/checksums.h"
#include "evidence/evidence_files.h"
#include "evidence/evidence_package.h"
#include "recordings/recording_name.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The most minutes around a recording: a day either side.
constexpr int kMaxMinutes = 24 * 60;

std::optional<int> Minutes(const std::string& text) {
    int value = -1;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end || value < 0 || value > kMaxMinutes) {
        return std::nullopt;
    }
    return value;
}

// Progress on stderr once the work has taken a second: on a terminal one line rewritten, else a
// line every tenth.
class ProgressLine {
  public:
    explicit ProgressLine(const char* what)
        : what_(what), terminal_(::isatty(2)), start_(std::chrono::steady_clock::now()) {}
    ~ProgressLine() {
        if (shown_ && terminal_) std::fputc('\n', stderr);
    }
    bool operator()(std::int64_t done, std::int64_t total) {
        if (nv::cli::Interrupted()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || total <= 0) return true;
        const int percent = int(std::min<std::int64_t>(100, done * 100 / total));
        if (terminal_ ? now - last_ < std::chrono::milliseconds(200) && percent != 100
                      : percent / 10 == lastTenth_) {
            return true;
        }
        last_ = now;
        lastTenth_ = percent / 10;
        char line[128];
        std::snprintf(line, sizeof line, "%s: %d%%", what_, percent);
        std::fprintf(stderr, terminal_ ? "\r%-60s" : "%s\n", line);
        shown_ = true;
        return true;
    }

  private:
    const char* what_;
    bool terminal_;
    bool shown_ = false;
    int lastTenth_ = -1;
    std::chrono::steady_clock::time_point start_, last_;
};

// Qt's own notes (no runtime folder, what the screenless platform lacks) are not the command's.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "nuvoviewer-cli: %s\n", message.toLocal8Bit().constData());
    }
}

// The report draws text: a QGuiApplication, on no screen at all.
std::unique_ptr<QGuiApplication> HeadlessApplication() {
    qInstallMessageHandler(QuietQt);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "nuvoviewer-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int EvidenceCommand(const nv::cli::Args& args) {
    std::string file, out, root;
    nv::EvidenceRequest request;
    bool minutesGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--out" && hasValue) {
            out = args[++i];
        } else if (a == "--root" && hasValue) {
            root = args[++i];
        } else if ((a == "--before" || a == "--after") && hasValue) {
            const auto minutes = Minutes(args[++i]);
            if (!minutes) return nv::cli::usageError("evidence");
            (a == "--before" ? request.beforeMinutes : request.afterMinutes) = *minutes;
            minutesGiven = true;
        } else if (a == "--trip") {
            request.wholeTrip = true;
        } else if (a == "--case" && hasValue) {
            request.caseText = args[++i];
        } else if (a == "--clip" && hasValue) {
            const std::string range = args[++i];
            const std::size_t comma = range.find(',');
            const auto from = nv::cli::ParseSeconds(range.substr(0, comma));
            const auto to = comma == std::string::npos
                                ? std::nullopt
                                : nv::cli::ParseSeconds(range.substr(comma + 1));
            if (!from || !to || *to <= *from) return nv::cli::usageError("evidence");
            request.clip = nv::ClipRange{*from, *to};
        } else if (file.empty() && !a.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            return nv::cli::usageError("evidence");
        }
    }
    if (file.empty() || out.empty() || (request.wholeTrip && minutesGiven)) {
        return nv::cli::usageError("evidence");
    }
    av_log_set_level(AV_LOG_QUIET);
    const auto app = HeadlessApplication();

    std::string error;
    std::optional<nv::RecordingOnCard> card = nv::FindRecordingOnCard(file, root, &error);
    if (!card) return nv::cli::fail(error);
    const nv::AppPaths paths = nv::AppPaths::FromEnvironment();
    const nv::TripSettings settings = nv::ReadTripSettings(paths.settingsFile);
    request.tripOptions.gapSeconds = settings.gapSeconds;
    request.tripOptions.shockLevel = settings.shockLevel;
    request.tripEdits = nv::TripEditStore(paths.dataFolder + "trip-edits.tsv").Load();
    request.root = card->root;
    request.catalogue = std::move(card->catalogue);
    request.entry = card->entry;
    request.outFolder = out;

    ProgressLine progress("evidence");
    request.progress = [&](std::int64_t done, std::int64_t total) { return progress(done, total); };
    const nv::EvidenceResult result = [&] {
        const nv::cli::InterruptGuard guard;
        return nv::MakeEvidencePackage(request);
    }();
    if (!result.complete) {
        if (result.folder.empty()) return nv::cli::fail(result.message);
        return nv::cli::fail("the package in " + nv::EscapeName(result.folder) +
                             " is incomplete: " + result.message);
    }
    if (!result.message.empty()) {
        std::fprintf(stderr, "nuvoviewer-cli: note: %s\n", nv::EscapeName(result.message).c_str());
    }
    std::printf("package=%s\nfiles=%d\nbytes=%lld\n", nv::EscapeName(result.folder).c_str(),
                result.files, static_cast<long long>(result.bytes));
    return nv::cli::kExitOk;
}

int VerifyCommand(const nv::cli::Args& args) {
    if (args.size() != 1 || args[0].empty()) return nv::cli::usageError("verify");
    ProgressLine progress("verify");
    const nv::VerifyResult result = [&] {
        const nv::cli::InterruptGuard guard;
        return nv::VerifyPackage(
            args[0], [&](std::int64_t done, std::int64_t total) { return progress(done, total); });
    }();
    if (!result.error.empty()) return nv::cli::fail(result.error);
    std::string text;
    for (const std::string& line : result.badLines) text += "bad\t" + nv::EscapeName(line) + "\n";
    for (const std::string& p : result.missing) text += "missing\t" + nv::EscapeName(p) + "\n";
    for (const std::string& p : result.changed) text += "changed\t" + nv::EscapeName(p) + "\n";
    for (const std::string& p : result.unlisted) text += "unlisted\t" + nv::EscapeName(p) + "\n";
    text += "listed=" + std::to_string(result.listed) +
            " matched=" + std::to_string(result.matched) +
            " missing=" + std::to_string(result.missing.size()) +
            " changed=" + std::to_string(result.changed.size()) +
            " unlisted=" + std::to_string(result.unlisted.size()) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return result.ok ? nv::cli::kExitOk : nv::cli::kExitFailure;
}

}  // namespace

NV_CLI_COMMAND_WITH_OPTIONS(
    "evidence", "FILE --out DIR [--before MIN --after MIN | --trip] [...]",
    "an evidence package: the recording FILE and those around it copied untouched from the card, "
    "with package.json, SHA256SUMS and a PDF report",
    60, EvidenceCommand,
    "  FILE                 a recording on a card (of another camera's, any channel file)\n"
    "  --out DIR            the package's folder: new, or empty; never on the card\n"
    "  --before MIN, --after MIN\n"
    "                       minutes of FILE's trip taken before its start and after its end\n"
    "                       (0 to 1440, default 2 and 2)\n"
    "  --trip               FILE's whole trip instead\n"
    "  --case TEXT          the case, as the report and package.json give it\n"
    "  --clip FROM,TO       a clip of seconds FROM to TO of FILE (on into the recordings after\n"
    "                       it) in derived/, made by the clip export with its defaults\n"
    "  --root DIR           the card's folder, when it is not found from FILE\n"
    "Progress goes to stderr. The status is 0 only when the package is complete; a package\n"
    "cut short (full disk, card taken out, Ctrl-C) has no SHA256SUMS and its package.json\n"
    "says why.\n");
NV_CLI_COMMAND("verify", "DIR",
               "checks an evidence package: every file SHA256SUMS lists re-hashed; prints each "
               "missing, changed or unlisted file, and exits 0 only when all match",
               61, VerifyCommand);
