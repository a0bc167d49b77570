#include "export/clip_reader.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "media/container.h"
#include "media/frame_convert.h"

namespace nv {
namespace {

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Slack for times that land on a picture's start, so rounding never picks its neighbour.
constexpr double kTimeSlack = 0.0005;
constexpr int kLargePicture = 1920 * 1088;
// Pictures a camera decodes and scales ahead of the one shown (at their small output size).
constexpr std::size_t kAhead = 4;

}  // namespace

StreamReader::~StreamReader() {
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&fmt_);
}

bool StreamReader::open(const std::string& path, int stream, AVMediaType type, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    fmt_ = OpenContainerFile(path, nullptr);
    if (!fmt_) return fail("cannot read " + path);
    if (stream < 0) stream = av_find_best_stream(fmt_, type, -1, -1, nullptr, 0);
    if (stream < 0 || static_cast<unsigned>(stream) >= fmt_->nb_streams ||
        fmt_->streams[stream]->codecpar->codec_type != type) {
        return fail(std::string("no ") + (type == AVMEDIA_TYPE_VIDEO ? "pictures" : "sound") +
                    " in " + path);
    }
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) fmt_->streams[i]->discard = AVDISCARD_ALL;
    stream_ = fmt_->streams[stream];
    stream_->discard = AVDISCARD_DEFAULT;
    start_ = static_cast<double>(ContainerStart(fmt_)) / 1e7;

    const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!decoder)
        return fail(std::string("no decoder for ") + avcodec_get_name(stream_->codecpar->codec_id));
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0) {
        return fail("out of memory");
    }
    codec_->pkt_timebase = stream_->time_base;
    if (type == AVMEDIA_TYPE_VIDEO) {
        // Each camera already decodes on a thread of its own; pictures larger than 1080p get a
        // second one.
        codec_->thread_count =
            stream_->codecpar->width * stream_->codecpar->height > kLargePicture ? 2 : 1;
        codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    int opened;
    {
        std::lock_guard lock(CodecSetupMutex());
        opened = avcodec_open2(codec_, decoder, nullptr);
    }
    if (opened < 0) return fail("cannot decode " + path + ": " + AvText(opened));
    packet_ = av_packet_alloc();
    return packet_ ? true : fail("out of memory");
}

double StreamReader::seconds(std::int64_t ts) const {
    return static_cast<double>(ts) * av_q2d(stream_->time_base) - start_;
}

std::int64_t StreamReader::timestamp(double seconds) const {
    return static_cast<std::int64_t>(std::floor((seconds + start_) / av_q2d(stream_->time_base)));
}

void StreamReader::seek(double at) {
    const std::int64_t ts = timestamp(std::max(0.0, at));
    avformat_seek_file(fmt_, stream_->index, INT64_MIN, ts, ts, 0);
    avcodec_flush_buffers(codec_);
    draining_ = false;
    ended_ = false;
}

bool StreamReader::decode(AVFrame* frame) {
    while (!ended_) {
        const int got = avcodec_receive_frame(codec_, frame);
        if (got == 0) return true;
        // The end; or, once drained, nothing more will come. Any other error is a damaged
        // picture or sound frame: decoding goes on with the next packet.
        if (got == AVERROR_EOF || draining_) break;
        const int read = av_read_frame(fmt_, packet_);
        if (read < 0) {
            // The end of the file, or a read that failed: what is decoded so far is kept.
            avcodec_send_packet(codec_, nullptr);
            draining_ = true;
            continue;
        }
        // A packet the decoder refuses is skipped.
        if (packet_->stream_index == stream_->index) avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
    }
    ended_ = true;
    return false;
}

// ---- Pictures

std::unique_ptr<PictureReader> PictureReader::Open(const std::string& path, int stream,
                                                   std::string* error) {
    std::unique_ptr<PictureReader> r(new PictureReader);
    if (!r->open(path, stream, AVMEDIA_TYPE_VIDEO, error)) return nullptr;
    return r;
}

PictureReader::~PictureReader() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (Decoded& d : queue_) av_frame_free(&d.frame);
    for (AVFrame*& f : spare_) av_frame_free(&f);
    av_frame_free(&current_);
    sws_freeContext(sws_);
}

PictureSize PictureReader::DisplaySize() const {
    const AVCodecParameters* p = stream_->codecpar;
    AVRational sar = stream_->sample_aspect_ratio.num > 0 ? stream_->sample_aspect_ratio
                                                          : p->sample_aspect_ratio;
    int w = p->width;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        w = static_cast<int>(std::lround(static_cast<double>(p->width) * sar.num / sar.den));
    }
    return {w & ~1, p->height & ~1};
}

AVRational PictureReader::FrameRate() const {
    for (AVRational r : {stream_->avg_frame_rate, stream_->r_frame_rate}) {
        if (r.num > 0 && r.den > 0 && av_q2d(r) >= 1.0 && av_q2d(r) <= 240.0) return r;
    }
    return {0, 1};
}

bool PictureReader::decodeOne(Decoded* out, double previous) {
    AVFrame* frame = av_frame_alloc();
    if (!frame || !decode(frame)) {
        av_frame_free(&frame);
        return false;
    }
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    *out = {frame, ts == AV_NOPTS_VALUE ? previous : seconds(ts)};
    return true;
}

