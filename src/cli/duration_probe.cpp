// Gives the bookmark command the length of a recording, read by the stream parser.

#include "cli/annotations_cli.h"
#include "media/stream_parser.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

const bool kProbeSet = [] {
    nv::SetRecordingDurationProbe([](const std::string& file) -> std::optional<std::int64_t> {
        av_log_set_level(AV_LOG_QUIET);
        nv::StreamParser parser;
        parser.SetOption(1);
        if (!parser.Load(file) || parser.DurationMs() <= 0) return std::nullopt;
        return parser.DurationMs();
    });
    return true;
}();

}  // namespace
