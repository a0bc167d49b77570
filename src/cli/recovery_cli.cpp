// nuvoviewer-cli recover: a recording cut short by a power loss, rebuilt into a playable copy
// outside the card.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/cli_registry.h"
#include "base/regular_file.h"
#include "recordings/recording_name.h"
#include "recovery/recovery.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

int runRecover(const nv::cli::Args& args) {
    nv::RecoveryRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--reference" || a == "--out") && i + 1 < args.size()) {
            (a == "--out" ? request.outFile : request.referenceFile) = args[++i];
        } else if (!a.starts_with("--") && request.cutFile.empty()) {
            request.cutFile = a;
        } else {
            return nv::cli::usageError("recover");
        }
    }
    if (request.cutFile.empty()) return nv::cli::usageError("recover");
    av_log_set_level(AV_LOG_QUIET);
    std::string error;
    const int fd = nv::OpenRegularFile(request.cutFile, &error);
    if (fd < 0) return nv::cli::fail(nv::EscapeName(error));
    ::close(fd);
    if (nv::DetectCut(request.cutFile) == nv::CutKind::NotCut) {
        return nv::cli::fail(nv::EscapeName(request.cutFile) + " is not a recording cut short");
    }
    // A progress line once the work has run for a second.
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    int lastPercent = -1;
    request.progress = [&](std::int64_t done, std::int64_t total) {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent != lastPercent &&
            std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
            std::fprintf(stderr, "\rrecovering: %3d%%", percent);
            std::fflush(stderr);
            shown = true;
            lastPercent = percent;
        }
        return true;
    };
    const nv::RecoveryResult r = nv::RecoverRecording(request);
    if (shown) std::fprintf(stderr, "\n");
    if (!r.ok) return nv::cli::fail(r.message);
    std::string pictures;
    for (std::size_t i = 0; i < r.picturesPerCamera.size(); ++i) {
        if (i) pictures += ',';
        pictures += std::to_string(r.picturesPerCamera[i]);
    }
    const long long tenths = static_cast<long long>(r.seconds * 10 + 0.5);
    if (r.stopReason == "unrecognised data") {
        std::fprintf(stderr,
                     "nuvoviewer-cli: the media data could not be followed after byte %lld\n",
                     static_cast<long long>(r.stoppedAt));
    }
    if (request.referenceFile.empty()) {
        std::fprintf(stderr, "reference: %s\n", nv::EscapeName(r.referenceFile).c_str());
    }
    std::printf("seconds=%lld.%lld pictures=%s records=%d file=%s\n", tenths / 10, tenths % 10,
                pictures.c_str(), r.records, nv::EscapeName(r.outFile).c_str());
    return nv::cli::kExitOk;
}

}  // namespace

NV_CLI_COMMAND("recover", "FILE [--reference FILE] [--out FILE]",
               "rebuild a recording cut short by a power loss into a playable copy", 23,
               runRecover);
