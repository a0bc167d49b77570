// Media benchmarks on a given recording: decoding throughput into two 800 x 450 views, open to
// first picture, seek latency, real-time playback cost, and reading the metadata records.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "bench_registry.h"
#include "media/frame_convert.h"
#include "media/playback_engine.h"
#include "media/stream_parser.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class CountingSink : public nv::IVideoSink {
  public:
    QSize VideoSize() const override { return QSize(800, 450); }
    bool VideoVisible() const override { return true; }
    void PresentFrame(const QImage&) override { ++frames; }
    std::atomic<long> frames{0};
};

bool openOrFail(nv::PlaybackEngine& engine, const std::string& path) {
    if (engine.Open(path) != 1) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    return true;
}

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int decodeCase(const std::vector<std::string>& args) {
    if (args.size() != 1) return 2;
    av_log_set_level(AV_LOG_QUIET);
    CountingSink a, b;
    nv::PlaybackEngine engine;
    engine.SetFreeRun(true);
    engine.AttachWindows(&a, &b);
    const auto start = Clock::now();
    if (!openOrFail(engine, args[0])) return 1;
    engine.Play();
    const int cameras = engine.GetVideoCount();
    while (!(engine.Graph()->Stats(0).finished &&
             (cameras < 2 || engine.Graph()->Stats(1).finished))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double elapsed = msSince(start) / 1000.0;
    const long frames = a.frames + b.frames;
    std::printf("frames=%ld elapsed_s=%.3f fps=%.1f\n", frames, elapsed, frames / elapsed);
    return 0;
}

int openCase(const std::vector<std::string>& args) {
    if (args.size() != 1) return 2;
    av_log_set_level(AV_LOG_QUIET);
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        CountingSink a, b;
        nv::PlaybackEngine engine;
        engine.AttachWindows(&a, &b);
        const auto start = Clock::now();
        if (!openOrFail(engine, args[0])) return 1;
        while (a.frames == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("first_frame_ms=%.1f\n", times[times.size() / 2]);
    return 0;
}

int seekCase(const std::vector<std::string>& args) {
    if (args.size() != 1) return 2;
    av_log_set_level(AV_LOG_QUIET);
    CountingSink a, b;
    nv::PlaybackEngine engine;
    engine.AttachWindows(&a, &b);
    if (!openOrFail(engine, args[0])) return 1;
    const int seconds = static_cast<int>(engine.GetDurationMs() / 1000);
    std::mt19937 random(20261215);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const int second = static_cast<int>(random() % std::max(1, seconds));
        const long before = a.frames;
        const long beforeB = b.frames;
        const auto start = Clock::now();
        engine.SeekToMs(second * 1000);
        while (a.frames == before || (engine.GetVideoCount() > 1 && b.frames == beforeB)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("median_ms=%.1f max_ms=%.1f\n", times[times.size() / 2], times.back());
    return 0;
}

// Real-time playback for a number of seconds: CPU per second of video and resident memory.
int playCase(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return 2;
    av_log_set_level(AV_LOG_QUIET);
    const int seconds = args.size() == 2 ? std::atoi(args[1].c_str()) : 30;
    CountingSink a, b;
    nv::PlaybackEngine engine;
    engine.AttachWindows(&a, &b);
    if (!openOrFail(engine, args[0])) return 1;
    const double cpu0 = cpuSeconds();
    const auto start = Clock::now();
    engine.Play();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = msSince(start) / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("frames=%ld cpu_cores=%.3f max_rss_mb=%.1f\n", a.frames + b.frames, cpu / wall,
                ru.ru_maxrss / 1024.0);
    return 0;
}

int recordsCase(const std::vector<std::string>& args) {
    if (args.size() != 1) return 2;
    av_log_set_level(AV_LOG_QUIET);
    const auto readAll = [&](std::uint64_t* bytes, long* count) {
        nv::StreamParser parser;
        if (!parser.Load(args[0])) return false;
        std::uint8_t buffer[nv::kRecordBufferSize];
        *count = 0;
        for (;;) {
            std::int32_t length = nv::kRecordBufferSize, time = 0;
            if (parser.ReadRecord(buffer, &length, &time) != nv::kRecordReadOk) break;
            ++*count;
        }
        *bytes = parser.BytesRead();
        return true;
    };
    std::uint64_t bytes = 0;
    long count = 0;
    if (!readAll(&bytes, &count)) {  // the first run warms the page cache
        std::fprintf(stderr, "cannot open %s\n", args[0].c_str());
        return 1;
    }
    const auto start = Clock::now();
    readAll(&bytes, &count);
    const double elapsed = msSince(start);
    const auto size = std::filesystem::file_size(args[0]);
    std::printf("elapsed_ms=%.2f bytes_read=%llu records=%ld file_bytes=%llu share=%.3f%%\n",
                elapsed, static_cast<unsigned long long>(bytes), count,
                static_cast<unsigned long long>(size), 100.0 * bytes / size);
    return 0;
}

}  // namespace

// The first video track's first pictures, decoded once.
std::vector<AVFrame*> firstPictures(const std::string& path, int count) {
    std::vector<AVFrame*> frames;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return frames;
    avformat_find_stream_info(fmt, nullptr);
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec =
        stream < 0 ? nullptr : avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (static_cast<int>(frames.size()) < count && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == stream && avcodec_send_packet(ctx, pkt) >= 0) {
                while (static_cast<int>(frames.size()) < count &&
                       avcodec_receive_frame(ctx, frame) >= 0) {
                    frames.push_back(av_frame_clone(frame));
                    av_frame_unref(frame);
                }
            }
            av_packet_unref(pkt);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return frames;
}

// Converting decoded pictures to the views' sizes, as the engine does while playing: the time
// per picture, one picture held by the "view" at a time: the converter's own choice ("own": our
// plane scaler for 8-bit 4:2:0 pictures, else the row step it measures fastest), then swscale at
// each row step it can read the picture at.
int convertCase(const std::vector<std::string>& args) {
    if (args.empty()) return 2;
    av_log_set_level(AV_LOG_QUIET);
    std::vector<AVFrame*> frames = firstPictures(args[0], 30);
    if (frames.empty()) {
        std::fprintf(stderr, "no pictures in %s\n", args[0].c_str());
        return 1;
    }
    const QSize sizes[] = {{800, 450}, {640, 360}, {220, 165}, {1920, 1080}};
    for (const QSize size : sizes) {
        for (const int step : {0, 1, 2, 4}) {
            nv::FrameConverter converter(step);
            QImage shown;
            converter.Convert(frames[0], size, 0, false, SWS_FAST_BILINEAR);
            if (step > 1 && converter.RowStep() != step) continue;  // not possible at this size
            const int rounds = size.width() >= 1920 ? 60 : 300;
            const auto start = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                shown = converter.Convert(frames[size_t(i) % frames.size()], size, 0, false,
                                          SWS_FAST_BILINEAR);
            }
            const std::string how = step == 0 ? "own" : "swscale row_step=" + std::to_string(step);
            std::printf("picture=%dx%d view=%dx%d %s ms_per_picture=%.3f\n", frames[0]->width,
                        frames[0]->height, size.width(), size.height(), how.c_str(),
                        msSince(start) / rounds);
        }
    }
    for (AVFrame*& f : frames) av_frame_free(&f);
    return 0;
}

NV_BENCH_CASE("decode", "FILE", decodeCase);
NV_BENCH_CASE("convert", "FILE", convertCase);
NV_BENCH_CASE("open", "FILE", openCase);
NV_BENCH_CASE("seek", "FILE", seekCase);
NV_BENCH_CASE("play", "FILE [SECONDS]", playCase);
NV_BENCH_CASE("records", "FILE", recordsCase);
