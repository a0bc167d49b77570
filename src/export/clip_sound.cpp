#include "export/clip_sound.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "export/clip_reader.h"

namespace nv {

ClipSound::ClipSound(std::vector<SoundSpan> spans, const ClipSoundSettings& settings,
                     ClipWriter* writer)
    : spans_(std::move(spans)), settings_(settings), writer_(writer) {
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings_.channels, 4096);
    in_ = av_frame_alloc();
    out_ = av_frame_alloc();
    scratch_.resize(static_cast<std::size_t>(settings_.channels));
}

ClipSound::~ClipSound() {
    swr_free(&swr_);
    av_audio_fifo_free(fifo_);
    av_frame_free(&in_);
    av_frame_free(&out_);
}

bool ClipSound::openSpan() {
    reader_.reset();
    swr_free(&swr_);
    begun_ = false;
    spanOpen_ = true;
    const SoundSpan& span = spans_[current_];
    if (span.path.empty() || span.stream < 0) return true;
    std::string ignored;  // a recording whose sound cannot be read gives silence
    reader_ = SoundReader::Open(span.path, span.stream, &ignored);
    if (reader_) reader_->Start(span.from);
    return true;
}

void ClipSound::push(const std::uint8_t* const* data, int count) {
    const SoundSpan& span = spans_[current_];
    const std::int64_t room = span.end - pushed_;
    const int n = static_cast<int>(std::min<std::int64_t>(count, room));
    if (n <= 0) return;
    av_audio_fifo_write(fifo_, reinterpret_cast<void**>(const_cast<std::uint8_t**>(data)), n);
    pushed_ += n;
}

void ClipSound::pushSilence(std::int64_t count) {
    const int chunk = 4096;
    for (auto& plane : scratch_) plane.assign(chunk, 0.0f);
    std::vector<const std::uint8_t*> planes;
    for (auto& plane : scratch_)
        planes.push_back(reinterpret_cast<const std::uint8_t*>(plane.data()));
    while (count > 0 && pushed_ < spans_[current_].end) {
        const int n = static_cast<int>(std::min<std::int64_t>(count, chunk));
        push(planes.data(), n);
        count -= n;
    }
}

bool ClipSound::convert(const AVFrame* frame, int skip) {
    if (!swr_) {
        AVChannelLayout inLayout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            frame->ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
        } else {
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        }
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, settings_.channels);
        const int made = swr_alloc_set_opts2(
            &swr_, &outLayout, AV_SAMPLE_FMT_FLTP, settings_.sampleRate, &inLayout,
            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (made < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
    }
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    const int bytes = av_get_bytes_per_sample(format);
    const int channels = frame->ch_layout.nb_channels;
    if (channels <= 0 || bytes <= 0) return false;
    std::vector<const std::uint8_t*> in;
    if (av_sample_fmt_is_planar(format)) {
        for (int c = 0; c < channels; ++c) in.push_back(frame->extended_data[c] + skip * bytes);
    } else {
        in.push_back(frame->data[0] + static_cast<std::ptrdiff_t>(skip) * bytes * channels);
    }
    const int count = frame->nb_samples - skip;
    const int room = swr_get_out_samples(swr_, count);
    if (room <= 0) return true;
    std::vector<std::uint8_t*> out;
    for (auto& plane : scratch_) {
        plane.resize(static_cast<std::size_t>(room));
        out.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
    }
    const int got = swr_convert(swr_, out.data(), room, in.data(), count);
    if (got > 0) push(const_cast<const std::uint8_t* const*>(out.data()), got);
    return true;
}

bool ClipSound::FillTo(std::int64_t until, std::string* error) {
    until = std::min(until, spans_.empty() ? 0 : spans_.back().end);
    while (pushed_ < until) {
        SoundSpan& span = spans_[current_];
        if (pushed_ >= span.end) {
            if (current_ + 1 >= spans_.size()) break;
            ++current_;
            spanOpen_ = false;
            continue;
        }
        if (!spanOpen_) openSpan();
        if (!reader_) {
            pushSilence(until - pushed_);
            continue;
        }
        double start = 0;
        if (!reader_->Next(in_, &start)) {
            // The recording's sound ended early: what the resampler holds, then silence.
            if (swr_) {
                for (auto& plane : scratch_) plane.resize(4096);
                std::vector<std::uint8_t*> out;
                for (auto& plane : scratch_)
                    out.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
                const int got = swr_convert(swr_, out.data(), 4096, nullptr, 0);
                if (got > 0) push(const_cast<const std::uint8_t* const*>(out.data()), got);
            }
            reader_.reset();
            continue;
        }
        const int rate = in_->sample_rate > 0 ? in_->sample_rate : settings_.sampleRate;
        const std::int64_t first = std::llround((start - span.from) * rate);
        const int n = in_->nb_samples;
        if (n <= 0 || first + n <= 0) continue;  // before the in point
        const int skip = first < 0 ? static_cast<int>(-first) : 0;
        if (!begun_) {
            begun_ = true;
            // Sound that starts after the in point: silence until it does.
            if (first > 0) {
                pushSilence(std::llround(static_cast<double>(first) * settings_.sampleRate / rate));
            }
        }
        if (!convert(in_, skip)) reader_.reset();
    }
    return encode(false, error);
}

bool ClipSound::encode(bool all, std::string* error) {
    const int size = writer_->SoundFrameSize();
    while (av_audio_fifo_size(fifo_) >= size || (all && av_audio_fifo_size(fifo_) > 0)) {
        const int n = std::min(size, av_audio_fifo_size(fifo_));
        av_frame_unref(out_);
        out_->format = AV_SAMPLE_FMT_FLTP;
        out_->nb_samples = n;
        out_->sample_rate = settings_.sampleRate;
        av_channel_layout_default(&out_->ch_layout, settings_.channels);
        if (av_frame_get_buffer(out_, 0) < 0) {
            if (error) *error = "out of memory";
            return false;
        }
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(out_->data), n);
        out_->pts = sent_;
        sent_ += n;
        if (!writer_->WriteSound(out_, error)) return false;
    }
    return true;
}

bool ClipSound::Finish(std::string* error) {
    if (!FillTo(spans_.empty() ? 0 : spans_.back().end, error)) return false;
    return encode(true, error);
}

}  // namespace nv
