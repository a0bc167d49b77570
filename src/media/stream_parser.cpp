#include "media/stream_parser.h"

#include "base/regular_file.h"
#include "media/container.h"
#include "media/counting_file_io.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace nv {

// The file seen through a small buffer that counts what it reads; the parser owns it.
struct StreamParser::Io : CountingFileIo {
    ~Io() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Index reading needs little buffering; the records themselves are read directly.
constexpr int kIoBufferSize = 4096;

struct FormatCloser {
    AVFormatContext* fmt = nullptr;
    AVIOContext* avio = nullptr;
    ~FormatCloser() {
        avformat_close_input(&fmt);
        if (avio) {
            av_freep(&avio->buffer);
            avio_context_free(&avio);
        }
    }
};

}  // namespace

StreamParser::StreamParser() = default;
StreamParser::~StreamParser() = default;

int StreamParser::VideoOutputCount() const {
    return static_cast<int>(std::count_if(outputs_.begin(), outputs_.end(), [](const auto& o) {
        return o.name.find("Video") != std::string::npos;
    }));
}

AudioKind StreamParser::AudioOutputKind() const {
    for (const auto& o : outputs_) {
        if (o.type == ParserOutput::Type::Audio)
            return o.pcm ? AudioKind::Pcm : AudioKind::Compressed;
    }
    return AudioKind::None;
}

std::size_t StreamParser::RecordCount() const {
    return samples_.size();
}

std::uint64_t StreamParser::BytesRead() const {
    return io_ ? io_->bytesRead : 0;
}

bool StreamParser::Load(const std::string& path, std::string* error) {
    outputs_.clear();
    samples_.clear();
    nextRecord_ = 0;
    metadataStream_ = -1;
    durationMs_ = 0;
    fileAudio_ = AudioKind::None;
    format_ = nullptr;
    io_ = std::make_unique<Io>();
    const auto failWith = [&](const std::string& message) {
        if (error) *error = message;
        io_.reset();
        return false;
    };

    std::string openError;
    io_->fd = OpenRegularFile(path, &openError);
    if (io_->fd < 0) return failWith("cannot open " + openError);
    struct stat st {};
    if (::fstat(io_->fd, &st) != 0)
        return failWith("cannot open " + path + ": " + std::strerror(errno));
    io_->size = st.st_size;
    if (io_->size == 0) return failWith(path + " is empty");

    FormatCloser f;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return failWith("out of memory");
    f.avio = avio_alloc_context(buffer, kIoBufferSize, 0, io_.get(), &Io::Read, nullptr, &Io::Seek);
    if (!f.avio) {
        av_free(buffer);
        return failWith("out of memory");
    }
    f.fmt = avformat_alloc_context();
    if (!f.fmt) return failWith("out of memory");
    f.fmt->pb = f.avio;
    f.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    ConfineToOwnInput(f.fmt);
    // Whatever container the content is, whatever the name says.
    if (avformat_open_input(&f.fmt, nullptr, nullptr, nullptr) < 0 ||
        !ProbeStreamsIfNeeded(f.fmt)) {
        return failWith(path + " is not a recording (unreadable container)");
    }
    format_ = f.fmt->iformat;

    int videoNumber = 0;
    bool haveAudio = false;
    std::int64_t durationUs = 0;
    for (unsigned i = 0; i < f.fmt->nb_streams; ++i) {
        AVStream* s = f.fmt->streams[i];
        const AVCodecParameters* par = s->codecpar;
        if (s->duration > 0 && s->duration != AV_NOPTS_VALUE &&
            (par->codec_type == AVMEDIA_TYPE_VIDEO || par->codec_type == AVMEDIA_TYPE_AUDIO)) {
            durationUs = std::max(durationUs,
                                  av_rescale_q(s->duration, s->time_base, AVRational{1, 1000000}));
        }
        if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) && videoNumber < kMaxCameras) {
            ParserOutput o;
            o.name = "Video " + std::to_string(++videoNumber);
            o.type = ParserOutput::Type::Video;
            o.streamIndex = static_cast<int>(i);
            o.width = par->width;
            o.height = par->height;
            outputs_.push_back(o);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !haveAudio) {
            haveAudio = true;
            const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
            const bool pcm = d && std::strncmp(d->name, "pcm_", 4) == 0;
            fileAudio_ = pcm ? AudioKind::Pcm : AudioKind::Compressed;
            if (option_ != 1) {
                ParserOutput o;
                o.name = "Audio";
                o.type = ParserOutput::Type::Audio;
                o.streamIndex = static_cast<int>(i);
                o.pcm = pcm;
                outputs_.push_back(o);
            }
        } else if (par->codec_type == AVMEDIA_TYPE_DATA && metadataStream_ < 0 &&
                   IsIsoFormat(format_)) {
            // Records are read from a full sample index, which only ISO files have.
            const AVDictionaryEntry* h = av_dict_get(s->metadata, "handler_name", nullptr, 0);
            if (h && std::strcmp(h->value, kMetadataHandler) == 0) {
                metadataStream_ = static_cast<int>(i);
            }
        }
    }
    if (durationUs == 0 && f.fmt->duration > 0) durationUs = f.fmt->duration;
    // Everything sized by the length (telemetry, bookmarks) stays bounded by what a recorder
    // can write; a longer claim comes from a damaged or forged header.
    if (durationUs / 1000 > kMaxRecordingMs) {
        outputs_.clear();
        fileAudio_ = AudioKind::None;
        metadataStream_ = -1;
        return failWith(path + " is damaged (it claims to last more than a day)");
    }
    durationMs_ = durationUs / 1000;

    if (metadataStream_ >= 0) {
        AVStream* s = f.fmt->streams[metadataStream_];
        const int count = avformat_index_get_entries_count(s);
        samples_.reserve(static_cast<std::size_t>(std::max(0, count)));
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(s, i);
            if (!e || e->size <= 0 || e->pos < 0 || e->timestamp < 0) continue;
            const std::int64_t ms = av_rescale_q(e->timestamp, s->time_base, AVRational{1, 1000});
            if (ms > INT32_MAX) continue;
            samples_.push_back({e->pos, e->size, static_cast<std::int32_t>(ms)});
        }
        std::stable_sort(samples_.begin(), samples_.end(),
                         [](const Sample& a, const Sample& b) { return a.timeMs < b.timeMs; });
    }
    return true;
}

int StreamParser::ReadRecord(std::uint8_t* buffer, std::int32_t* length, std::int32_t* timeMs) {
    if (!buffer || !length || !timeMs) return kRecordReadEnd;
    // Room for the record and the terminating zero the caller appends.
    const std::int32_t room = std::min(*length, kRecordBufferSize) - 1;
    while (io_ && nextRecord_ < samples_.size()) {
        const Sample& s = samples_[nextRecord_++];
        // A damaged track (a sample outside the file, or too large) loses that record only.
        if (s.size > room || s.pos + s.size > io_->size) continue;
        const ssize_t n = ::pread(io_->fd, buffer, static_cast<std::size_t>(s.size), s.pos);
        if (n != s.size) continue;
        io_->bytesRead += static_cast<std::uint64_t>(n);
        *length = s.size;
        *timeMs = s.timeMs;
        return kRecordReadOk;
    }
    return kRecordReadEnd;
}

}  // namespace nv
