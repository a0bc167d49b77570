#include "media/container.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>

#include "base/regular_file.h"

namespace nv {

bool IsIsoFormat(const AVInputFormat* format) {
    return format && std::strncmp(format->name, "mov,", 4) == 0;
}

int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

namespace {

// The file itself, once; nothing else.
int OpenOwnFileOnly(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options) {
    if (s->pb || !url || !s->url || std::strcmp(url, s->url) != 0 || (flags & AVIO_FLAG_WRITE)) {
        return AVERROR(EPERM);
    }
    return avio_open2(pb, url, flags, &s->interrupt_callback, options);
}

}  // namespace

void ConfineToOwnInput(AVFormatContext* fmt) {
    fmt->io_open = RefuseNestedOpen;
    // Demuxers that open network streams themselves (a stream description) get nothing either.
    fmt->protocol_whitelist = av_strdup("file");
}

bool ProbeStreamsIfNeeded(AVFormatContext* fmt) {
    if (IsIsoFormat(fmt->iformat)) return true;
    return avformat_find_stream_info(fmt, nullptr) >= 0;
}

AVFormatContext* OpenContainerFile(const std::string& path, const AVInputFormat* format) {
    // Opened by name only while it is a regular file: a FIFO would block the open.
    if (!IsRegularFile(path)) return nullptr;
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt) return nullptr;
    fmt->io_open = OpenOwnFileOnly;
    fmt->protocol_whitelist = av_strdup("file");
    // "file:" keeps a name with a colon from being taken for another protocol.
    if (avformat_open_input(&fmt, ("file:" + path).c_str(), format, nullptr) < 0) return nullptr;
    if (!ProbeStreamsIfNeeded(fmt)) {
        avformat_close_input(&fmt);
        return nullptr;
    }
    return fmt;
}

std::int64_t ContainerStart(const AVFormatContext* fmt) {
    if (!fmt || IsIsoFormat(fmt->iformat) || fmt->start_time == AV_NOPTS_VALUE) return 0;
    return fmt->start_time * 10;  // microseconds to 100-ns units
}

}  // namespace nv
