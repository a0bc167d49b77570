#pragma once
// What an exported clip holds, read back with libavformat: its streams, tags and every picture
// as RGB, and the generated recordings the export tests cut from.

#include <QImage>
#include <cmath>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "recgen.h"
#include "support/temp_dir.h"

namespace nv::test {

struct ClipFile {
    bool opened = false;
    int width = 0, height = 0;
    double durationSec = 0;  // of the container
    double videoSec = 0;
    bool hasSound = false;
    std::string soundCodec;
    double soundSec = 0;
    std::map<std::string, std::string> tags;
    std::vector<QImage> pictures;  // every picture, RGB32
};

inline double StreamSeconds(const AVStream* st) {
    return st->duration > 0 ? static_cast<double>(st->duration) * av_q2d(st->time_base) : 0;
}

inline ClipFile ReadClip(const std::string& path) {
    ClipFile clip;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return clip;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return clip;
    }
    clip.opened = true;
    clip.durationSec = fmt->duration > 0 ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0;
    for (const AVDictionaryEntry* e = nullptr;
         (e = av_dict_get(fmt->metadata, "", e, AV_DICT_IGNORE_SUFFIX));) {
        clip.tags[e->key] = e->value;
    }
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0) {
        clip.hasSound = true;
        clip.soundCodec = avcodec_get_name(fmt->streams[audio]->codecpar->codec_id);
        clip.soundSec = StreamSeconds(fmt->streams[audio]);
    }
    if (video < 0) {
        avformat_close_input(&fmt);
        return clip;
    }
    AVStream* st = fmt->streams[video];
    clip.videoSec = StreamSeconds(st);
    clip.width = st->codecpar->width;
    clip.height = st->codecpar->height;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, st->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    const auto take = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            sws = sws_getCachedContext(
                sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            // Read with the matrix the clip is tagged with.
            const int* table = sws_getCoefficients(
                frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
            sws_setColorspaceDetails(sws, table, 0, table, 1, 0, 1 << 16, 1 << 16);
            std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, strides);
            clip.pictures.push_back(image);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video) {
            avcodec_send_packet(ctx, pkt);
            take();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    take();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return clip;
}

// Within `tolerance` on each of red, green and blue.
inline bool Near(QRgb a, QRgb b, int tolerance = 30) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

inline QRgb Rgb(std::uint32_t colour) {
    return qRgb((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

// Where a generated camera picture shows its flat colour: between the progress band at the top
// and the road in the lower third, as shares of its height.
inline constexpr double kColourRow = 0.4;

// The recordings the export tests cut from, written once per test program: 320 x 180 at 30
// pictures a second, every second of every camera in a colour of its own.
struct Recordings {
    TempDir dir;
    std::string root;    // dir with a trailing "/"
    std::string first;   // 20261214_093000_N1.mp4: two cameras, AAC, 4 s
    std::string second;  // 20261214_093004_N1.mp4: the next 4 s of the drive, other colours
    std::string pcm;     // one camera, PCM sound
    std::string silent;  // two cameras, no sound
    std::string single;  // one camera
    std::vector<std::string> channels;  // three one-camera files
    recgen::RecordingSpec firstSpec, secondSpec;
    std::vector<recgen::RecordingSpec> channelSpecs;
};

inline recgen::RecordingSpec ColourSpec(int cameras, recgen::Audio audio, int seconds) {
    recgen::RecordingSpec s;
    s.cameras = cameras;
    s.audio = audio;
    s.durationMs = seconds * 1000;
    s.colourPerSecond = true;
    return s;
}

inline const Recordings& Sources() {
    static Recordings* r = [] {
        av_log_set_level(AV_LOG_QUIET);
        auto* rec = new Recordings;
        rec->root = rec->dir.path() + "/";
        const auto write = [rec](const std::string& name, const recgen::RecordingSpec& spec) {
            const std::string path = rec->root + name;
            std::string error;
            if (!recgen::WriteRecording(spec, path, &error)) ADD_FAILURE() << name << ": " << error;
            return path;
        };
        rec->firstSpec = ColourSpec(2, recgen::Audio::Aac, 4);
        rec->first = write("20261214_093000_N1.mp4", rec->firstSpec);
        rec->secondSpec = ColourSpec(2, recgen::Audio::Aac, 4);
        rec->secondSpec.start.second = 4;
        rec->secondSpec.tripOffsetSec = 4;
        rec->secondSpec.cameraColour[0] = 0xF000F0;
        rec->secondSpec.cameraColour[1] = 0x101010;
        rec->second = write("20261214_093004_N1.mp4", rec->secondSpec);
        rec->pcm = write("sound-pcm.mp4", ColourSpec(1, recgen::Audio::Pcm, 2));
        rec->silent = write("silent.mp4", ColourSpec(2, recgen::Audio::None, 2));
        rec->single = write("single.mp4", ColourSpec(1, recgen::Audio::None, 2));
        for (std::uint32_t colour : {0xC800C8u, 0x00C8C8u, 0xC8C800u}) {
            recgen::RecordingSpec spec = ColourSpec(1, recgen::Audio::None, 2);
            spec.cameraColour[0] = colour;
            rec->channelSpecs.push_back(spec);
            rec->channels.push_back(
                write("channel-" + std::to_string(rec->channels.size() + 1) + ".mp4", spec));
        }
        return rec;
    }();
    return *r;
}

}  // namespace nv::test
