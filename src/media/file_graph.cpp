#include "media/file_graph.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "media/audio_output.h"
#include "media/container.h"
#include "media/frame_convert.h"
#include "media/video_decoder.h"

namespace nv {
namespace {

// Longest path accepted (the platform's own limit).
constexpr std::size_t kMaxPath = 4095;
// How long a build waits for the first picture of each shown camera.
constexpr auto kCueTimeout = std::chrono::seconds(3);
constexpr std::size_t kVideoQueuePackets = 60;
constexpr std::size_t kAudioQueuePackets = 120;
constexpr std::int64_t kLateDrop = 1'500'000;  // 150 ms behind the clock: skip the picture

// Milliseconds in 100-ns units, held at the ends of the range rather than wrapping.
std::int64_t MsTo100ns(std::int64_t ms) {
    constexpr std::int64_t kPerMs = 10'000;
    if (ms > INT64_MAX / kPerMs) return INT64_MAX;
    if (ms < INT64_MIN / kPerMs) return INT64_MIN;
    return ms * kPerMs;
}

std::int64_t to100ns(std::int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AVRational{1, 10'000'000});
}

struct QueuedPacket {
    AVPacket* pkt = nullptr;  // null: end of stream
    int serial = 0;
};

class PacketQueue {
  public:
    explicit PacketQueue(std::size_t limit) : limit_(limit) {}
    ~PacketQueue() { Clear(); }

    void Put(AVPacket* pkt, int serial) {
        std::lock_guard lock(mutex_);
        items_.push_back({pkt, serial});
        cv_.notify_all();
    }
    bool Full() const {
        std::lock_guard lock(mutex_);
        return items_.size() >= limit_;
    }
    bool Empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }
    // Waits up to 50 ms for a packet (a new packet or the graph's end wakes it at once).
    bool Get(QueuedPacket* out) {
        std::unique_lock lock(mutex_);
        if (items_.empty()) cv_.wait_for(lock, std::chrono::milliseconds(50));
        if (items_.empty()) return false;
        *out = items_.front();
        items_.pop_front();
        return true;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        for (auto& item : items_) av_packet_free(&item.pkt);
        items_.clear();
    }
    void Wake() { cv_.notify_all(); }

  private:
    std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<QueuedPacket> items_;
};

CodecPtr openDecoder(const AVStream* st) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return nullptr;
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = 0;
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // Not while a scaler is being made with some processor features masked.
    std::lock_guard lock(CodecSetupMutex());
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

// Seeks a demuxer so that reading starts at or before target (100-ns units from the container's
// start). The indexes of ISO, Matroska and AVI files land on a key frame; a container without
// one (MPEG-TS) lands on any packet, so the seek steps back until the first picture read there
// is a key frame at or before the target: the decoder then has all it needs to reach it.
void SeekDemuxer(AVFormatContext* fmt, std::int64_t start, std::int64_t target, int videoStream,
                 AVPacket* pkt) {
    const auto seek = [&](std::int64_t at) {
        const std::int64_t us = (at + start) / 10;
        avformat_seek_file(fmt, -1, INT64_MIN, us, us, 0);
    };
    if (IsIsoFormat(fmt->iformat) || videoStream < 0 ||
        static_cast<unsigned>(videoStream) >= fmt->nb_streams) {
        seek(target);
        return;
    }
    const AVRational tb = fmt->streams[videoStream]->time_base;
    // A camera shown just now may still be discarded; its packets are what is looked at.
    fmt->streams[videoStream]->discard = AVDISCARD_DEFAULT;
    std::int64_t back = 0;
    std::int64_t at = target;
    for (int tries = 0; tries < 6; ++tries) {
        at = std::max<std::int64_t>(0, target - back);
        seek(at);
        if (at == 0) return;
        bool keyBefore = false;
        for (int n = 0; n < 1000 && av_read_frame(fmt, pkt) >= 0; ++n) {
            const bool picture = pkt->stream_index == videoStream;
            if (picture) {
                const std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                keyBefore = (pkt->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE &&
                            to100ns(ts, tb) - start <= target;
            }
            av_packet_unref(pkt);
            if (picture) break;
        }
        if (keyBefore) break;
        back = back ? back * 2 : 10'000'000;  // 1 s, 2 s, 4 s ...
    }
    seek(at);
}

// A thread with a name, so that top, perf and a debugger tell the engine's threads apart.
template <class Body>
std::thread NamedThread(std::string name, Body body) {
    return std::thread([name = std::move(name), body = std::move(body)]() mutable {
        pthread_setname_np(pthread_self(), name.c_str());
        body();
    });
}

}  // namespace