void PictureReader::Start(double at, PictureSize size) {
    if (thread_.joinable()) return;
    size_ = {std::max(2, size.w & ~1), std::max(2, size.h & ~1)};
    thread_ = std::thread([this, at] { decodeLoop(at); });
}

bool PictureReader::scale(Decoded* picture) {
    const AVFrame* in = picture->frame;
    const auto format = static_cast<AVPixelFormat>(in->format);
    {
        // Never set up while the viewer's converters have some processor features masked.
        std::lock_guard lock(CodecSetupMutex());
        sws_ = sws_getCachedContext(sws_, in->width, in->height, format, size_.w, size_.h,
                                    AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    }
    if (!sws_) return false;
    // Full-range pictures whose format does not say so are brought to the limited range (the
    // "yuvj" formats say so, and swscale sees to them by itself).
    const bool full = in->color_range == AVCOL_RANGE_JPEG;
    if (full != swsFullRange_) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        if (d && std::string_view(d->name).substr(0, 4) != "yuvj") {
            const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
            sws_setColorspaceDetails(sws_, table, full ? 1 : 0, table, 0, 0, 1 << 16, 1 << 16);
        }
        swsFullRange_ = full;
    }
    AVFrame* out = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            out = spare_.back();
            spare_.pop_back();
        }
    }
    if (!out || av_frame_make_writable(out) < 0) {
        av_frame_free(&out);
        out = av_frame_alloc();
        if (!out) return false;
        out->format = AV_PIX_FMT_YUV420P;
        out->width = size_.w;
        out->height = size_.h;
        if (av_frame_get_buffer(out, 0) < 0) {
            av_frame_free(&out);
            return false;
        }
    }
    sws_scale(sws_, in->data, in->linesize, 0, in->height, out->data, out->linesize);
    av_frame_free(&picture->frame);  // back to the decoder's pool at once
    picture->frame = out;
    return true;
}

void PictureReader::decodeLoop(double at) {
    pthread_setname_np(pthread_self(), "nv-export-cam");
    Decoded d;
    bool have = false;
    // Stepped back until the first picture decoded is not after the in point.
    double back = 0;
    for (int tries = 0; tries < 8 && !have; ++tries) {
        const double from = std::max(0.0, at - back);
        if (from > 0 || tries > 0) seek(from);
        if (!decodeOne(&d, 0)) break;
        if (d.time <= at + kTimeSlack || from <= 0) {
            have = true;
        } else {
            av_frame_free(&d.frame);
            back = back > 0 ? back * 2 : 1.0;
        }
    }
    // Pictures followed by another one still not after the in point are never shown.
    Decoded next;
    bool haveNext = have && decodeOne(&next, d.time);
    while (haveNext && next.time <= at + kTimeSlack) {
        av_frame_free(&d.frame);
        d = next;
        haveNext = decodeOne(&next, d.time);
    }
    while (have) {
        if (!scale(&d)) {
            av_frame_free(&d.frame);
            break;
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return quit_ || queue_.size() < kAhead; });
        if (quit_) {
            av_frame_free(&d.frame);
            break;
        }
        queue_.push_back(d);
        lock.unlock();
        changed_.notify_all();
        have = haveNext;
        if (have) {
            d = next;
            haveNext = decodeOne(&next, d.time);
        }
    }
    if (haveNext) av_frame_free(&next.frame);
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

bool PictureReader::peek() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || finished_; });
    return !queue_.empty();
}

const AVFrame* PictureReader::PictureAt(double at) {
    while (peek()) {
        Decoded next;
        {
            std::lock_guard lock(mutex_);
            // A camera that starts after the in point shows its first picture until then.
            if (queue_.front().time > at + kTimeSlack && current_) break;
            next = queue_.front();
            queue_.pop_front();
            if (current_) spare_.push_back(current_);
        }
        changed_.notify_all();
        current_ = next.frame;
        if (next.time > at + kTimeSlack) break;
    }
    return current_;
}

// ---- Sound

std::unique_ptr<SoundReader> SoundReader::Open(const std::string& path, int stream,
                                               std::string* error) {
    std::unique_ptr<SoundReader> r(new SoundReader);
    if (!r->open(path, stream, AVMEDIA_TYPE_AUDIO, error)) return nullptr;
    if (r->codec_->sample_rate <= 0 || r->codec_->ch_layout.nb_channels <= 0) {
        if (error) *error = "sound of " + path + " has no rate or channels";
        return nullptr;
    }
    return r;
}

void SoundReader::Start(double at) {
    if (at > 0) seek(at);
    expected_ = -1;
}

bool SoundReader::Next(AVFrame* frame, double* startSec) {
    av_frame_unref(frame);
    if (!decode(frame)) return false;
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    *startSec = ts != AV_NOPTS_VALUE ? seconds(ts) : std::max(0.0, expected_);
    expected_ = *startSec + static_cast<double>(frame->nb_samples) / codec_->sample_rate;
    return true;
}

}  // namespace nv
