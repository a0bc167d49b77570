// libFuzzer target: the walk of a cut recording's media data, and the index reader that feeds
// it. The first byte chooses: 0, the media data walked for two H.264 cameras, AAC sound,
// records and a text track; 1, the same with PCM sound; 2 and above, the rest read as a whole
// file whose index gives the tracks, then its own media data walked. Seed it with
//   nuvoviewer-gen write a.mp4 --size 32x18 --duration 1 --cut -1
// (the bytes after the first 40, with a leading 0) and whole generated files (leading 2).

#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "media/iso_cut.h"
#include "recovery/iso_index.h"
#include "recovery/mdat_walker.h"
#include "recovery/moov_writer.h"

extern "C" {
#include <fcntl.h>
#include <libavutil/log.h>
#include <sys/stat.h>
#include <unistd.h>
}

namespace {

using namespace nv::recovery;

std::vector<TrackModel> HandMadeModels(bool pcm) {
    std::vector<TrackModel> models(5);
    for (int i = 0; i < 2; ++i) {
        TrackModel& v = models[std::size_t(i)];
        v.kind = TrackKind::Video;
        v.video.log2MaxFrameNum = 4;
        v.video.ppsIds.assign(256, false);
        v.video.ppsIds[0] = true;
        v.video.maxSampleBytes = 1 << 20;
        v.timescale = 15360;
        v.duration = 512;
        v.order = i;
    }
    TrackModel& a = models[2];
    a.kind = pcm ? TrackKind::Pcm : TrackKind::Aac;
    a.aacConfig = std::string("\x11\x88", 2);  // AAC-LC, 48 kHz, mono
    a.pcmBlock = 2;
    a.timescale = 48000;
    a.duration = pcm ? 1 : 1024;
    a.runBytes = {2048, 4096};
    a.maxRunBytes = 16384;
    models[3].kind = TrackKind::Records;
    models[3].timescale = 1000;
    models[4].kind = TrackKind::Text;
    models[4].timescale = 1000;
    models[4].durations = {100, 1000, 0};
    models[4].cycle = 2;
    return models;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] < 2) {
        MdatWalker walker(HandMadeModels(data[0] == 1));
        MemoryWindow window(rest, 40);
        const WalkResult r = walker.Walk(window, 40);
        if (r.end > window.End() || r.tracks.size() != 5) __builtin_trap();
        return 0;
    }
    const nv::fuzz::InputFile input(data + 1, size - 1);
    const int fd = ::open(input.path().c_str(), O_RDONLY);
    if (fd < 0) return 0;
    const nv::IsoTopLevel top = nv::InspectIsoTopLevel(fd, static_cast<std::int64_t>(size - 1));
    IsoIndex index;
    if (top.moov && top.mdat &&
        ReadIsoIndex(fd, static_cast<std::int64_t>(size - 1), top.moovOffset, top.moovSize, &index,
                     nullptr)) {
        MdatWalker walker(BuildTrackModels(index, fd, nullptr));
        MemoryWindow window(rest.substr(0, static_cast<std::size_t>(top.mdatDataEnd)));
        const WalkResult r = walker.Walk(window, static_cast<std::uint64_t>(top.mdatPayload));
        MoovPlan plan;
        plan.reference = &index;
        plan.models = &walker.Tracks();
        plan.walk = &r;
        plan.comment = "fuzz";
        if (BuildMoov(plan).size() < 8) __builtin_trap();
    }
    ::close(fd);
    return 0;
}