struct FileGraph::Demux {
    AVFormatContext* fmt = nullptr;
    std::int64_t start = 0;  // the container's first time, 100-ns units: shown as 0
    std::thread thread;
    ~Demux() { avformat_close_input(&fmt); }
};

struct FileGraph::Camera {
    int number = 0;  // index in cameras_
    Demux* source = nullptr;
    IVideoSink* sink = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t frameDuration = 333'333;
    std::unique_ptr<VideoDecoder> decoder;
    PacketQueue queue{kVideoQueuePackets};
    std::thread thread;
    std::atomic<bool> active{false};
    std::atomic<int> offset{0};
    std::atomic<bool> mirror{false};

    // Its thread waits here for a picture's time: a wait of its own, so the two cameras' threads,
    // which wake at the same moments, do not queue for one lock.
    std::mutex waitMutex;
    std::condition_variable waitCv;

    std::mutex frameMutex;  // the picture being shown, its conversion and the view's size
    AVFrame* shown = nullptr;
    FrameConverter displaySws;
    FrameConverter grabSws;
    QSize size;
    int cuedSerial = -1;  // serial whose first picture was shown

    std::atomic<std::uint64_t> decoded{0};
    std::atomic<std::uint64_t> presented{0};
    std::atomic<bool> finished{false};

    ~Camera() { av_frame_free(&shown); }
};

struct FileGraph::Sound {
    int stream = -1;
    AVRational timeBase{1, 1};
    CodecPtr decoder;
    SwrContext* swr = nullptr;
    PacketQueue queue{kAudioQueuePackets};
    std::unique_ptr<AudioOutput> output;
    std::thread thread;
    ~Sound() { swr_free(&swr); }
};

FileGraph::FileGraph(IVideoSink* first, IVideoSink* second, std::uint8_t parserOption,
                     TimeSource timeSource)
    : firstWindow_(first),
      secondWindow_(second),
      parserOption_(parserOption),
      clock_(timeSource ? std::move(timeSource) : TimeSource(SteadyNowNs)) {}

FileGraph::~FileGraph() {
    teardown();
}

bool FileGraph::Build(const std::string& path) {
    return Build(std::vector<std::string>{path});
}

