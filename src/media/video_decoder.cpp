#include "media/video_decoder.h"

#include "media/container.h"
#include "media/frame_convert.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

#include <sys/stat.h>

#include <QByteArray>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace nv {

Q_LOGGING_CATEGORY(lcDecoder, "nuvoviewer.media.decoder", QtWarningMsg)

namespace {

// Up to this size a camera decodes on its own thread alone: every camera already has one, and
// frame threads would each hold pictures of their own. Larger pictures get a second thread.
constexpr int kSingleThreadPixels = 1920 * 1088;

bool HardwareWanted() {
    const QByteArray v = qgetenv("NUVOVIEWER_HWDEC").trimmed().toLower();
    return !(v == "no" || v == "0" || v == "off" || v == "software");
}

// The machine's VA-API device, opened once for every decoder of the run; null when there is no
// render node or no driver for it.
AVBufferRef* SharedVaapiDevice() {
    static std::once_flag once;
    static AVBufferRef* device = nullptr;
    std::call_once(once, [] {
        std::error_code ec;
        std::vector<std::string> nodes;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
            const std::string name = entry.path().filename().string();
            struct stat st {};
            if (name.rfind("renderD", 0) == 0 && ::stat(entry.path().c_str(), &st) == 0 &&
                S_ISCHR(st.st_mode)) {
                nodes.push_back(entry.path().string());
            }
        }
        std::sort(nodes.begin(), nodes.end());
        for (const std::string& node : nodes) {
            if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) >=
                0) {
                qCInfo(lcDecoder, "VA-API device %s", node.c_str());
                return;
            }
            qCInfo(lcDecoder, "VA-API: no driver for %s", node.c_str());
        }
        if (nodes.empty()) qCInfo(lcDecoder, "VA-API: no render node in /dev/dri");
    });
    return device;
}

bool CodecOnCard(AVCodecID id) {
    return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC;
}

const AVCodecHWConfig* VaapiConfig(const AVCodec* codec) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config) return nullptr;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) &&
            config->device_type == AV_HWDEVICE_TYPE_VAAPI) {
            return config;
        }
    }
}

// The card's format when the decoder offers it (its profile is supported); otherwise the first
// software format, so the stream still decodes.
AVPixelFormat ChooseFormat(AVCodecContext*, const AVPixelFormat* formats) {
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_VAAPI) return *f;
    }
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*f);
        if (d && !(d->flags & AV_PIX_FMT_FLAG_HWACCEL)) return *f;
    }
    return AV_PIX_FMT_NONE;
}

// Errors that say the stream's bytes are bad or the decoder wants more: not the card's fault.
bool StreamResult(int error) {
    return error >= 0 || error == AVERROR(EAGAIN) || error == AVERROR_EOF ||
           error == AVERROR_INVALIDDATA;
}

}  // namespace

bool VaapiDeviceAvailable() {
    return HardwareWanted() && SharedVaapiDevice() != nullptr;
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const AVStream* stream, HardwareUse use) {
    if (!stream || !stream->codecpar) return nullptr;
    std::unique_ptr<VideoDecoder> d(new VideoDecoder);
    d->stream_ = stream;
    const bool tryCard = use == HardwareUse::kAuto && CodecOnCard(stream->codecpar->codec_id) &&
                         HardwareWanted() && SharedVaapiDevice();
    if (tryCard && d->openContext(true)) return d;
    if (!d->openContext(false)) return nullptr;
    qCInfo(lcDecoder, "stream %d: software decoder", stream->index);
    return d;
}

VideoDecoder::~VideoDecoder() {
    av_frame_free(&hwFrame_);
}

bool VideoDecoder::openContext(bool hardware) {
    ctx_.reset();
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!codec) return false;
    const AVCodecHWConfig* config = hardware ? VaapiConfig(codec) : nullptr;
    if (hardware && !config) return false;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream_->codecpar) < 0) return false;
    ctx->pkt_timebase = stream_->time_base;
    if (hardware) {
        hardwareTried_ = true;
        ctx->hw_device_ctx = av_buffer_ref(SharedVaapiDevice());
        if (!ctx->hw_device_ctx) return false;
        ctx->get_format = ChooseFormat;
        ctx->thread_count = 1;
    } else if (ctx->width * ctx->height > kSingleThreadPixels) {
        ctx->thread_count = 2;
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    } else {
        ctx->thread_count = 1;
    }
    int opened = 0;
    {
        std::lock_guard lock(CodecSetupMutex());
        opened = avcodec_open2(ctx.get(), codec, nullptr);
    }
    if (opened < 0) {
        if (hardware) qCInfo(lcDecoder, "stream %d: VA-API decoder did not open", stream_->index);
        return false;
    }
    ctx_ = std::move(ctx);
    return true;
}

