// libFuzzer target: opening, playing and seeking mutated recordings in the engine.
// Seed it with small generated files, e.g.
//   nuvoviewer-gen write corpus/a.mp4 --size 32x18 --duration 1

#include <atomic>
#include <cstdint>

#include "fuzz_input.h"
#include "media/playback_engine.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

class Sink : public nv::IVideoSink {
  public:
    QSize VideoSize() const override { return QSize(32, 18); }
    bool VideoVisible() const override { return true; }
    void PresentFrame(const QImage&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    static std::atomic<std::int64_t> now{0};
    Sink first, second;
    nv::PlaybackEngine engine;
    engine.SetParserOption(0);
    engine.SetTimeSource([] { return now.load(); });
    engine.AttachWindows(&first, &second);
    const nv::fuzz::InputFile input(data, size);
    if (engine.Open(input.path()) != 1) return 0;
    engine.Play();
    now += 500'000'000;
    engine.SeekToMs(200);
    QImage image;
    engine.GrabFrame(0, &image);
    engine.GrabFrame(1, &image);
    engine.SetBrightness(1, 80);
    engine.SetMirror(2, 1);
    engine.Close();
    return 0;
}