bool FileGraph::Build(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    const std::string& path = paths.front();
    if (path.empty() || path.size() > kMaxPath) return false;
    teardown();
    state_ = kStateInitialised;
    built_ = false;
    quit_ = false;
    path_ = path;
    second_ = 1;
    const bool channelFiles = paths.size() > 1;

    parser_.SetOption(parserOption_);
    if (!parser_.Load(path)) return false;
    videoCount_ = parser_.VideoOutputCount();
    audioBranch_ = parser_.AudioOutputKind();
    // Sound or subtitles alone in another container are no recording.
    if (videoCount_ < 1 && !IsIsoFormat(parser_.Format())) return false;
    // A file with no camera or more than two builds nothing further: it cannot be played.
    if (videoCount_ < 1 || videoCount_ > 2) {
        audioBranch_ = AudioKind::None;
        return true;
    }
    // Camera 1's file of a channel set gives only camera 1.
    if (channelFiles) videoCount_ = 1;

    // Opened again by name, in the container the parser found.
    auto primary = std::make_unique<Demux>();
    primary->fmt = OpenContainerFile(path, parser_.Format());
    if (!primary->fmt) return false;
    AVFormatContext* fmt = primary->fmt;
    primary->start = ContainerStart(fmt);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) fmt->streams[i]->discard = AVDISCARD_ALL;

    auto makeCamera = [this](Demux* source, AVStream* st) {
        auto c = std::make_unique<Camera>();
        c->number = static_cast<int>(cameras_.size());
        c->source = source;
        c->stream = st->index;
        c->timeBase = st->time_base;
        if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) {
            c->frameDuration =
                av_rescale_q(1, av_inv_q(st->avg_frame_rate), AVRational{1, 10'000'000});
        }
        c->decoder = VideoDecoder::Open(st);
        return c;
    };
    for (const ParserOutput& out : parser_.Outputs()) {
        if (static_cast<unsigned>(out.streamIndex) >= fmt->nb_streams) continue;
        AVStream* st = fmt->streams[out.streamIndex];
        if (out.type == ParserOutput::Type::Video &&
            static_cast<int>(cameras_.size()) < videoCount_) {
            // A camera whose decoder cannot be opened stays unconnected; the file plays without it.
            cameras_.push_back(makeCamera(primary.get(), st));
        } else if (out.type == ParserOutput::Type::Audio) {
            auto s = std::make_unique<Sound>();
            s->stream = out.streamIndex;
            s->timeBase = st->time_base;
            s->decoder = openDecoder(st);
            s->output = std::make_unique<AudioOutput>(&clock_);
            if (s->decoder) {
                const int channels = std::clamp(s->decoder->ch_layout.nb_channels, 1, 2);
                if (s->output->Open(s->decoder->sample_rate, channels)) {
                    AVChannelLayout outLayout;
                    av_channel_layout_default(&outLayout, s->output->Channels());
                    if (swr_alloc_set_opts2(&s->swr, &outLayout, AV_SAMPLE_FMT_S16,
                                            s->output->SampleRate(), &s->decoder->ch_layout,
                                            s->decoder->sample_fmt, s->decoder->sample_rate, 0,
                                            nullptr) < 0 ||
                        swr_init(s->swr) < 0) {
                        swr_free(&s->swr);
                    }
                }
            }
            sound_ = std::move(s);
        }
    }
    // A camera that cannot be decoded plays without its picture; when none can, there is
    // nothing to show and the open fails, so the user is told why.
    if (std::none_of(cameras_.begin(), cameras_.end(),
                     [](const auto& c) { return c->decoder != nullptr; }))
        return false;
    demuxes_.push_back(std::move(primary));

    // Each further channel file gives its first picture stream, when it can be decoded; a file
    // that is missing, not a regular file or damaged leaves its channel out.
    if (channelFiles && !cameras_.empty()) {
        for (std::size_t i = 1; i < paths.size(); ++i) {
            const std::string& channel = paths[i];
            if (channel.empty() || channel.size() > kMaxPath) continue;
            auto input = std::make_unique<Demux>();
            input->fmt = OpenContainerFile(channel, nullptr);
            if (!input->fmt) continue;
            input->start = ContainerStart(input->fmt);
            const int index =
                av_find_best_stream(input->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (index < 0) continue;
            for (unsigned k = 0; k < input->fmt->nb_streams; ++k)
                input->fmt->streams[k]->discard = AVDISCARD_ALL;
            auto c = makeCamera(input.get(), input->fmt->streams[index]);
            if (!c->decoder) continue;
            cameras_.push_back(std::move(c));
            demuxes_.push_back(std::move(input));
        }
        if (cameras_.size() > 1) videoCount_ = 2;
    }
    for (auto& c : cameras_) {
        c->sink = c->number == 0 ? firstWindow_ : c->number == second_ ? secondWindow_ : nullptr;
        if (c->sink) {
            c->size = c->sink->VideoSize();
            c->active = c->decoder && c->sink->VideoVisible();
        }
    }

    clock_.Set(0);
    clock_.Stop();
    durationCache_ = 0;
    for (auto& d : demuxes_) {
        d->thread = NamedThread("nv-demux", [this, in = d.get()] { demuxLoop(*in); });
    }
    for (auto& c : cameras_) {
        if (!c->decoder) continue;
        c->thread = NamedThread("nv-video" + std::to_string(c->number + 1),
                                [this, cam = c.get()] { videoLoop(*cam); });
    }
    if (sound_ && sound_->swr) sound_->thread = NamedThread("nv-sound", [this] { soundLoop(); });

    // Cue: wait for the first picture of every shown camera.
    {
        std::unique_lock lock(wakeMutex_);
        cued_.wait_for(lock, kCueTimeout, [this] {
            for (auto& c : cameras_) {
                if (!c->active || c->finished) continue;
                std::lock_guard frameLock(c->frameMutex);
                if (c->cuedSerial != serial_) return false;
            }
            return true;
        });
    }
    state_ = kStateStopped;
    built_ = true;
    durationCache_ = MsTo100ns(parser_.DurationMs());
    return true;
}

