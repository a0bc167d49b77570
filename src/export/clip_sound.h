#pragma once
// The clip's sound: each recording's piece cut to the sample at its in point, converted to the
// clip's rate and channels, silence where a recording has no sound (or its sound ends early),
// and every piece exactly as long as its pictures, so sound and pictures never drift apart.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
}

#include "export/clip_writer.h"

struct SwrContext;

namespace nv {

class SoundReader;

struct SoundSpan {
    std::string path;  // empty or stream < 0: silence
    int stream = -1;
    double from = 0;                  // seconds of the recording at the span's first sample
    std::int64_t begin = 0, end = 0;  // samples of the clip
};

class ClipSound {
  public:
    ClipSound(std::vector<SoundSpan> spans, const ClipSoundSettings& settings, ClipWriter* writer);
    ~ClipSound();
    ClipSound(const ClipSound&) = delete;
    ClipSound& operator=(const ClipSound&) = delete;

    // Produces the clip's sound up to sample `until` and encodes every whole frame of it.
    bool FillTo(std::int64_t until, std::string* error);
    // The rest up to the last span's end, and the last (short) frame.
    bool Finish(std::string* error);

  private:
    bool openSpan();
    void push(const std::uint8_t* const* data, int count);
    void pushSilence(std::int64_t count);
    bool convert(const AVFrame* frame, int skip);
    bool encode(bool all, std::string* error);

    std::vector<SoundSpan> spans_;
    ClipSoundSettings settings_;
    ClipWriter* writer_;
    std::size_t current_ = 0;
    bool spanOpen_ = false;
    std::unique_ptr<SoundReader> reader_;
    SwrContext* swr_ = nullptr;
    bool begun_ = false;  // the span's first frame was placed
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* in_ = nullptr;
    AVFrame* out_ = nullptr;
    std::vector<std::vector<float>> scratch_;
    std::int64_t pushed_ = 0;  // samples of the clip put into the fifo
    std::int64_t sent_ = 0;    // samples handed to the encoder
};

}  // namespace nv
