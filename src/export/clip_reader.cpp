#include "export/clip_reader.h"

#include <algorithm>
#include <cmath>
#include <mutex>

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
        // Every camera decodes on threads of its own while this thread lays out and encodes.
        codec_->thread_count = 0;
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
    r->current_ = av_frame_alloc();
    r->next_ = av_frame_alloc();
    if (!r->current_ || !r->next_) return nullptr;
    return r;
}

PictureReader::~PictureReader() {
    av_frame_free(&current_);
    av_frame_free(&next_);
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

bool PictureReader::advance() {
    av_frame_unref(next_);
    haveNext_ = false;
    if (!decode(next_)) return false;
    std::int64_t ts = next_->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = next_->pts;
    const double previous = haveCurrent_ ? nextTime_ : 0.0;
    nextTime_ = ts == AV_NOPTS_VALUE ? previous : seconds(ts);
    haveNext_ = true;
    return true;
}

void PictureReader::Start(double at) {
    av_frame_unref(current_);
    haveCurrent_ = false;
    // Stepped back until the first picture decoded is not after the in point.
    double back = 0;
    for (int tries = 0; tries < 8; ++tries) {
        const double from = std::max(0.0, at - back);
        if (from > 0 || tries > 0) seek(from);
        if (!advance()) return;
        if (nextTime_ <= at + kTimeSlack || from <= 0) return;
        back = back > 0 ? back * 2 : 1.0;
    }
}

const AVFrame* PictureReader::PictureAt(double at) {
    while (haveNext_ && nextTime_ <= at + kTimeSlack) {
        std::swap(current_, next_);
        haveCurrent_ = true;
        const double shown = nextTime_;
        if (!advance()) {
            nextTime_ = shown;
            break;
        }
    }
    if (haveCurrent_) return current_;
    // A camera that starts after the in point shows its first picture until then.
    return haveNext_ ? next_ : nullptr;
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