void FileGraph::teardown() {
    quit_ = true;
    wakeAll();
    for (auto& c : cameras_) c->queue.Wake();
    if (sound_) {
        sound_->queue.Wake();
        if (sound_->output) sound_->output->Flush();  // ends a wait for room at once
    }
    for (auto& d : demuxes_) {
        if (d->thread.joinable()) d->thread.join();
    }
    for (auto& c : cameras_) {
        if (c->thread.joinable()) c->thread.join();
    }
    if (sound_ && sound_->thread.joinable()) sound_->thread.join();
    state_ = kStateStopped;
    sound_.reset();
    cameras_.clear();
    demuxes_.clear();
}

void FileGraph::wakeAll() {
    wake_.notify_all();
    for (auto& c : cameras_) c->waitCv.notify_all();
}

FileGraph::Camera* FileGraph::slot(int camera) const {
    const int index = camera == 1 ? 0 : camera == 2 ? second_ : -1;
    if (index < 0 || index >= static_cast<int>(cameras_.size())) return nullptr;
    return cameras_[static_cast<std::size_t>(index)].get();
}

bool FileGraph::SelectSecondChannel(int channel) {
    if (channel < 1 || channel >= ChannelCount() || !built_) return false;
    if (channel == second_) return true;
    Camera& from = *cameras_[static_cast<std::size_t>(second_)];
    Camera& to = *cameras_[static_cast<std::size_t>(channel)];
    {
        std::lock_guard lock(from.frameMutex);
        from.sink = nullptr;
    }
    from.active = false;
    to.offset = from.offset.load();
    to.mirror = from.mirror.load();
    {
        std::lock_guard lock(to.frameMutex);
        to.sink = secondWindow_;
        to.size = secondWindow_ ? secondWindow_->VideoSize() : QSize();
    }
    to.active = to.decoder && secondWindow_ && secondWindow_->VideoVisible();
    second_ = channel;
    // The channel starts where the clock is.
    requestSeek(Position());
    return true;
}

bool FileGraph::SoundOpen() const {
    return sound_ && sound_->output && sound_->output->IsOpen();
}

std::int64_t FileGraph::seekTargetFor(int serial) const {
    std::lock_guard lock(seekMutex_);
    return serial == serial_ ? seekTarget_ : INT64_MIN;
}

void FileGraph::requestSeek(std::int64_t position) {
    {
        std::lock_guard lock(seekMutex_);
        seekTarget_ = position;
        clock_.Set(position);
        ++serial_;
    }
    if (sound_ && sound_->output) sound_->output->Flush();
    wakeAll();
}

HResult FileGraph::Play() {
    if (!valid_) return kNoFileGraph;
    if (state_ != kStatePaused && state_ != kStateStopped) return kWrongState;
    if (Position() == durationCache_) requestSeek(0);  // played to its end: start again
    float rate = rate_;
    if (rate != 1.0f) {
        rate = std::clamp(rate, 0.5f, 2.0f);
        rate_ = rate;
    }
    clock_.Start(rate);
    if (sound_ && sound_->output) sound_->output->SetPlaying(rate == 1.0f);
    state_ = kStateRunning;
    wakeAll();
    return kResultOk;
}

HResult FileGraph::Pause() {
    if (!valid_) return kNoFileGraph;
    if (!built_) return kWrongState;
    clock_.Stop();
    if (sound_ && sound_->output) sound_->output->SetPlaying(false);
    state_ = kStatePaused;
    return kResultOk;
}

HResult FileGraph::Stop() {
    if (!valid_) return kNoFileGraph;
    if (state_ != kStateRunning && state_ != kStatePaused) return kWrongState;
    clock_.Stop();
    if (sound_ && sound_->output) sound_->output->SetPlaying(false);
    state_ = kStateStopped;
    return kResultOk;
}

