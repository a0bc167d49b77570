/*
 * Follows the chain of top-level boxes in an open file and notes where the first mdat and the
 * first moov that fits lie, and whether the mdat's size holds up. Each box's size gives the place
 * of the next header, so the walk ends at the first size that cannot be right, and boxes behind it
 * go unseen. Reads name their own offset, which leaves the descriptor's position alone.
 */
#include "media/iso_cut.h"

#include <unistd.h>

namespace nv {
namespace {

std::uint64_t BigEndian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

bool Printable(const unsigned char* p) {
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    }
    return true;
}

}  // namespace

IsoTopLevel InspectIsoTopLevel(int fd, std::int64_t size) {
    IsoTopLevel top;
    std::int64_t at = 0;
    // Enough for any real file; a forged chain of tiny boxes ends here.
    for (int boxes = 0; boxes < 100000 && at + 8 <= size; ++boxes) {
        unsigned char head[16];
        const ssize_t n = ::pread(fd, head, sizeof head, at);
        if (n < 8) break;
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (boxes == 0) {
            if (type != "ftyp") return top;
            top.iso = true;
        }
        std::uint64_t boxSize = BigEndian(head, 4);
        std::uint64_t header = 8;
        // Size 1 puts the real size in the 8 bytes after the type. If the file ends before them,
        // the 0 set here falls below the 16-byte header and counts as a placeholder.
        if (boxSize == 1) {
            header = 16;
            boxSize = n < 16 ? 0 : BigEndian(head + 8, 8);
        } else if (boxSize == 0) {
            boxSize = static_cast<std::uint64_t>(size - at);  // up to the end of the file
        }
        const std::uint64_t left = static_cast<std::uint64_t>(size - at);
        if (type == "mdat" && !top.mdat) {
            top.mdat = true;
            top.mdatOffset = at;
            top.mdatPayload = at + static_cast<std::int64_t>(header);
            top.mdatDataEnd = size;
            // A placeholder size (shorter than its header, or past the end): the data runs on.
            if (boxSize < header || boxSize > left) {
                top.mdatPastEnd = true;
            } else {
                top.mdatDataEnd = at + static_cast<std::int64_t>(boxSize);
            }
            if (top.mdatPayload > size) top.mdatPayload = size;
        }
        if (type == "moov" && !top.moov && boxSize >= header && boxSize <= left) {
            top.moov = true;
            top.moovOffset = at;
            top.moovSize = static_cast<std::int64_t>(boxSize);
        }
        if (type == "ftyp" && boxes == 0 && boxSize >= 8 && boxSize <= 1024 && boxSize <= left) {
            top.ftyp.resize(boxSize);
            if (::pread(fd, top.ftyp.data(), boxSize, 0) != static_cast<ssize_t>(boxSize)) {
                top.ftyp.clear();
            }
        }
        // A size of at least the header moves the walk on, and one within left keeps at from
        // passing size.
        if (boxSize < header || boxSize > left) break;
        // An "mdat" whose placeholder size ends inside the media data: what follows is not a box.
        if (type == "mdat" && !top.mdatPastEnd && at + static_cast<std::int64_t>(boxSize) < size) {
            unsigned char next[8];
            // Fewer than 8 bytes read prove nothing, so the declared end stands.
            if (::pread(fd, next, 8, at + static_cast<std::int64_t>(boxSize)) == 8 &&
                !Printable(next + 4)) {
                top.mdatPastEnd = true;
                top.mdatDataEnd = size;
                break;
            }
        }
        at += static_cast<std::int64_t>(boxSize);
    }
    if (top.mdatPastEnd && top.mdatPayload >= 0) top.mdatDataEnd = size;
    return top;
}

}  // namespace nv
