#pragma once
// Opening a media file with libavformat: the container is told by the file's content, whatever
// its name says, and the demuxer is kept to that one file.

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;
struct AVDictionary;

namespace nv {

// ISO base-media files (mp4, mov, 3gp): their index lists every sample, so they are read from it
// alone; other containers have their streams probed from their first packets.
bool IsIsoFormat(const AVInputFormat* format);

// An io_open callback that opens nothing. A playlist, a concatenation list or a stream
// description on a card would otherwise make the demuxer read other files or the network.
int RefuseNestedOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                     AVDictionary** options);

// Opens a regular file by name with format (null: probed from the content), refusing every
// further file the demuxer asks for; streams of a container without a full index are probed.
// Null when the file is not a regular file or cannot be opened.
AVFormatContext* OpenContainerFile(const std::string& path, const AVInputFormat* format);

// Prepares a context on custom I/O: nested opens refused. Then avformat_open_input with a null
// name probes the content only.
void ConfineToOwnInput(AVFormatContext* fmt);

// Finishes an open: a container without a full index has its streams probed. False when that
// fails.
bool ProbeStreamsIfNeeded(AVFormatContext* fmt);

// Where the container's clock starts, in 100-ns units: times are shown from there. 0 for ISO
// files, whose tracks start at 0 by their edit lists.
std::int64_t ContainerStart(const AVFormatContext* fmt);

}  // namespace nv
