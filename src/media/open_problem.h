#pragma once
// Why a file cannot be played, in a few words for the user: the message box only says "Loading
// Error.", the list row and the terminal say why.

#include <string>

namespace nv {

inline constexpr const char* kProblemEmpty = "empty file";
inline constexpr const char* kProblemNotVideo = "not a video file";
inline constexpr const char* kProblemCutShort = "cut short \u2014 can be recovered";
inline constexpr const char* kProblemCodecPrefix = "codec not supported: ";
inline constexpr const char* kProblemMissing = "file not found";
inline constexpr const char* kProblemUnreadable = "cannot be read";

// Looks at a file that failed to open: empty; an ISO file whose recording was cut short (a
// "ftyp" and an "mdat" but no "moov", or an "mdat" running past the end of the file); content
// no demuxer takes, or a container without pictures; pictures no decoder here reads; else
// "cannot be read". Reads the top-level boxes and what a demuxer needs to tell its streams.
std::string OpenFailureReason(const std::string& path);

}  // namespace nv