HResult FileGraph::SeekTo(std::int64_t position) {
    if (!built_ || demuxes_.empty()) return kWrongState;
    requestSeek(std::clamp<std::int64_t>(position, 0, durationCache_));
    return kResultOk;
}

std::int64_t FileGraph::Position() const {
    if (!built_) return 0;
    return std::clamp<std::int64_t>(clock_.Position(), 0, durationCache_);
}

std::int64_t FileGraph::DurationMs() {
    // A file without a playable graph still has the length its parser read.
    if (durationCache_ == 0) durationCache_ = MsTo100ns(parser_.DurationMs());
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(durationCache_) / 10'000u);
}

HResult FileGraph::SetBrightness(int camera, int level) {
    Camera* cam = slot(camera);
    if (!cam) return kResultOk;
    Camera& c = *cam;
    c.offset = (level - 50) * 3;
    present(c);
    return kResultOk;
}

int FileGraph::BrightnessOffset(int camera) const {
    const Camera* c = slot(camera);
    return c ? c->offset.load() : 0;
}

HResult FileGraph::SetMirror(int camera, bool on) {
    Camera* cam = slot(camera);
    if (!cam) return kResultOk;
    Camera& c = *cam;
    c.mirror = on;
    present(c);
    return kResultOk;
}

// Shows the current picture again (at the view's new size, with the current settings).
void FileGraph::present(Camera& c) {
    std::lock_guard lock(c.frameMutex);
    if (!c.shown || !c.sink) return;
    QImage image = c.displaySws.Convert(c.shown, c.size, c.offset, c.mirror, SWS_FAST_BILINEAR);
    if (!image.isNull()) c.sink->PresentFrame(image);
}

HResult FileGraph::Reposition() {
    bool catchUp = false;
    for (auto& c : cameras_) {
        if (!c || !c->sink) continue;
        const bool visible = c->decoder && c->sink->VideoVisible();
        {
            std::lock_guard lock(c->frameMutex);
            c->size = c->sink->VideoSize();
        }
        if (visible && !c->active) catchUp = true;
        c->active = visible;
        if (visible) present(*c);
    }
    // A view shown again picks up from the clock: the stream restarts at the current position.
    if (catchUp && built_) requestSeek(Position());
    return kResultOk;
}

int FileGraph::GrabFrame(int camera, QImage* out) {
    Camera* cam = camera == 0 || camera == 1 ? slot(camera + 1) : nullptr;
    if (!cam || !out) return 0;
    Camera& c = *cam;
    std::lock_guard lock(c.frameMutex);
    if (!c.shown) return 0;
    QImage image = c.grabSws.Convert(c.shown, QSize(), c.offset, c.mirror, SWS_POINT);
    if (image.isNull()) return 0;
    *out = image;
    return 1;
}

CameraStats FileGraph::Stats(int camera) const {
    const Camera* cam = camera == 0 || camera == 1 ? slot(camera + 1) : nullptr;
    if (!cam) return {};
    const Camera& c = *cam;
    return {c.decoded, c.presented, c.finished};
}

std::int64_t FileGraph::FrameInterval() const {
    const Camera* c = slot(1);
    return c ? c->frameDuration : 0;
}

