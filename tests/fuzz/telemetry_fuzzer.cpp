// libFuzzer targets: the box walker and each telemetry reader on mutated bytes. One source, one
// binary per reader (NV_FUZZ_READER picks it). Seed with generated carriers, e.g. a recording
// with GPS boxes, a tagged "free" box, the GPMF samples under tests/telemetry/fixtures/gpmf.

#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nv::TelemetrySeries series;
#if NV_FUZZ_READER == 0  // box walker, two levels deep
    nv::MemoryByteSource source(bytes);
    int boxes = 0;
    nv::WalkBoxes(source, 0, source.Size(), [&](const nv::Box& b) {
        nv::WalkBoxes(source, b.payloadOffset(), b.offset + b.size, [&](const nv::Box&) {
            ++boxes;
            return true;
        });
        return ++boxes < 100000;
    });
#elif NV_FUZZ_READER == 1
    nv::MemoryByteSource source(bytes);
    nv::ReadGpsBoxes(source, &series);
#elif NV_FUZZ_READER == 2
    nv::MemoryByteSource source(bytes);
    nv::ReadTaggedFreeBlocks(source, &series);
    nv::ParseThreeAxisRecords(bytes, &series);
#elif NV_FUZZ_READER == 3
    nv::ParseNmeaTextSample(bytes, 0, 1, &series);
    nv::ParseStampedNmea(bytes, &series);
    nv::ParseNmeaByClock(bytes, &series);
#elif NV_FUZZ_READER == 4
    nv::ParseGpmfPayload(bytes, 0, 1, &series);
#elif NV_FUZZ_READER == 5  // a whole file through every carrier, FFmpeg's demuxer included
    av_log_set_level(AV_LOG_QUIET);
    const nv::fuzz::InputFile input(data, size);
    const nv::ForeignTelemetry t = nv::ReadForeignTelemetry(input.path(), 30);
    if (t.telemetry.positions.size() > 31) __builtin_trap();
#endif
    if (series.fixes.size() > nv::kMaxSeriesFixes || series.accel.size() > nv::kMaxSeriesAccel)
        __builtin_trap();
    (void)nv::SeriesToTelemetry(series, 30);
    return 0;
}
