#include "media/side_tracks.h"

#include "base/regular_file.h"
#include "media/counting_file_io.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nv {

namespace {

std::string TagText(std::uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s[static_cast<std::size_t>(i)] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return s;
}

}  // namespace

SideTrackFile::SideTrackFile() = default;

SideTrackFile::~SideTrackFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool SideTrackFile::Open(const std::string& path) {
    tracks_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = OpenRegularFile(path, nullptr);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return false;
    size_ = st.st_size;

    CountingFileIo io;
    io.fd = fd_;
    io.size = size_;
    constexpr int kBuffer = 4096;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    if (!buffer) return false;
    AVIOContext* avio = avio_alloc_context(buffer, kBuffer, 0, &io, &CountingFileIo::Read, nullptr,
                                           &CountingFileIo::Seek);
    if (!avio) {
        av_free(buffer);
        return false;
    }
    AVFormatContext* fmt = avformat_alloc_context();
    bool ok = false;
    if (fmt) {
        fmt->pb = avio;
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&fmt, nullptr, av_find_input_format("mov"), nullptr) >= 0) {
            ok = true;
            for (unsigned i = 0; i < fmt->nb_streams && int(tracks_.size()) < kMaxSideTracks; ++i) {
                AVStream* s = fmt->streams[i];
                const AVMediaType type = s->codecpar->codec_type;
                if (type != AVMEDIA_TYPE_DATA && type != AVMEDIA_TYPE_SUBTITLE) continue;
                SideTrack t;
                t.kind =
                    type == AVMEDIA_TYPE_DATA ? SideTrack::Kind::Data : SideTrack::Kind::Subtitle;
                t.codecTag = TagText(s->codecpar->codec_tag);
                if (const AVDictionaryEntry* h =
                        av_dict_get(s->metadata, "handler_name", nullptr, 0)) {
                    t.handler = h->value;
                }
                const int count = avformat_index_get_entries_count(s);
                const std::size_t kept = std::min<std::size_t>(
                    static_cast<std::size_t>(std::max(0, count)), kMaxSideTrackSamples);
                t.samples.reserve(kept);
                for (int k = 0; k < count && t.samples.size() < kept; ++k) {
                    const AVIndexEntry* e = avformat_index_get_entry(s, k);
                    if (!e || e->size <= 0 || e->pos < 0 || e->timestamp < 0) continue;
                    SideTrackSample sample;
                    sample.pos = e->pos;
                    sample.size = e->size;
                    sample.timeMs = av_rescale_q(e->timestamp, s->time_base, AVRational{1, 1000});
                    t.samples.push_back(sample);
                }
                std::stable_sort(t.samples.begin(), t.samples.end(),
                                 [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; });
                for (std::size_t k = 0; k + 1 < t.samples.size(); ++k) {
                    t.samples[k].durationMs = t.samples[k + 1].timeMs - t.samples[k].timeMs;
                }
                tracks_.push_back(std::move(t));
            }
        }
        avformat_close_input(&fmt);
    }
    av_freep(&avio->buffer);
    avio_context_free(&avio);
    bytesRead_ += io.bytesRead;
    return ok;
}

std::string SideTrackFile::ReadSample(const SideTrackSample& sample) {
    if (fd_ < 0 || sample.size <= 0 || sample.size > kMaxSideSampleBytes || sample.pos < 0 ||
        sample.pos > size_ - sample.size) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(sample.size), '\0');
    const ssize_t n = ::pread(fd_, bytes.data(), bytes.size(), sample.pos);
    if (n != sample.size) return {};
    bytesRead_ += static_cast<std::uint64_t>(n);
    return bytes;
}

}  // namespace nv
