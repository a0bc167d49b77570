#pragma once
// The exported file: H.264 (libx264) and AAC (FFmpeg's own encoder) in an MP4 whose index sits
// at the front (+faststart). It is written under a temporary name in the destination folder and
// renamed when complete; a failure or a cancel removes it, so no partial clip is ever left.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace nv {

struct ClipVideoSettings {
    int width = 0, height = 0;
    AVRational frameRate{30, 1};
    std::string preset = "veryfast";
    int crf = 20;
    AVColorSpace colourSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
};

struct ClipSoundSettings {
    int sampleRate = 48000;
    int channels = 1;
};

class ClipWriter {
  public:
    ClipWriter() = default;
    ~ClipWriter();  // an unfinished file is removed
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    // Creates the temporary file beside `path` and opens the encoders; tags are the file's
    // metadata ("creation_time", "location", "comment"). sound: null for a clip without sound.
    bool Open(const std::string& path, const ClipVideoSettings& video,
              const ClipSoundSettings* sound,
              const std::vector<std::pair<std::string, std::string>>& tags, std::string* error);

    // A picture in YUV 4:2:0 at the clip's size; pts counts pictures from 0. The writer may
    // keep a reference until the encoder has taken it.
    bool WriteVideo(AVFrame* frame, std::string* error);
    // Planar float samples at the sound settings; pts counts samples from 0.
    bool WriteSound(AVFrame* frame, std::string* error);
    // The encoder's frame size in samples (1024 for AAC).
    int SoundFrameSize() const;
    bool HasSound() const { return audio_ != nullptr; }

    // Drains the encoders, writes the index, and renames the file into place.
    bool Finish(std::string* error);
    // Stops and removes the temporary file.
    void Abandon();

    const std::string& TemporaryPath() const { return temporary_; }

  private:
    bool drain(AVCodecContext* codec, AVStream* stream, std::string* error);
    bool writeFailed(int code, std::string* error);

    std::string path_;
    std::string temporary_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool headerWritten_ = false;
    bool done_ = false;
};

// Why an output path cannot take a clip, or empty when it can: the folder must exist and be a
// folder, the path may not be a source, inside the card's root, or on a memory card's file
// system (FAT, exFAT) that holds a source.
std::string OutputPathProblem(const std::string& path, const std::vector<std::string>& sources,
                              const std::string& cardRoot);

}  // namespace nv
