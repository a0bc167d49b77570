#include "export/clip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
}

namespace nv {
namespace {

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The process's file creation mask (read, not changed: changing it is not thread-safe).
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

constexpr long kFatMagic = 0x4d44;        // MSDOS_SUPER_MAGIC
constexpr long kExfatMagic = 0x2011BAB0;  // EXFAT_SUPER_MAGIC

}  // namespace

std::string OutputPathProblem(const std::string& path, const std::vector<std::string>& sources,
                              const std::string& cardRoot) {
    namespace fs = std::filesystem;
    if (path.empty()) return "no output file given";
    const fs::path out(path);
    const std::string name = out.filename().string();
    if (name.empty() || name == "." || name == "..") return path + " names no file";
    const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return "cannot write into " + folder.string() + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return path + " is a folder";
    }
    std::error_code ec;
    const fs::path realFolder = fs::canonical(folder, ec);
    if (ec) return "cannot write into " + folder.string() + ": " + ec.message();
    struct statfs fsInfo {};
    const bool memoryCard = ::statfs(realFolder.c_str(), &fsInfo) == 0 &&
                            (static_cast<long>(fsInfo.f_type) == kFatMagic ||
                             static_cast<long>(fsInfo.f_type) == kExfatMagic);
    for (const std::string& source : sources) {
        struct stat s {};
        if (::stat(source.c_str(), &s) != 0) continue;
        if (::stat(path.c_str(), &existing) == 0 && existing.st_dev == s.st_dev &&
            existing.st_ino == s.st_ino) {
            return path + " is one of the recordings";
        }
        if (memoryCard && s.st_dev == info.st_dev) {
            return "will not write on the memory card the recordings come from: choose another "
                   "folder";
        }
    }
    if (!cardRoot.empty()) {
        const fs::path root = fs::canonical(cardRoot, ec);
        if (!ec) {
            auto r = root.begin();
            auto f = realFolder.begin();
            for (; r != root.end() && f != realFolder.end() && *r == *f; ++r, ++f) {
            }
            // Trailing empty component of a root written with "/" at its end.
            while (r != root.end() && r->empty()) ++r;
            if (r == root.end()) {
                return "will not write on the card (" + root.string() +
                       "): choose a folder outside it";
            }
        }
    }
    return {};
}

ClipWriter::~ClipWriter() {
    if (!done_) Abandon();
}

bool ClipWriter::writeFailed(int code, std::string* error) {
    if (error) *error = "cannot write " + path_ + ": " + AvText(code);
    return false;
}

bool ClipWriter::Open(const std::string& path, const ClipVideoSettings& video,
                      const ClipSoundSettings* sound,
                      const std::vector<std::pair<std::string, std::string>>& tags,
                      std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Abandon();
        return false;
    };
    path_ = path;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 200) name.resize(200);
    // Hidden while it is written, and never a name another program is waiting for.
    std::string pattern = folder + "/." + name + ".part-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail("cannot write into " + folder + ": " + std::strerror(errno));
    temporary_ = pattern;
    ::fchmod(fd, 0666 & ~CreationMask());
    ::close(fd);

    const std::string url = "file:" + temporary_;
    if (avformat_alloc_output_context2(&fmt_, nullptr, "mp4", url.c_str()) < 0 || !fmt_) {
        return fail("cannot make an MP4 file");
    }
    const bool globalHeader = fmt_->oformat->flags & AVFMT_GLOBALHEADER;

    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264) return fail("no H.264 encoder (libx264) in this FFmpeg");
    video_ = avcodec_alloc_context3(x264);
    if (!video_) return fail("out of memory");
    video_->width = video.width;
    video_->height = video.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->framerate = video.frameRate;
    video_->time_base = av_inv_q(video.frameRate);
    video_->sample_aspect_ratio = AVRational{1, 1};
    video_->colorspace = video.colourSpace;
    video_->color_primaries = video.primaries;
    video_->color_trc = video.transfer;
    video_->color_range = AVCOL_RANGE_MPEG;
    // One encoding thread per core (x264 itself would take half as many again, each holding
    // pictures of its own). On two cores or fewer the lookahead, about a third of the work at
    // "veryfast" and otherwise one thread's alone, is split over two threads (its decisions move
    // very little: 0.2 % in size and the same PSNR on the benchmark's recording), and it hands
    // over through a buffer of one picture instead of threads + B-frames (at 1080p each picture
    // it holds costs 6 MB; the encoded bits do not depend on that buffer).
    const int cores = std::clamp(av_cpu_count(), 1, 16);
    video_->thread_count = cores;
    if (globalHeader) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", video.preset.c_str(), 0);
    av_dict_set(&options, "crf", std::to_string(video.crf).c_str(), 0);
    // No statistics on stderr.
    av_dict_set(&options, "x264-params",
                cores <= 2 ? "log=-1:sync-lookahead=1:lookahead-threads=2" : "log=-1", 0);
    int ret = avcodec_open2(video_, x264, &options);
    av_dict_free(&options);
    if (ret < 0) return fail("cannot open the H.264 encoder: " + AvText(ret));
    videoStream_ = avformat_new_stream(fmt_, nullptr);
    if (!videoStream_) return fail("out of memory");
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video.frameRate;
    avcodec_parameters_from_context(videoStream_->codecpar, video_);

    if (sound) {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac) return fail("no AAC encoder in this FFmpeg");
        audio_ = avcodec_alloc_context3(aac);
        if (!audio_) return fail("out of memory");
        audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio_->sample_rate = sound->sampleRate;
        av_channel_layout_default(&audio_->ch_layout, sound->channels);
        audio_->bit_rate = sound->channels > 1 ? 128000 : 96000;
        audio_->time_base = AVRational{1, sound->sampleRate};
        if (globalHeader) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = avcodec_open2(audio_, aac, nullptr);
        if (ret < 0) return fail("cannot open the AAC encoder: " + AvText(ret));
        audioStream_ = avformat_new_stream(fmt_, nullptr);
        if (!audioStream_) return fail("out of memory");
        audioStream_->time_base = audio_->time_base;
        avcodec_parameters_from_context(audioStream_->codecpar, audio_);
    }
    for (const auto& [key, value] : tags) {
        if (!value.empty()) av_dict_set(&fmt_->metadata, key.c_str(), value.c_str(), 0);
    }

    ret = avio_open(&fmt_->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) return fail("cannot write " + temporary_ + ": " + AvText(ret));
    av_dict_set(&options, "movflags", "+faststart", 0);
    ret = avformat_write_header(fmt_, &options);
    av_dict_free(&options);
    if (ret < 0) {
        writeFailed(ret, error);
        Abandon();
        return false;
    }
    headerWritten_ = true;
    packet_ = av_packet_alloc();
    if (!packet_) return fail("out of memory");
    return true;
}

