/*
 * Finds a short reason for a failed open, going from cheap checks to costly ones: opening, file
 * size, top-level boxes, then a demuxer and a decoder lookup. The first check that settles the
 * matter returns. They share one descriptor, which the demuxer reads through CountingFileIo.
 * Locals are destroyed in reverse order, so Probe lets go of the demuxer while the I/O object and
 * the descriptor still exist.
 */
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
#include "media/iso_cut.h"

namespace nv {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Probe {
    AVFormatContext* fmt = nullptr;
    AVIOContext* avio = nullptr;
    // With custom I/O, avformat_close_input leaves the AVIOContext to its owner, so it is freed
    // here afterwards. The buffer is taken from avio because libavformat may have replaced the one
    // first allocated.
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
    if (IsCutShortIso(InspectIsoTopLevel(file.fd, st.st_size))) return kProblemCutShort;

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
    // On failure avformat_open_input frees the context and sets p.fmt to null, so ~Probe does not
    // free it twice.
    if (avformat_open_input(&p.fmt, nullptr, format, nullptr) < 0 || !ProbeStreamsIfNeeded(p.fmt)) {
        return kProblemUnreadable;
    }
    const AVCodecParameters* undecodable = nullptr;
    bool video = false;
    for (unsigned i = 0; i < p.fmt->nb_streams; ++i) {
        const AVStream* s = p.fmt->streams[i];
        // Cover art shows up as a video stream; with it skipped, a song with a cover is reported
        // as not a video file.
        if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        video = true;
        if (!avcodec_find_decoder(s->codecpar->codec_id)) {
            // The first such stream names the codec, but a later decodable one still gives the
            // general reason.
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
