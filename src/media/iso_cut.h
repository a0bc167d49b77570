#pragma once
// The top-level boxes of an ISO base-media file, read the way a recording cut short by a power
// loss needs them read: the recorder writes "ftyp", then "mdat" with its size still 0 (or a
// placeholder), then the media data, and the index ("moov") only when it closes the file.

#include <cstdint>
#include <string>

namespace nv {

struct IsoTopLevel {
    bool iso = false;  // starts with an "ftyp" box
    std::string ftyp;  // that box, whole (at most a few hundred bytes)
    bool moov = false;
    std::int64_t moovOffset = -1, moovSize = 0;
    bool mdat = false;
    std::int64_t mdatOffset = -1;   // the first "mdat" box's header
    std::int64_t mdatPayload = -1;  // its first data byte
    // Where its data ends as far as the file holds it: the declared end, or the end of the file
    // when the size is 0 (up to the end), a placeholder, or runs past the end.
    std::int64_t mdatDataEnd = -1;
    bool mdatPastEnd = false;  // a placeholder size, or one running past the end
};

// Reads the top-level boxes of the open file fd of size bytes. Never reads more than the box
// headers and the "ftyp".
IsoTopLevel InspectIsoTopLevel(int fd, std::int64_t size);

// A recording cut short: an "ftyp" and an "mdat" without a "moov", or an "mdat" running past
// the end of the file.
inline bool IsCutShortIso(const IsoTopLevel& top) {
    return top.iso && top.mdat && (!top.moov || top.mdatPastEnd);
}

}  // namespace nv