void VideoDecoder::fallBack(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    qCInfo(lcDecoder, "stream %d: VA-API failed (%s); software decoder from the next key frame",
           stream_->index, text);
    hardwareFrames_ = false;
    av_frame_unref(hwFrame_);
    openContext(false);
    waitForKey_ = true;
}

int VideoDecoder::Send(const AVPacket* packet) {
    if (!ctx_) return AVERROR(EINVAL);
    // Pictures after the card failed need their key frame first.
    if (waitForKey_) {
        if (packet && !(packet->flags & AV_PKT_FLAG_KEY)) return 0;
        waitForKey_ = false;
    }
    const int ret = avcodec_send_packet(ctx_.get(), packet);
    if (ctx_->hw_device_ctx && !StreamResult(ret)) {
        fallBack(ret);
        return Send(packet);
    }
    return ret;
}

int VideoDecoder::Receive(AVFrame* frame) {
    if (!ctx_) return AVERROR(EINVAL);
    const int ret = avcodec_receive_frame(ctx_.get(), frame);
    if (ret < 0) {
        if (ctx_->hw_device_ctx && !StreamResult(ret)) {
            fallBack(ret);
            return AVERROR(EAGAIN);
        }
        return ret;
    }
    if (frame->format != AV_PIX_FMT_VAAPI) return 0;
    if (!hwFrame_ && !(hwFrame_ = av_frame_alloc())) {
        av_frame_unref(frame);
        return AVERROR(ENOMEM);
    }
    av_frame_unref(hwFrame_);
    av_frame_move_ref(hwFrame_, frame);
    int copied = av_hwframe_transfer_data(frame, hwFrame_, 0);
    if (copied >= 0) copied = av_frame_copy_props(frame, hwFrame_);
    av_frame_unref(hwFrame_);
    if (copied < 0) {
        av_frame_unref(frame);
        fallBack(copied);
        return AVERROR(EAGAIN);
    }
    if (!hardwareFrames_) qCInfo(lcDecoder, "stream %d: VA-API decoder", stream_->index);
    hardwareFrames_ = true;
    return 0;
}

void VideoDecoder::Flush() {
    if (ctx_) avcodec_flush_buffers(ctx_.get());
}

std::vector<CameraDecoder> ProbeCameraDecoders(const std::string& path,
                                               const std::vector<int>& streams) {
    AVFormatContext* fmt = OpenContainerFile(path, nullptr);
    if (!fmt) return {};
    std::vector<CameraDecoder> out;
    std::vector<std::unique_ptr<VideoDecoder>> decoders;
    for (int index : streams) {
        CameraDecoder c;
        std::unique_ptr<VideoDecoder> d;
        if (index >= 0 && static_cast<unsigned>(index) < fmt->nb_streams) {
            const AVCodecParameters* par = fmt->streams[index]->codecpar;
            c.codec = avcodec_get_name(par->codec_id);
            c.width = par->width;
            c.height = par->height;
            d = VideoDecoder::Open(fmt->streams[index]);
        }
        c.decoder = d ? "software" : "none";
        out.push_back(c);
        decoders.push_back(std::move(d));
    }
    // A few seconds of packets at most: every camera shows a picture well before.
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<bool> done(streams.size(), false);
    for (int n = 0; pkt && frame && n < 1000 && av_read_frame(fmt, pkt) >= 0; ++n) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (pkt->stream_index != streams[i] || done[i] || !decoders[i]) continue;
            decoders[i]->Send(pkt);
            if (decoders[i]->Receive(frame) == 0) {
                done[i] = true;
                out[i].decoder = decoders[i]->Name();
                av_frame_unref(frame);
            }
        }
        av_packet_unref(pkt);
        if (std::find(done.begin(), done.end(), false) == done.end()) break;
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    decoders.clear();
    avformat_close_input(&fmt);
    return out;
}

const char* VideoDecoder::Name() const {
    return hardwareFrames_ ? "vaapi" : "software";
}

}  // namespace nv