QSize FileGraph::PictureSize(int camera) const {
    const Camera* c = slot(camera);
    if (!c || !c->source || !c->source->fmt || c->stream < 0 ||
        c->stream >= int(c->source->fmt->nb_streams)) {
        return {};
    }
    const AVStream* st = c->source->fmt->streams[c->stream];
    const AVCodecParameters* p = st->codecpar;
    if (p->width <= 0 || p->height <= 0) return {};
    AVRational sar =
        av_guess_sample_aspect_ratio(c->source->fmt, const_cast<AVStream*>(st), nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    const std::int64_t width = std::int64_t(p->width) * sar.num / sar.den;
    return QSize(int(std::clamp<std::int64_t>(width, 1, 1 << 16)), p->height);
}

void FileGraph::demuxLoop(Demux& demux) {
    AVFormatContext* fmt = demux.fmt;
    AVPacket* pkt = av_packet_alloc();
    int serial = serial_;
    bool eof = false;
    // The sound and the read-failure report come from camera 1's file.
    const bool primary = &demux == demuxes_.front().get();
    const bool soundWanted = primary && sound_ && sound_->swr;
    std::vector<Camera*> cameras;
    for (auto& c : cameras_) {
        if (c->source == &demux) cameras.push_back(c.get());
    }
    while (!quit_) {
        if (serial != serial_) {
            serial = serial_;
            const std::int64_t target = seekTargetFor(serial);
            if (target != INT64_MIN) {
                int picture = -1;
                for (Camera* c : cameras) {
                    if (picture < 0 && c->active) picture = c->stream;
                }
                SeekDemuxer(fmt, demux.start, target, picture, pkt);
            }
            for (Camera* c : cameras) c->queue.Clear();
            if (soundWanted) sound_->queue.Clear();
            eof = false;
        }
        // Hidden cameras are not even read.
        bool anyActive = soundWanted;
        for (Camera* c : cameras) {
            const bool on = c->active;
            anyActive = anyActive || on;
            fmt->streams[c->stream]->discard = on ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        if (soundWanted) fmt->streams[sound_->stream]->discard = AVDISCARD_DEFAULT;
        bool full = false;
        for (Camera* c : cameras) full = full || (c->active && c->queue.Full());
        if (soundWanted) full = full || sound_->queue.Full();
        if (eof || full || !anyActive) {
            // Seeks, plays, a camera shown and the graph's end wake it; a full queue holds a
            // second even at twice the speed, so looking again every 100 ms keeps it full.
            std::unique_lock lock(wakeMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        const int ret = av_read_frame(fmt, pkt);
        if (ret < 0) {
            // End of file (or an unreadable rest): every decoder drains what it has.
            eof = true;
            if (primary && (ret != AVERROR_EOF || (fmt->pb && fmt->pb->error < 0))) {
                readFailed_ = true;
            }
            for (Camera* c : cameras) {
                if (c->active) c->queue.Put(nullptr, serial);
            }
            if (soundWanted) sound_->queue.Put(nullptr, serial);
            continue;
        }
        PacketQueue* target = nullptr;
        for (Camera* c : cameras) {
            if (c->active && pkt->stream_index == c->stream) target = &c->queue;
        }
        if (soundWanted && pkt->stream_index == sound_->stream) target = &sound_->queue;
        if (target) {
            target->Put(av_packet_clone(pkt), serial);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
}

void FileGraph::videoLoop(Camera& cam) {
    AVFrame* frame = av_frame_alloc();
    int serial = -1;
    std::int64_t target = 0;
    bool cue = true;  // the first picture after a build or seek shows at once
    FrameConverter sws;
    AVFrame* skipped = nullptr;  // the last picture decoded only to reach a seek target
    const auto viewSize = [&cam] {
        std::lock_guard lock(cam.frameMutex);
        return cam.size;
    };
    while (!quit_) {
        QueuedPacket qp;
        if (!cam.queue.Get(&qp)) continue;
        if (qp.serial != serial_) {
            av_packet_free(&qp.pkt);
            continue;
        }
        if (qp.serial != serial) {
            cam.decoder->Flush();
            serial = qp.serial;
            target = std::max<std::int64_t>(0, seekTargetFor(serial));
            cue = true;
            cam.finished = false;
        }
        const bool end = qp.pkt == nullptr;
        cam.decoder->Send(qp.pkt);
        av_packet_free(&qp.pkt);
        while (!quit_ && serial == serial_) {
            if (cam.decoder->Receive(frame) < 0) break;
            ++cam.decoded;
            const std::int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE
                    ? to100ns(frame->best_effort_timestamp, cam.timeBase) - cam.source->start
                    : 0;
            // After a seek, pictures before the target are decoded only to reach it.
            if (pts + cam.frameDuration / 2 < target) {
                av_frame_free(&skipped);
                skipped = av_frame_clone(frame);
                av_frame_unref(frame);
                continue;
            }
            av_frame_free(&skipped);
            if (!cue && !freeRun_ && clock_.Position() - pts > kLateDrop && !cam.queue.Empty()) {
                av_frame_unref(frame);
                continue;
            }
            // Converted before its time comes, so that both cameras' pictures reach the window
            // thread at the same moment and wake it once. A seek while waiting wastes this one
            // conversion.
            const QSize size = viewSize();
            int offset = cam.offset;
            bool mirror = cam.mirror;
            QImage image = sws.Convert(frame, size, offset, mirror, SWS_FAST_BILINEAR);
            while (!cue && !freeRun_ && !quit_ && serial == serial_) {
                const std::int64_t early = pts - clock_.Position();
                if (early <= 0) break;
                const float rate = rate_;
                const auto wait = std::chrono::microseconds(std::clamp<std::int64_t>(
                    static_cast<std::int64_t>(early / 10 / std::max(rate, 0.5f)), 1'000, 50'000));
                std::unique_lock lock(cam.waitMutex);
                cam.waitCv.wait_for(lock, wait);
            }
            if (quit_ || serial != serial_) {
                av_frame_unref(frame);
                break;
            }
            // The view was resized or its settings changed while the picture waited.
            const QSize now = viewSize();
            if (now != size || offset != cam.offset || mirror != cam.mirror) {
                offset = cam.offset;
                mirror = cam.mirror;
                image = sws.Convert(frame, now, offset, mirror, SWS_FAST_BILINEAR);
            }
            {
                std::lock_guard lock(cam.frameMutex);
                av_frame_free(&cam.shown);
                cam.shown = av_frame_clone(frame);
                if (cam.sink && !image.isNull() && cam.active) {
                    cam.sink->PresentFrame(image);
                    ++cam.presented;
                }
                if (cue) cam.cuedSerial = serial;
            }
            av_frame_unref(frame);
            if (cue) {
                cue = false;
                std::lock_guard lock(wakeMutex_);
                cued_.notify_all();
            }
        }
        if (end && serial == serial_) {
            // A seek past the last picture shows the last picture.
            if (cue && skipped) {
                QImage image =
                    sws.Convert(skipped, viewSize(), cam.offset, cam.mirror, SWS_FAST_BILINEAR);
                std::lock_guard lock(cam.frameMutex);
                av_frame_free(&cam.shown);
                cam.shown = skipped;
                skipped = nullptr;
                if (cam.sink && !image.isNull() && cam.active) {
                    cam.sink->PresentFrame(image);
                    ++cam.presented;
                }
                cam.cuedSerial = serial;
                cue = false;
            }
            cam.finished = true;
            std::lock_guard lock(wakeMutex_);
            cued_.notify_all();
        }
    }
    av_frame_free(&skipped);
    av_frame_free(&frame);
}

void FileGraph::soundLoop() {
    Sound& s = *sound_;
    AVFrame* frame = av_frame_alloc();
    int serial = -1;
    const int channels = s.output->Channels();
    const int outRate = s.output->SampleRate();
    while (!quit_) {
        QueuedPacket qp;
        if (!s.queue.Get(&qp)) continue;
        if (qp.serial != serial_) {
            av_packet_free(&qp.pkt);
            continue;
        }
        if (qp.serial != serial) {
            avcodec_flush_buffers(s.decoder.get());
            serial = qp.serial;
        }
        avcodec_send_packet(s.decoder.get(), qp.pkt);
        av_packet_free(&qp.pkt);
        while (!quit_ && serial == serial_) {
            if (avcodec_receive_frame(s.decoder.get(), frame) < 0) break;
            const std::int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE
                    ? to100ns(frame->best_effort_timestamp, s.timeBase) - demuxes_.front()->start
                    : 0;
            const int room = swr_get_out_samples(s.swr, frame->nb_samples);
            std::vector<std::int16_t> samples(static_cast<std::size_t>(std::max(0, room)) *
                                              channels);
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
            const int got = swr_convert(s.swr, out, room,
                                        const_cast<const std::uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            av_frame_unref(frame);
            if (got <= 0) continue;
            samples.resize(static_cast<std::size_t>(got) * channels);
            (void)outRate;
            s.output->Push(pts, std::move(samples),
                           [&] { return quit_.load() || serial != serial_; });
        }
    }
    av_frame_free(&frame);
}

}  // namespace nv
