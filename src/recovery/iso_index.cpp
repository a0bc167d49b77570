#include "recovery/iso_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "base/regular_file.h"
#include "media/iso_cut.h"

namespace nv::recovery {
namespace {

constexpr std::uint64_t kMaxMoovBytes = 48u << 20;
constexpr std::uint64_t kMaxTableEntries = 8u << 20;
constexpr std::uint64_t kMaxSamples = 1ull << 34;  // constant-size sound: one per sample frame

std::uint64_t Be(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// Calls visit(type, whole box) for each box in data until it returns false or a box does not fit.
template <typename Visit>
void ForEachBox(std::string_view data, Visit visit) {
    std::size_t at = 0;
    for (int n = 0; n < 100000 && at + 8 <= data.size(); ++n) {
        std::uint64_t size = Be(data.data() + at, 4);
        std::size_t header = 8;
        if (size == 1) {
            if (at + 16 > data.size()) return;
            size = Be(data.data() + at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        if (size < header || size > data.size() - at) return;
        if (!visit(data.substr(at + 4, 4), data.substr(at, static_cast<std::size_t>(size)),
                   header)) {
            return;
        }
        at += static_cast<std::size_t>(size);
    }
}

std::string_view Payload(std::string_view box, std::size_t header) {
    return box.substr(header);
}

// A full box's table: version/flags, count, then count entries of width bytes.
bool Table(std::string_view payload, std::size_t skip, std::size_t width, std::uint64_t* count,
           const char** first) {
    if (payload.size() < skip + 4) return false;
    *count = Be(payload.data() + skip, 4);
    if (*count > kMaxTableEntries || *count * width > payload.size() - skip - 4) return false;
    *first = payload.data() + skip + 4;
    return true;
}

bool ReadTables(std::string_view stbl, IsoTrack* t, std::string* error) {
    const auto fail = [error](const char* what) {
        if (error) *error = what;
        return false;
    };
    std::uint64_t n = 0;
    const char* p = nullptr;
    std::string_view stsd = ChildPayload(stbl, "stsd");
    if (stsd.size() < 16) return fail("no sample description");
    ForEachBox(stsd.substr(8), [&](std::string_view type, std::string_view box, std::size_t) {
        t->entryType = type;
        t->entry = box;
        return false;
    });
    if (t->entry.empty()) return fail("no sample description");

    std::string_view b = ChildPayload(stbl, "stts");
    if (!Table(b, 4, 8, &n, &p)) return fail("bad time-to-sample table");
    for (std::uint64_t i = 0; i < n; ++i) {
        t->stts.emplace_back(static_cast<std::uint32_t>(Be(p + 8 * i, 4)),
                             static_cast<std::uint32_t>(Be(p + 8 * i + 4, 4)));
    }
    b = ChildPayload(stbl, "ctts");
    if (!b.empty()) {
        if (!Table(b, 4, 8, &n, &p)) return fail("bad composition table");
        for (std::uint64_t i = 0; i < n; ++i) {
            t->ctts.emplace_back(static_cast<std::uint32_t>(Be(p + 8 * i, 4)),
                                 static_cast<std::int32_t>(Be(p + 8 * i + 4, 4)));
        }
    }
    b = ChildPayload(stbl, "stss");
    if (!b.empty()) {
        if (!Table(b, 4, 4, &n, &p)) return fail("bad key frame table");
        t->hasStss = true;
        for (std::uint64_t i = 0; i < n; ++i) {
            t->syncSamples.push_back(static_cast<std::uint32_t>(Be(p + 4 * i, 4)));
        }
    }
    b = ChildPayload(stbl, "stsz");
    if (b.size() < 12) return fail("no sample size table");
    t->constantSize = static_cast<std::uint32_t>(Be(b.data() + 4, 4));
    t->sampleCount = Be(b.data() + 8, 4);
    if (t->constantSize == 0) {
        if (!Table(b, 8, 4, &n, &p)) return fail("bad sample size table");
        for (std::uint64_t i = 0; i < n; ++i) {
            t->sizes.push_back(static_cast<std::uint32_t>(Be(p + 4 * i, 4)));
        }
    } else if (t->sampleCount > kMaxSamples) {
        return fail("bad sample size table");
    }

    std::vector<std::uint64_t> offsets;
    b = ChildPayload(stbl, "stco");
    int width = 4;
    if (b.empty()) {
        b = ChildPayload(stbl, "co64");
        width = 8;
    }
    if (!Table(b, 4, static_cast<std::size_t>(width), &n, &p)) return fail("bad chunk table");
    for (std::uint64_t i = 0; i < n; ++i) offsets.push_back(Be(p + width * i, width));

    b = ChildPayload(stbl, "stsc");
    if (!Table(b, 4, 12, &n, &p)) return fail("bad sample-to-chunk table");
    std::uint64_t sample = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t first = Be(p + 12 * i, 4);
        const std::uint64_t per = Be(p + 12 * i + 4, 4);
        const std::uint64_t next = i + 1 < n ? Be(p + 12 * (i + 1), 4) : offsets.size() + 1;
        if (first < 1 || next < first || next > offsets.size() + 1) {
            return fail("bad sample-to-chunk table");
        }
        for (std::uint64_t c = first; c < next; ++c) {
            if (sample + per > t->sampleCount) return fail("sample tables disagree");
            IsoChunk chunk;
            chunk.offset = offsets[c - 1];
            chunk.firstSample = sample;
            chunk.count = static_cast<std::uint32_t>(per);
            if (t->constantSize) {
                chunk.bytes = per * t->constantSize;
            } else {
                for (std::uint64_t s = sample; s < sample + per; ++s) chunk.bytes += t->sizes[s];
            }
            t->chunks.push_back(chunk);
            sample += per;
        }
    }
    return true;
}

bool ReadTrack(std::string_view trak, IsoTrack* t, std::string* error) {
    t->trak = trak;
    std::string_view tkhd = ChildPayload(trak, "tkhd");
    if (tkhd.size() >= 24) {
        t->trackId = static_cast<std::uint32_t>(Be(tkhd.data() + (tkhd[0] == 1 ? 20 : 12), 4));
    }
    std::string_view edtsPayload;
    ForEachBox(trak.substr(8), [&](std::string_view type, std::string_view box, std::size_t h) {
        if (type == "edts") edtsPayload = Payload(box, h);
        return true;
    });
    ForEachBox(edtsPayload, [&](std::string_view type, std::string_view box, std::size_t h) {
        if (type != "elst") return true;
        const std::string_view e = Payload(box, h);
        if (e.size() < 8) return false;
        const bool v1 = e[0] == 1;
        const std::uint64_t n = Be(e.data() + 4, 4);
        const std::size_t width = v1 ? 20 : 12;
        if (n > 64 || n * width > e.size() - 8) return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            const char* q = e.data() + 8 + width * i;
            IsoEdit edit;
            if (v1) {
                edit.duration = static_cast<std::int64_t>(Be(q, 8));
                edit.mediaTime = static_cast<std::int64_t>(Be(q + 8, 8));
            } else {
                edit.duration = static_cast<std::int64_t>(Be(q, 4));
                edit.mediaTime = static_cast<std::int32_t>(Be(q + 4, 4));
            }
            edit.rate = static_cast<std::uint32_t>(Be(q + width - 4, 4));
            t->edits.push_back(edit);
        }
        return false;
    });
    std::string_view mdia;
    ForEachBox(trak.substr(8), [&](std::string_view type, std::string_view box, std::size_t) {
        if (type == "mdia") mdia = box;
        return mdia.empty();
    });
    if (mdia.empty()) {
        if (error) *error = "a track without media";
        return false;
    }
    std::string_view mdhd = ChildPayload(mdia, "mdhd");
    if (mdhd.size() < 20) {
        if (error) *error = "a track without media header";
        return false;
    }
    t->timescale = static_cast<std::uint32_t>(Be(mdhd.data() + (mdhd[0] == 1 ? 20 : 12), 4));
    std::string_view hdlr = ChildPayload(mdia, "hdlr");
    if (hdlr.size() >= 24) {
        t->handlerType = hdlr.substr(8, 4);
        std::string_view name = hdlr.substr(24);
        // A Pascal string in QuickTime files, a C string in MP4 files.
        if (!name.empty() && static_cast<unsigned char>(name[0]) == name.size() - 1) {
            name.remove_prefix(1);
        }
        t->handlerName = std::string(name.substr(0, name.find('\0')));
    }
    std::string_view minf;
    ForEachBox(mdia.substr(8), [&](std::string_view type, std::string_view box, std::size_t) {
        if (type == "minf") minf = box;
        return minf.empty();
    });
    std::string_view stbl;
    ForEachBox(minf.size() > 8 ? minf.substr(8) : std::string_view(),
               [&](std::string_view type, std::string_view box, std::size_t) {
                   if (type == "stbl") stbl = box;
                   return stbl.empty();
               });
    if (stbl.empty()) {
        if (error) *error = "a track without sample tables";
        return false;
    }
    return ReadTables(stbl, t, error);
}

}  // namespace

std::uint32_t IsoTrack::TypicalDuration() const {
    std::map<std::uint32_t, std::uint64_t> counts;
    for (const auto& [count, delta] : stts) counts[delta] += count;
    std::uint32_t best = 0;
    std::uint64_t most = 0;
    for (const auto& [delta, count] : counts) {
        if (count > most) best = delta, most = count;
    }
    return best;
}

std::string_view ChildPayload(std::string_view box, std::string_view type, std::size_t skip) {
    if (box.size() < 8) return {};
    std::size_t header = Be(box.data(), 4) == 1 ? 16 : 8;
    if (box.size() < header + skip) return {};
    std::string_view found;
    ForEachBox(box.substr(header + skip),
               [&](std::string_view t, std::string_view child, std::size_t h) {
                   if (t != type) return true;
                   found = Payload(child, h);
                   return false;
               });
    return found;
}

bool ReadIsoIndex(int fd, std::int64_t size, std::int64_t moovOffset, std::int64_t moovSize,
                  IsoIndex* out, std::string* error) {
    *out = IsoIndex{};
    if (moovSize < 8 || static_cast<std::uint64_t>(moovSize) > kMaxMoovBytes ||
        moovOffset + moovSize > size) {
        if (error) *error = "index too large or cut";
        return false;
    }
    std::string moov(static_cast<std::size_t>(moovSize), '\0');
    if (::pread(fd, moov.data(), moov.size(), moovOffset) != moovSize) {
        if (error) *error = "cannot read the index";
        return false;
    }
    bool ok = true;
    ForEachBox(std::string_view(moov).substr(Be(moov.data(), 4) == 1 ? 16 : 8),
               [&](std::string_view type, std::string_view box, std::size_t h) {
                   if (type == "mvhd") {
                       out->mvhd = box;
                       const std::string_view m = Payload(box, h);
                       if (m.size() >= 20) {
                           const bool v1 = m[0] == 1;
                           out->creationTime = Be(m.data() + 4, v1 ? 8 : 4);
                           out->movieTimescale =
                               static_cast<std::uint32_t>(Be(m.data() + (v1 ? 20 : 12), 4));
                       }
                   } else if (type == "trak") {
                       IsoTrack t;
                       if (!ReadTrack(box, &t, error)) {
                           ok = false;
                           return false;
                       }
                       out->tracks.push_back(std::move(t));
                   } else if (type == "udta") {
                       const std::string_view c = ChildPayload(box,
                                                               "\xA9"
                                                               "cmt");
                       if (c.size() >= 4) {
                           const std::size_t len = static_cast<std::size_t>(Be(c.data(), 2));
                           out->comment = std::string(c.substr(4, len));
                       }
                   }
                   return true;
               });
    if (!ok) return false;
    if (out->mvhd.empty() || out->tracks.empty() || out->movieTimescale == 0) {
        if (error) *error = "an index without movie header or tracks";
        return false;
    }
    for (const IsoTrack& t : out->tracks) {
        for (const IsoChunk& c : t.chunks)
            out->dataEnd = std::max(out->dataEnd, c.offset + c.bytes);
    }
    return true;
}

bool ReadIsoIndexFile(const std::string& path, IsoIndex* out, std::string* error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) == 0) {
        const IsoTopLevel top = InspectIsoTopLevel(fd, st.st_size);
        if (!top.iso || !top.moov) {
            if (error) *error = path + ": no index";
        } else {
            ok = ReadIsoIndex(fd, st.st_size, top.moovOffset, top.moovSize, out, error);
            out->ftyp = top.ftyp;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace nv::recovery
