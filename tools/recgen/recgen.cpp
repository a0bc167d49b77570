// The muxing side of the generator: encoders, interleaving in time order and the metadata track.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "recgen.h"
#include "recgen_internal.h"

namespace nv::recgen {
namespace {

// Turns a RecordingSpec into a finished media file, and copies such a file into another container
// without re-encoding. WriteRecording checks its input, adds the streams, then loops: it picks the
// source whose next item is earliest, paints or synthesises that item, sends it to its encoder and
// lets drain hand the packets to the muxer. Records and side samples go to the muxer directly.
// Streams must exist before the header is written, and the encoders are flushed before the
// trailer. The owning types at the top release everything on early returns.
std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// The FFmpeg free functions take the address of the pointer and null it. In these three deleters
// that is only the local copy, which is enough because unique_ptr drops its own pointer anyway.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Owns the muxer context and, once opened is set, the file behind it. The file is closed first
// because fmt->pb is out of reach after the context is freed. Freeing the context also frees its
// streams.
struct Output {
    AVFormatContext* fmt = nullptr;
    bool opened = false;
    ~Output() {
        if (fmt) {
            if (opened) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
};

// State of one encoded track. The stream is borrowed from the muxer context, while ctx and frame
// are owned; the one frame is refilled for each send. A null ctx marks a track that was not
// opened, which is how WriteRecording knows there is no sound.
struct Encoder {
    CodecPtr ctx;
    AVStream* stream = nullptr;
    FramePtr frame;
    std::int64_t next = 0;  // next frame index (video) or sample index (audio)
    std::uint32_t colour = 0;
};

// Converts to limited-range YUV. Black gives 16, 128, 128 and white gives 235, 128, 128, as the
// luma weights add up to 0.859 and 16 + 0.859 * 255 rounds to 235. Chroma stays within 16 to 240,
// so the casts to a byte cannot wrap.
void rgbToYuv(std::uint32_t rgb, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    *y = static_cast<std::uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
    *u = static_cast<std::uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    *v = static_cast<std::uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

// Moves every packet the encoder has ready to the muxer. EAGAIN means it wants another frame and
// EOF that a flush is complete; both are the normal end. Called after each send, it also keeps the
// encoder's output from filling up, which would make the next send fail.
bool drain(AVFormatContext* fmt, Encoder& enc, AVPacket* pkt, std::string* error) {
    for (;;) {
        int ret = avcodec_receive_packet(enc.ctx.get(), pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            if (error) *error = "encoding failed: " + avError(ret);
            return false;
        }
        // The encoder counts in its own time base, while the muxer may have replaced the stream's
        // when the header was written, so the stream's value is read here for each packet.
        av_packet_rescale_ts(pkt, enc.ctx->time_base, enc.stream->time_base);
        pkt->stream_index = enc.stream->index;
        ret = av_interleaved_write_frame(fmt, pkt);
        if (ret < 0) {
            if (error) *error = "writing failed: " + avError(ret);
            return false;
        }
    }
}

// Opens one camera's encoder and adds its stream and reusable frame. HEVC has no substitute and
// fails without libx265; otherwise the choice falls from libx264 to another H.264 encoder and then
// to MPEG-4.
bool openVideo(AVFormatContext* fmt, const RecordingSpec& spec, std::uint32_t colour, Encoder* enc,
               std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.hevc ? "libx265" : "libx264");
    if (!codec && spec.hevc) {
        if (error) *error = "no HEVC encoder available";
        return false;
    }
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        if (error) *error = "no video encoder available";
        return false;
    }
    enc->ctx.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = enc->ctx.get();
    c->width = spec.width;
    c->height = spec.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame period, so a frame's index serves directly as its pts. At 30000 / 1001
    // a tick lasts 1001/30000 s.
    c->time_base = AVRational{spec.fpsDenominator, spec.fps};
    c->framerate = AVRational{spec.fps, spec.fpsDenominator};
    // The default interval is the whole number of frames in a second, rounded down: 30000 / 1001
    // gives 29. The division cannot give less than 1 for settings WriteRecording accepts.
    c->gop_size = spec.gopFrames > 0 ? spec.gopFrames : std::max(1, spec.fps / spec.fpsDenominator);
    c->keyint_min = c->gop_size;
    // Without B-frames the packets leave the encoder in presentation order.
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // A fixed thread count: the encoder's output depends on it, and must not depend on the machine.
    c->thread_count = spec.width * spec.height > 1280 * 720 ? 4 : 2;
    // Formats with this flag keep the codec headers once in the stream parameters instead of in
    // the pictures. The encoder builds them when it opens, so the flag must be set before
    // avcodec_open2.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (std::strcmp(codec->name, "libx264") == 0) {
        av_dict_set(&opts, "preset", "ultrafast", 0);
        av_dict_set(&opts, "x264-params", "scenecut=0:bframes=0:log=-1", 0);  // no encoder chatter
    } else if (std::strcmp(codec->name, "libx265") == 0) {
        av_dict_set(&opts, "preset", "ultrafast", 0);
        // One thread and no pools: the same bytes on every machine.
        const std::string params =
            "log-level=none:bframes=0:scenecut=0:frame-threads=1:pools=none:"
            "keyint=" +
            std::to_string(c->gop_size) + ":min-keyint=" + std::to_string(c->gop_size);
        av_dict_set(&opts, "x265-params", params.c_str(), 0);
    }
    // avcodec_open2 leaves the options it did not recognise in opts, so the dictionary is freed
    // whether or not opening succeeded.
    int ret = avcodec_open2(c, codec, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        if (error) *error = "cannot open the video encoder: " + avError(ret);
        return false;
    }
    enc->stream = avformat_new_stream(fmt, nullptr);
    if (!enc->stream) return false;
    enc->stream->time_base = c->time_base;
    enc->stream->avg_frame_rate = c->framerate;
    // Has to follow avcodec_open2, since the codec headers copied here exist only once the encoder
    // is open.
    avcodec_parameters_from_context(enc->stream->codecpar, c);
    enc->frame.reset(av_frame_alloc());
    enc->frame->format = c->pix_fmt;
    enc->frame->width = c->width;
    enc->frame->height = c->height;
    // Needs format, width and height set first. Alignment 0 lets the library choose, so a row may
    // take more bytes than the width; PaintFrame therefore works with strides.
    if (av_frame_get_buffer(enc->frame.get(), 0) < 0) return false;
    enc->colour = colour;
    return true;
}

// Opens the mono 48 kHz sound track. The time base is one sample, so sample indexes serve as pts.
// fillAudio and the sample count in WriteRecording have the same rate written in, and fillAudio
// fills one channel only, so these must change together.
bool openAudio(AVFormatContext* fmt, Audio audio, Encoder* enc, std::string* error) {
    const AVCodec* codec =
        avcodec_find_encoder(audio == Audio::Aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
    if (!codec) {
        if (error) *error = "no audio encoder available";
        return false;
    }
    enc->ctx.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = enc->ctx.get();
    c->sample_rate = 48000;
    c->sample_fmt = audio == Audio::Aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 64000;
    c->time_base = AVRational{1, c->sample_rate};
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int ret = avcodec_open2(c, codec, nullptr);
    if (ret < 0) {
        if (error) *error = "cannot open the audio encoder: " + avError(ret);
        return false;
    }
    enc->stream = avformat_new_stream(fmt, nullptr);
    if (!enc->stream) return false;
    enc->stream->time_base = c->time_base;
    avcodec_parameters_from_context(enc->stream->codecpar, c);
    enc->frame.reset(av_frame_alloc());
    enc->frame->format = c->sample_fmt;
    // PCM encoders report a frame size of 0 because they take any length; 1024 is then just the
    // chunk size.
    enc->frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    av_channel_layout_copy(&enc->frame->ch_layout, &c->ch_layout);
    enc->frame->sample_rate = c->sample_rate;
    if (av_frame_get_buffer(enc->frame.get(), 0) < 0) return false;
    return true;
}

// A quiet two-tone hum, different enough per file position to be audible as "engine".
void fillAudio(AVFrame* frame, std::int64_t first, int count) {
    for (int i = 0; i < count; ++i) {
        // Time comes from the absolute sample index, so the wave runs on without a click from one
        // frame to the next. The two amplitudes sum to 0.12, far from clipping in either sample
        // format.
        const double t = static_cast<double>(first + i) / 48000.0;
        const double s = 0.08 * std::sin(2 * M_PI * 110 * t) + 0.04 * std::sin(2 * M_PI * 220 * t);
        if (frame->format == AV_SAMPLE_FMT_FLTP) {
            reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(s);
        } else {
            reinterpret_cast<std::int16_t*>(frame->data[0])[i] =
                static_cast<std::int16_t>(std::lround(s * 32767));
        }
    }
}

}  // namespace

std::uint32_t SecondColour(const RecordingSpec& spec, int camera, int second) {
    const std::uint32_t base = spec.cameraColour[std::clamp(camera, 0, 2)];
    // The product is reduced modulo 192 before 32 is added, so green stays within 32 to 223.
    // Seconds 0 to 3 give 32, 103, 174 and 53: each step is 71 up or, on wrapping, 121 down. The
    // values repeat after 192 seconds, and a negative second counts as 0.
    const std::uint32_t green =
        0x20 + static_cast<std::uint32_t>(std::max(second, 0)) * 0x47 % 0xC0;
    // Replaces just the green byte: 0xC83232 in second 1 becomes 0xC86732.
    return (base & 0xFF00FFu) | green << 8;
}

// Paints one YUV420P picture: a progress band at the top, the camera's background in the middle
// and a road below. The result depends only on the arguments. Width and height must be even and
// index must lie between 0 and total, or the band's fill would run past the row.
void PaintFrame(std::uint8_t* y, int yStride, std::uint8_t* u, int uStride, std::uint8_t* v,
                int vStride, int width, int height, std::uint32_t colour, int index, int total,
                bool detailed) {
    std::uint8_t by, bu, bv;
    rgbToYuv(colour, &by, &bu, &bv);
    // Band and road are rounded down to even rows because one chroma row covers two luma rows; an
    // odd edge would tint a line of the neighbouring area. A height of 180 gives 14 and 120.
    const int band = std::max(2, height / 12) & ~1;  // progress band at the top
    const int road = (height * 2 / 3) & ~1;          // road with moving lane marks below
    // The wider type keeps the product from overflowing. At width 320, frame 45 of 90 fills 160
    // pixels.
    const int filled =
        total > 0 ? static_cast<int>(static_cast<long long>(width) * index / total) : 0;
    const int dash = std::max(4, width / 10);
    // Marks and gaps are both dash wide, so the pattern repeats every 2 * dash pixels and the
    // shift can wrap there unseen. At width 320 a dash is 32 pixels and the marks move left 5
    // pixels a frame, wrapping at 64.
    const int shift = (index * std::max(1, width / 60)) % (2 * dash);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* line = y + static_cast<std::ptrdiff_t>(row) * yStride;
        if (row < band) {
            std::memset(line, 235, filled);
            std::memset(line + filled, 40, width - filled);
        } else if (row >= road) {
            std::memset(line, 70, width);
            const int laneTop = road + (height - road) / 2 - height / 40;
            if (row >= laneTop && row < laneTop + std::max(2, height / 20)) {
                for (int x = -shift; x < width; x += 2 * dash) {
                    // The first mark starts at -shift and the last may pass the right edge, so
                    // both ends are clipped to the row.
                    const int a = std::max(0, x), b = std::min(width, x + dash);
                    if (b > a) std::memset(line + a, 220, b - a);
                }
            }
        } else if (detailed) {
            // Facades drifting past with fine texture, plus a little sensor noise.
            const int drift = index * 3;
            for (int x = 0; x < width; ++x) {
                // Hashes the 24 by 24 pixel block, so each block has one brightness. The
                // arithmetic is unsigned because the products are meant to wrap.
                const unsigned cell = static_cast<unsigned>((x + drift) / 24) * 7919u +
                                      static_cast<unsigned>(row / 24) * 104729u;
                // Noise is a hash of position and frame index instead of a random generator, which
                // keeps the output repeatable. It uses x without drift, so it changes with each
                // frame rather than moving with the facades.
                unsigned noise = static_cast<unsigned>(x) * 73856093u ^
                                 static_cast<unsigned>(row) * 19349663u ^
                                 static_cast<unsigned>(index) * 83492791u;
                noise = (noise ^ (noise >> 13)) * 0x5bd1e995u;
                // Adds a block level of -16 to 15, a checker of 6 up or down in 4-pixel squares,
                // and noise of -3 to 4. The sum is within 25 of the background luma, and the clamp
                // below keeps it in the video range.
                const int texture = static_cast<int>((cell * 2654435761u) >> 27) - 16 +
                                    (((x + drift) ^ row) & 4 ? 6 : -6) +
                                    static_cast<int>((noise >> 28) & 7) - 3;
                line[x] = static_cast<std::uint8_t>(std::clamp(by + texture, 16, 235));
            }
        } else {
            std::memset(line, by, width);
        }
    }
    for (int row = 0; row < height / 2; ++row) {
        // Chroma rows map to luma rows two at a time. The band and the road get the neutral value
        // 128, so only the middle area shows the camera's colour.
        const bool background = row * 2 >= band && row * 2 < road;
        std::memset(u + static_cast<std::ptrdiff_t>(row) * uStride, background ? bu : 128,
                    width / 2);
        std::memset(v + static_cast<std::ptrdiff_t>(row) * vStride, background ? bv : 128,
                    width / 2);
    }
}

// Writes the whole file in one call and returns false at the first failure. Input, encoders and
// streams are dealt with before path is opened, so a refusal up to that point leaves an existing
// file alone.
bool WriteRecording(const RecordingSpec& spec, const std::string& path, std::string* error) {
    // Even sizes are needed for the halved chroma planes, three cameras is the length of
    // cameraColour, and the rate must be 1 to 120 frames a second. With at least 100 ms, each
    // camera gets one frame or more.
    if (spec.cameras < 0 || spec.cameras > 3 || spec.width < 16 || spec.height < 16 ||
        spec.width % 2 || spec.height % 2 || spec.fpsDenominator < 1 ||
        spec.fps < spec.fpsDenominator || spec.fps > 120 * spec.fpsDenominator ||
        spec.durationMs < 100) {
        if (error) *error = "unsupported recording settings";
        return false;
    }
    std::vector<Record> records;
    if (!BuildRecords(spec, &records, error)) return false;
    for (const Record& r : records) {
        if (r.bytes.empty() || r.bytes.size() > 1023 || r.timeMs < 0) {
            if (error) *error = "a record must hold 1 to 1023 bytes at a time >= 0";
            return false;
        }
    }

    // Declared before the encoders so that it is destroyed after them, and their stream pointers
    // stay valid as long as they live.
    Output out;
    // The MP4 brand refuses PCM sound; the recorder then writes a QuickTime file.
    const char* format = spec.audio == Audio::Pcm ? "mov" : "mp4";
    int ret = avformat_alloc_output_context2(&out.fmt, nullptr, format, path.c_str());
    if (ret < 0 || !out.fmt) {
        if (error) *error = "cannot create the container: " + avError(ret);
        return false;
    }
    out.fmt->flags |= AVFMT_FLAG_BITEXACT;

    std::vector<Encoder> video(spec.cameras);
    // Stream numbers follow the order of creation: camera i is stream i, then come sound, the
    // metadata track and the side track, as far as they are present.
    for (int i = 0; i < spec.cameras; ++i) {
        if (!openVideo(out.fmt, spec, spec.cameraColour[i], &video[i], error)) return false;
    }
    Encoder audio;
    if (spec.audio != Audio::None && !openAudio(out.fmt, spec.audio, &audio, error)) return false;

    AVStream* data = nullptr;
    if (spec.metadataTrack) {
        data = avformat_new_stream(out.fmt, nullptr);
        if (!data) return false;
        data->codecpar->codec_type = AVMEDIA_TYPE_DATA;
        data->codecpar->codec_id = AV_CODEC_ID_BIN_DATA;
        data->codecpar->codec_tag = MKTAG('g', 'p', 'm', 'd');
        // Record times are used as pts without conversion further down, so this must stay at
        // milliseconds. The same holds for the side track.
        data->time_base = AVRational{1, 1000};
        av_dict_set(&data->metadata, "handler_name", spec.metadataHandler.c_str(), 0);
    }

    AVStream* side = nullptr;
    if (spec.sideTrack != RecordingSpec::SideTrack::None) {
        side = avformat_new_stream(out.fmt, nullptr);
        if (!side) return false;
        if (spec.sideTrack == RecordingSpec::SideTrack::Data) {
            side->codecpar->codec_type = AVMEDIA_TYPE_DATA;
            side->codecpar->codec_id = AV_CODEC_ID_BIN_DATA;
            side->codecpar->codec_tag = MKTAG('g', 'p', 'm', 'd');
        } else {
            side->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
            side->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
        }
        side->time_base = AVRational{1, 1000};
        av_dict_set(&side->metadata, "handler_name", spec.sideHandler.c_str(), 0);
    }

    ret = avio_open(&out.fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        if (error) *error = "cannot write " + path + ": " + avError(ret);
        return false;
    }
    out.opened = true;
    ret = avformat_write_header(out.fmt, nullptr);
    if (ret < 0) {
        if (error) *error = "cannot write the header: " + avError(ret);
        return false;
    }

    // One packet serves all tracks: av_interleaved_write_frame takes over its contents and leaves
    // it blank for the next use.
    PacketPtr pkt(av_packet_alloc());
    const std::int64_t perSecond = 1000LL * spec.fpsDenominator;
    // Rounds up, so a partly covered last frame is still written: 3000 ms at 30000 / 1001 is 89.91
    // frames and gives 90.
    const std::int64_t frames =
        (static_cast<std::int64_t>(spec.durationMs) * spec.fps + perSecond - 1) / perSecond;
    const std::int64_t samples = static_cast<std::int64_t>(spec.durationMs) * 48;
    std::size_t nextRecord = 0, nextSide = 0;
    for (;;) {
        // Produce whatever comes next in time, so the muxer interleaves with little buffering.
        double best = 1e300;
        int which = -1;  // camera index, 10 = audio, 11 = record
        // The comparisons below are strict, so at equal times the earlier candidate wins: cameras
        // in order, then sound, records and side samples.
        for (int i = 0; i < spec.cameras; ++i) {
            if (video[i].next < frames) {
                const double t =
                    static_cast<double>(video[i].next) * spec.fpsDenominator / spec.fps;
                if (t < best) best = t, which = i;
            }
        }
        if (audio.ctx && audio.next < samples) {
            const double t = audio.next / 48000.0;
            if (t < best) best = t, which = 10;
        }
        if (data && nextRecord < records.size()) {
            const double t = records[nextRecord].timeMs / 1000.0;
            if (t < best) best = t, which = 11;
        }
        // Side samples are candidate 12. They are taken in list order, so the list must already be
        // sorted by time.
        if (side && nextSide < spec.sideSamples.size()) {
            const double t = spec.sideSamples[nextSide].timeMs / 1000.0;
            if (t < best) best = t, which = 12;
        }
        // No source has anything left, so only the flush and the trailer remain.
        if (which < 0) break;
        if (which == 12) {
            const Record& r = spec.sideSamples[nextSide++];
            if (av_new_packet(pkt.get(), static_cast<int>(r.bytes.size())) < 0) return false;
            std::memcpy(pkt->data, r.bytes.data(), r.bytes.size());
            pkt->pts = pkt->dts = r.timeMs;
            // nextSide already points at the following sample, so the duration is the gap up to
            // it. Two samples at the same time give 0, and the last one, with nothing after it,
            // gets a second.
            pkt->duration = nextSide < spec.sideSamples.size()
                                ? std::max(0, spec.sideSamples[nextSide].timeMs - r.timeMs)
                                : 1000;
            pkt->stream_index = side->index;
            pkt->flags |= AV_PKT_FLAG_KEY;
            ret = av_interleaved_write_frame(out.fmt, pkt.get());
            if (ret < 0) {
                if (error) *error = "writing a side sample failed: " + avError(ret);
                return false;
            }
        } else if (which == 11) {
            const Record& r = records[nextRecord++];
            if (av_new_packet(pkt.get(), static_cast<int>(r.bytes.size())) < 0) return false;
            std::memcpy(pkt->data, r.bytes.data(), r.bytes.size());
            pkt->pts = pkt->dts = r.timeMs;
            // As for side samples, the duration reaches to the next record; the last one gets 100
            // ms, the spacing of generated G-sensor records.
            pkt->duration = nextRecord < records.size()
                                ? std::max(0, records[nextRecord].timeMs - r.timeMs)
                                : 100;
            pkt->stream_index = data->index;
            pkt->flags |= AV_PKT_FLAG_KEY;
            ret = av_interleaved_write_frame(out.fmt, pkt.get());
            if (ret < 0) {
                if (error) *error = "writing a record failed: " + avError(ret);
                return false;
            }
        } else if (which == 10) {
            AVFrame* f = audio.frame.get();
            // The encoder may still hold a reference to the buffer from the previous send. This
            // gives the frame a buffer of its own in that case, so refilling it cannot alter sound
            // still waiting to be encoded.
            if (av_frame_make_writable(f) < 0) return false;
            const int count =
                static_cast<int>(std::min<std::int64_t>(f->nb_samples, samples - audio.next));
            // Only the last chunk can be short. For 3000 ms there are 144000 samples: 140 frames
            // of 1024 leave 640. AAC gets those followed by 384 silent samples, while PCM gets a
            // frame shortened to 640. The silence must go in before fillAudio, which overwrites
            // the start.
            if (audio.ctx->frame_size > 0 && count < f->nb_samples) {
                // The encoder wants whole frames: pad the last one with silence.
                av_samples_set_silence(f->data, 0, f->nb_samples, 1,
                                       static_cast<AVSampleFormat>(f->format));
            } else {
                f->nb_samples = count;
            }
            fillAudio(f, audio.next, count);
            f->pts = audio.next;
            audio.next += count;
            if (avcodec_send_frame(audio.ctx.get(), f) < 0) return false;
            if (!drain(out.fmt, audio, pkt.get(), error)) return false;
        } else {
            Encoder& enc = video[which];
            AVFrame* f = enc.frame.get();
            if (av_frame_make_writable(f) < 0) return false;
            // The second comes from the frame's time, not from counting frames: at 30000 / 1001
            // frame 29 still belongs to second 0 and frame 30 to second 1.
            const std::uint32_t colour =
                spec.colourPerSecond
                    ? SecondColour(spec, which,
                                   static_cast<int>(enc.next * spec.fpsDenominator / spec.fps))
                    : enc.colour;
            PaintFrame(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                       f->linesize[2], spec.width, spec.height, colour, static_cast<int>(enc.next),
                       static_cast<int>(frames), spec.detailed);
            f->pts = enc.next++;
            if (avcodec_send_frame(enc.ctx.get(), f) < 0) return false;
            if (!drain(out.fmt, enc, pkt.get(), error)) return false;
        }
    }
    // A null frame tells the encoder that the input has ended, so it releases the pictures it
    // still holds back. Without this the end of the track could be missing.
    for (auto& enc : video) {
        avcodec_send_frame(enc.ctx.get(), nullptr);
        if (!drain(out.fmt, enc, pkt.get(), error)) return false;
    }
    if (audio.ctx) {
        avcodec_send_frame(audio.ctx.get(), nullptr);
        if (!drain(out.fmt, audio, pkt.get(), error)) return false;
    }
    // Writes out what the muxer still has queued and then the file's index. Without it the file
    // cannot be played normally.
    ret = av_write_trailer(out.fmt);
    if (ret < 0) {
        if (error) *error = "cannot finish " + path + ": " + avError(ret);
        return false;
    }
    return true;
}

// Copies packets from one container to another. Two tables indexed by input stream steer the copy:
// map gives the output stream, or -1 for a dropped one, and filters holds the converter where one
// is needed.
bool RemuxRecording(const std::string& from, const std::string& to, const std::string& format,
                    std::string* error) {
    const auto fail = [error](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    AVFormatContext* in = nullptr;
    int ret = avformat_open_input(&in, from.c_str(), nullptr, nullptr);
    if (ret < 0) return fail("cannot read " + from + ": " + avError(ret));
    // Holds the address of in, so the input is closed on every return from here on. A failed open
    // needs no closing, as avformat_open_input frees the context itself.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> inCloser(
        &in, [](AVFormatContext** f) { avformat_close_input(f); });
    if ((ret = avformat_find_stream_info(in, nullptr)) < 0) return fail(avError(ret));

    Output out;
    ret = avformat_alloc_output_context2(&out.fmt, nullptr, format.c_str(), to.c_str());
    if (ret < 0 || !out.fmt) return fail("cannot create the container: " + avError(ret));
    out.fmt->flags |= AVFMT_FLAG_BITEXACT;
    // Pictures and sound only: the other containers have no place for the records.
    std::vector<int> map(in->nb_streams, -1);
    // AVI and MPEG-TS carry H.264 with start codes, not with the ISO file's length prefixes.
    const bool startCodes = format == "avi" || format == "mpegts";
    std::vector<std::unique_ptr<AVBSFContext, void (*)(AVBSFContext*)>> filters;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        // Added before the type check so that dropped streams get an empty entry too, and the
        // positions keep matching the input's stream numbers.
        filters.emplace_back(nullptr, [](AVBSFContext* b) { av_bsf_free(&b); });
        const AVCodecParameters* par = in->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream* st = avformat_new_stream(out.fmt, nullptr);
        if (!st) return fail("out of memory");
        if (startCodes && par->codec_id == AV_CODEC_ID_H264) {
            AVBSFContext* bsf = nullptr;
            if (av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &bsf) < 0) {
                return fail("no h264_mp4toannexb filter");
            }
            // Handed to its owner at once, so the failures below release it. The input parameters
            // and time base must be set before av_bsf_init, which works out par_out from them.
            filters.back().reset(bsf);
            avcodec_parameters_copy(bsf->par_in, par);
            bsf->time_base_in = in->streams[i]->time_base;
            if (av_bsf_init(bsf) < 0) return fail("cannot convert the pictures");
            // The output stream must describe the pictures as they are after conversion, so the
            // filter's parameters replace the input's.
            par = bsf->par_out;
        }
        if (avcodec_parameters_copy(st->codecpar, par) < 0) return fail("out of memory");
        st->codecpar->codec_tag = 0;  // the target container's own tag
        st->time_base = in->streams[i]->time_base;
        map[i] = st->index;
    }
    if ((ret = avio_open(&out.fmt->pb, to.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot write " + to + ": " + avError(ret));
    out.opened = true;
    if ((ret = avformat_write_header(out.fmt, nullptr)) < 0)
        return fail("cannot write the header: " + avError(ret));
    PacketPtr pkt(av_packet_alloc());
    // Retimes a packet from the input stream's time base to the output's, which is final only
    // after the header has been written. The old byte position is cleared because it refers to the
    // source file. Callers must have ruled out dropped streams, whose target is -1.
    const auto write = [&](AVPacket* p, int from) {
        const int target = map[static_cast<std::size_t>(from)];
        av_packet_rescale_ts(p, in->streams[from]->time_base, out.fmt->streams[target]->time_base);
        p->stream_index = target;
        p->pos = -1;
        return av_interleaved_write_frame(out.fmt, p);
    };
    while (av_read_frame(in, pkt.get()) >= 0) {
        const int from = pkt->stream_index;
        AVBSFContext* bsf = filters[static_cast<std::size_t>(from)].get();
        // Tested before the filter, since a dropped stream has no filter either and would
        // otherwise reach write with no target. The unref releases the data before the packet is
        // used again.
        if (map[static_cast<std::size_t>(from)] < 0) {
            av_packet_unref(pkt.get());
        } else if (!bsf) {
            if ((ret = write(pkt.get(), from)) < 0) return fail("writing failed: " + avError(ret));
        } else {
            // The filter takes over the packet's contents, which leaves pkt free to receive the
            // converted output. One packet in may give none or several out, hence the loop.
            if (av_bsf_send_packet(bsf, pkt.get()) < 0) return fail("cannot convert the pictures");
            while (av_bsf_receive_packet(bsf, pkt.get()) == 0) {
                if ((ret = write(pkt.get(), from)) < 0)
                    return fail("writing failed: " + avError(ret));
            }
        }
    }
    if ((ret = av_write_trailer(out.fmt)) < 0) return fail("writing failed: " + avError(ret));
    return true;
}

}  // namespace nv::recgen
