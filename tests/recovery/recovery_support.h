#pragma once
// What the recovery tests compare: a recording's samples as libavformat's own index lists them,
// its pictures decoded, its records, and a folder's content.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/stream_parser.h"
#include "support/temp_dir.h"

namespace nv::test {

struct IndexedSample {
    int stream = 0;  // container stream
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::int64_t pos = 0, size = 0;
};

// Every sample of a healthy file, in file order.
inline std::vector<IndexedSample> IndexedSamples(const std::string& path) {
    std::vector<IndexedSample> out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
    for (unsigned s = 0; s < fmt->nb_streams; ++s) {
        AVStream* st = fmt->streams[s];
        for (int i = 0; i < avformat_index_get_entries_count(st); ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(st, i);
            out.push_back({static_cast<int>(s), st->codecpar->codec_type, e->pos, e->size});
        }
    }
    avformat_close_input(&fmt);
    std::sort(out.begin(), out.end(),
              [](const IndexedSample& a, const IndexedSample& b) { return a.pos < b.pos; });
    return out;
}

// A checksum of each decoded picture of the file's n-th video stream, in display order.
inline std::vector<std::uint64_t> PictureSums(const std::string& path, int n) {
    std::vector<std::uint64_t> sums;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return sums;
    avformat_find_stream_info(fmt, nullptr);
    int stream = -1;
    for (unsigned s = 0, seen = 0; s < fmt->nb_streams; ++s) {
        if (fmt->streams[s]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (static_cast<int>(seen++) == n) stream = static_cast<int>(s);
    }
    AVCodecContext* ctx = nullptr;
    if (stream >= 0) {
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
        ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar);
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            std::uint64_t h = 1469598103934665603ull;
            for (int y = 0; y < frame->height; ++y) {
                const std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
                for (int x = 0; x < frame->width; ++x) h = (h ^ row[x]) * 1099511628211ull;
            }
            sums.push_back(h);
            av_frame_unref(frame);
        }
    };
    while (ctx && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(ctx, pkt) >= 0) drain();
        av_packet_unref(pkt);
    }
    if (ctx) {
        avcodec_send_packet(ctx, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return sums;
}

// The bytes of every packet of the file's first sound stream, joined.
inline std::string SoundBytes(const std::string& path) {
    std::string out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* pkt = av_packet_alloc();
    while (stream >= 0 && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == stream) out.append(reinterpret_cast<char*>(pkt->data), pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return out;
}

struct TimedRecord {
    std::int32_t timeMs = 0;
    std::string bytes;
    bool operator==(const TimedRecord&) const = default;
};

// The records the stream parser reads from a file.
inline std::vector<TimedRecord> ParsedRecords(const std::string& path) {
    std::vector<TimedRecord> out;
    StreamParser parser;
    if (!parser.Load(path)) return out;
    std::uint8_t buffer[kRecordBufferSize];
    for (;;) {
        std::int32_t length = kRecordBufferSize, timeMs = 0;
        if (parser.ReadRecord(buffer, &length, &timeMs) != kRecordReadOk) break;
        out.push_back({timeMs, std::string(reinterpret_cast<char*>(buffer), std::size_t(length))});
    }
    return out;
}

// Names, sizes and contents of everything under a folder.
inline std::string FolderPrint(const std::string& root) {
    std::vector<std::string> items;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string line = e.path().string();
        if (e.is_regular_file()) {
            const std::string content = ReadFile(e.path().string());
            line += " " + std::to_string(std::hash<std::string>{}(content));
        }
        items.push_back(line);
    }
    std::sort(items.begin(), items.end());
    std::string out;
    for (const std::string& i : items) out += i + "\n";
    return out;
}

inline bool FolderEmpty(const std::string& dir) {
    std::error_code ec;
    return !std::filesystem::exists(dir, ec) || std::filesystem::is_empty(dir, ec);
}

}  // namespace nv::test
