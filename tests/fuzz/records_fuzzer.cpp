// libFuzzer target: the metadata record reader on mutated recordings.
// Seed it with small generated files, e.g.
//   nuvoviewer-gen write corpus/a.mp4 --size 32x18 --duration 1 --audio none

#include <cstdint>

#include "fuzz_input.h"
#include "media/stream_parser.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    nv::StreamParser parser;
    parser.SetOption(0);
    const nv::fuzz::InputFile input(data, size);
    if (!parser.Load(input.path())) return 0;
    std::uint8_t buffer[nv::kRecordBufferSize + 1];
    for (int i = 0; i < 100000; ++i) {
        std::int32_t length = nv::kRecordBufferSize, time = 0;
        if (parser.ReadRecord(buffer, &length, &time) != nv::kRecordReadOk) break;
        if (length < 0 || length >= nv::kRecordBufferSize) __builtin_trap();
        buffer[length] = 0;  // what the telemetry reader does
    }
    return 0;
}
