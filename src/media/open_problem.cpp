#include "media/open_problem.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/regular_file.h"
#include "media/container.h"
#include "media/counting_file_io.h"

namespace nv {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::uint64_t BigEndian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// The top-level boxes of an ISO file: a recorder stopped before it wrote its index leaves a
// "ftyp" and an "mdat" without a "moov", and often an "mdat" whose size runs past the end.
bool CutShortIsoFile(int fd, std::int64_t size) {
    bool first = true, mdat = false, moov = false, mdatPastEnd = false;
    std::int64_t at = 0;
    // Enough for any real file; a forged chain of tiny boxes ends here.
    for (int boxes = 0; boxes < 100000 && at + 8 <= size; ++boxes) {
        unsigned char head[16];
        const ssize_t n = ::pread(fd, head, sizeof head, at);
        if (n < 8) break;
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (first && type != "ftyp") return false;
        first = false;
        std::uint64_t boxSize = BigEndian(head, 4);
        if (boxSize == 1) {
            if (n < 16) break;
            boxSize = BigEndian(head + 8, 8);
        } else if (boxSize == 0) {
            boxSize = static_cast<std::uint64_t>(size - at);  // up to the end of the file
        }
        if (type == "mdat") mdat = true;
        if (type == "moov") moov = true;
        if (boxSize < 8) break;
        if (boxSize > static_cast<std::uint64_t>(size - at)) {
            mdatPastEnd = mdatPastEnd || type == "mdat";
            break;
        }
        at += static_cast<std::int64_t>(boxSize);
    }
    return !first && ((mdat && !moov) || mdatPastEnd);
}

struct Probe {
    AVFormatContext* fmt = nullptr;
    AVIOContext* avio = nullptr;
    ~Probe() {
        avformat_close_input(&fmt);
        if (avio) {
            av_freep(&avio->buffer);
            avio_context_free(&avio);
        }
    }
};

std::string CodecName(const AVCodecParameters* par) {
    if (par->codec_id != AV_CODEC_ID_NONE) return avcodec_get_name(par->codec_id);
    // A sample entry libavcodec has no name for: its four characters.
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, par->codec_tag);
    return tag;
}

}  // namespace

std::string OpenFailureReason(const std::string& path) {
    Fd file;
    file.fd = OpenRegularFile(path);
    if (file.fd < 0) return errno == ENOENT ? kProblemMissing : kProblemUnreadable;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return kProblemUnreadable;
    if (st.st_size == 0) return kProblemEmpty;
    if (CutShortIsoFile(file.fd, st.st_size)) return kProblemCutShort;

    CountingFileIo io;
    io.fd = file.fd;
    io.size = st.st_size;
    Probe p;
    constexpr int kBuffer = 4096;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    if (!buffer) return kProblemUnreadable;
    p.avio = avio_alloc_context(buffer, kBuffer, 0, &io, &CountingFileIo::Read, nullptr,
                                &CountingFileIo::Seek);
    if (!p.avio) {
        av_free(buffer);
        return kProblemUnreadable;
    }
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(p.avio, &format, nullptr, nullptr, 0, 0) < 0 || !format) {
        return kProblemNotVideo;
    }
    p.fmt = avformat_alloc_context();
    if (!p.fmt) return kProblemUnreadable;
    p.fmt->pb = p.avio;
    p.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    ConfineToOwnInput(p.fmt);
    if (avformat_open_input(&p.fmt, nullptr, format, nullptr) < 0 || !ProbeStreamsIfNeeded(p.fmt)) {
        return kProblemUnreadable;
    }
    const AVCodecParameters* undecodable = nullptr;
    bool video = false;
    for (unsigned i = 0; i < p.fmt->nb_streams; ++i) {
        const AVStream* s = p.fmt->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        video = true;
        if (!avcodec_find_decoder(s->codecpar->codec_id)) {
            if (!undecodable) undecodable = s->codecpar;
        } else {
            return kProblemUnreadable;  // a camera that can be shown: damaged elsewhere
        }
    }
    if (!video) return kProblemNotVideo;
    if (undecodable) return kProblemCodecPrefix + CodecName(undecodable);
    return kProblemUnreadable;
}

}  // namespace nv
