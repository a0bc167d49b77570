#pragma once
// Reading one stream of a recording for an export: a camera's pictures by time, or its sound
// frame by frame. Each reader has its own demuxer that skips the other streams, so the cameras
// and the sound of one file are read side by side without packet queues. Each camera decodes on
// a thread of its own, a few pictures ahead: one decoding thread per camera costs far less
// memory than a decoder's frame threads, which each hold pictures of their own.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "export/clip_layout.h"

struct SwsContext;

namespace nv {

class StreamReader {
  public:
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    AVStream* Stream() const { return stream_; }
    AVCodecContext* Codec() const { return codec_; }

  protected:
    StreamReader() = default;
    // stream < 0: the first video stream. False with a reason when the file cannot be read or
    // has no such stream, or nothing decodes it.
    bool open(const std::string& path, int stream, AVMediaType type, std::string* error);
    // Seconds of the recording of a timestamp of the stream.
    double seconds(std::int64_t ts) const;
    std::int64_t timestamp(double seconds) const;
    // The next decoded frame; false at the end of the stream (or after a read error).
    bool decode(AVFrame* frame);
    void seek(double seconds);

    AVFormatContext* fmt_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    double start_ = 0;  // the container's first time, shown as 0
    bool draining_ = false;
    bool ended_ = false;
};

class PictureReader : public StreamReader {
  public:
    static std::unique_ptr<PictureReader> Open(const std::string& path, int stream,
                                               std::string* error);
    ~PictureReader();

    // Size as meant to be seen (sample aspect applied), and frame rate (0/1 when unknown).
    PictureSize DisplaySize() const;
    AVRational FrameRate() const;

    // Starts decoding on the reader's thread from the key frame at or before `at` (seconds of
    // the recording): a container whose seek lands after it is stepped further back. Pictures
    // before `at` are decoded and dropped unseen; the others are scaled on that thread to
    // `size` in limited-range YUV 4:2:0 (even sizes).
    void Start(double at, PictureSize size);
    // The picture shown at `at`, scaled: the last one starting at or before it. Times only move
    // forward; past the last picture it stays. Null when the stream gave no picture at all.
    const AVFrame* PictureAt(double at);

  private:
    struct Decoded {
        AVFrame* frame = nullptr;
        double time = 0;
    };
    void decodeLoop(double start);
    // Decodes the next picture; false at the end.
    bool decodeOne(Decoded* out, double previous);
    // The picture scaled, in place of the decoded one; false when it cannot be.
    bool scale(Decoded* picture);
    // Waits for the next picture; false when there is none any more.
    bool peek();

    PictureSize size_;
    SwsContext* sws_ = nullptr;
    bool swsFullRange_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Decoded> queue_;
    std::vector<AVFrame*> spare_;  // scaled pictures shown and given back, to be written again
    bool finished_ = false;        // the thread has put its last picture
    bool quit_ = false;
    AVFrame* current_ = nullptr;
};

class SoundReader : public StreamReader {
  public:
    static std::unique_ptr<SoundReader> Open(const std::string& path, int stream,
                                             std::string* error);
    // Reads from at or before `at`.
    void Start(double at);
    // The next frame of samples and the time of its first sample; false at the end.
    bool Next(AVFrame* frame, double* startSec);

  private:
    double expected_ = -1;  // where the next frame starts when it carries no time
};

}  // namespace nv
