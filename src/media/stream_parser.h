#pragma once
// The stream parser of a recording file: its outputs (the cameras in file order, the sound) and
// its metadata records. Loading an ISO file reads only its index (other containers have their
// streams probed from their first packets); the records are read sample by sample from the
// metadata track, so reading them never touches the video.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/metadata_reader.h"

struct AVInputFormat;

namespace nv {

enum class AudioKind { None, Compressed, Pcm };

struct ParserOutput {
    enum class Type { Video, Audio };
    std::string name;  // "Video 1", "Video 2", "Audio"
    Type type = Type::Video;
    int streamIndex = -1;  // index of the container stream
    bool pcm = false;      // audio outputs: offers PCM
    int width = 0, height = 0;
};

// The cameras of a recording: the first two video tracks in file order; further ones are not
// shown.
inline constexpr int kMaxCameras = 2;
// The longest recording accepted: a day. A file claiming more is damaged.
inline constexpr std::int64_t kMaxRecordingMs = 24LL * 60 * 60 * 1000;

// Handler name of the metadata track the recorder writes.
inline constexpr const char* kMetadataHandler = "Recorder telemetry";

class StreamParser : public IMetadataReader {
  public:
    StreamParser();
    ~StreamParser() override;
    StreamParser(const StreamParser&) = delete;
    StreamParser& operator=(const StreamParser&) = delete;

    // 0: every output; 1: no audio output (a second engine on the same file stays silent).
    void SetOption(std::uint8_t option) { option_ = option; }
    std::uint8_t Option() const { return option_; }

    // Opens a recording in any container libavformat reads, told by its content. False when the
    // file is not a regular file, is no container libavformat reads, or claims to last more than
    // kMaxRecordingMs. Records come only from ISO files (mp4, mov).
    bool Load(const std::string& path, std::string* error = nullptr);

    const std::vector<ParserOutput>& Outputs() const { return outputs_; }
    int VideoOutputCount() const;
    AudioKind AudioOutputKind() const;  // of the exposed outputs (none with option 1)
    AudioKind FileAudioKind() const { return fileAudio_; }  // whatever the option
    std::int64_t DurationMs() const { return durationMs_; }
    // The container found by Load; null before.
    const AVInputFormat* Format() const { return format_; }
    bool HasMetadataTrack() const { return metadataStream_ >= 0; }
    std::size_t RecordCount() const;

    // IMetadataReader: the next record in time order; kRecordReadEnd after the last one.
    int ReadRecord(std::uint8_t* buffer, std::int32_t* length, std::int32_t* timeMs) override;
    // Starts the records again from the first.
    void RewindRecords() { nextRecord_ = 0; }

    // Bytes read from the file so far (index and records).
    std::uint64_t BytesRead() const;

  private:
    struct Sample {
        std::int64_t pos;
        std::int32_t size;
        std::int32_t timeMs;
    };
    struct Io;

    std::uint8_t option_ = 1;
    std::unique_ptr<Io> io_;
    const AVInputFormat* format_ = nullptr;
    std::vector<ParserOutput> outputs_;
    AudioKind fileAudio_ = AudioKind::None;
    std::int64_t durationMs_ = 0;
    int metadataStream_ = -1;
    std::vector<Sample> samples_;
    std::size_t nextRecord_ = 0;
};

}  // namespace nv