int ClipWriter::SoundFrameSize() const {
    return audio_ && audio_->frame_size > 0 ? audio_->frame_size : 1024;
}

bool ClipWriter::drain(AVCodecContext* codec, AVStream* stream, std::string* error) {
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) {
            if (error) *error = "encoding failed: " + AvText(got);
            return false;
        }
        // A picture lasts one frame interval, the last one too.
        if (packet_->duration <= 0 && codec == video_) packet_->duration = 1;
        av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        const int written = av_interleaved_write_frame(fmt_, packet_);
        if (written < 0) return writeFailed(written, error);
    }
}

bool ClipWriter::WriteVideo(AVFrame* frame, std::string* error) {
    const int sent = avcodec_send_frame(video_, frame);
    if (sent < 0) {
        if (error) *error = "encoding failed: " + AvText(sent);
        return false;
    }
    return drain(video_, videoStream_, error);
}

bool ClipWriter::WriteSound(AVFrame* frame, std::string* error) {
    if (!audio_) return true;
    const int sent = avcodec_send_frame(audio_, frame);
    if (sent < 0) {
        if (error) *error = "encoding the sound failed: " + AvText(sent);
        return false;
    }
    return drain(audio_, audioStream_, error);
}

bool ClipWriter::Finish(std::string* error) {
    const auto fail = [&] {
        Abandon();
        return false;
    };
    if (!fmt_ || !headerWritten_) return fail();
    for (auto [codec, stream] :
         {std::pair{video_, videoStream_}, std::pair{audio_, audioStream_}}) {
        if (!codec) continue;
        avcodec_send_frame(codec, nullptr);
        if (!drain(codec, stream, error)) return fail();
    }
    int ret = av_write_trailer(fmt_);
    if (ret < 0) {
        writeFailed(ret, error);
        return fail();
    }
    ret = avio_closep(&fmt_->pb);
    if (ret < 0) {
        writeFailed(ret, error);
        return fail();
    }
    // On the disk before it takes the final name.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int code = errno;
        if (fd >= 0) ::close(fd);
        if (error) *error = "cannot write " + path_ + ": " + std::strerror(code);
        return fail();
    }
    ::close(fd);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        if (error) *error = "cannot name the clip " + path_ + ": " + std::strerror(errno);
        return fail();
    }
    done_ = true;
    temporary_.clear();
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_packet_free(&packet_);
    avformat_free_context(fmt_);
    fmt_ = nullptr;
    return true;
}

void ClipWriter::Abandon() {
    if (fmt_) {
        if (fmt_->pb) avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
        fmt_ = nullptr;
    }
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_packet_free(&packet_);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    done_ = true;
}

}  // namespace nv
