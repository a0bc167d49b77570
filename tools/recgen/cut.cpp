// A recording as a recorder leaves it when its power is cut: "ftyp", an "mdat" whose size was
// never written (0), and the media data up to the cut; no index. Another camera's "GPS " boxes,
// which the generator appends after the index, are put back among the samples, one a second, as
// such cameras write them while recording.

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "recgen.h"

namespace nv::recgen {
namespace {

std::uint64_t Be(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

struct TopBox {
    std::string type;
    std::uint64_t offset = 0, header = 8, size = 0;
};

std::vector<TopBox> TopLevel(std::ifstream& in, std::uint64_t fileSize) {
    std::vector<TopBox> boxes;
    std::uint64_t at = 0;
    while (at + 8 <= fileSize) {
        char h[16];
        in.seekg(static_cast<std::streamoff>(at));
        in.read(h, 16);
        if (in.gcount() < 8) break;
        in.clear();
        TopBox b;
        b.type.assign(h + 4, 4);
        b.offset = at;
        b.size = Be(h, 4);
        if (b.size == 1) {
            b.size = Be(h + 8, 8);
            b.header = 16;
        } else if (b.size == 0) {
            b.size = fileSize - at;
        }
        if (b.size < b.header || b.size > fileSize - at) break;
        boxes.push_back(b);
        at += b.size;
    }
    return boxes;
}

std::string ReadRange(std::ifstream& in, std::uint64_t at, std::uint64_t n) {
    std::string s(static_cast<std::size_t>(n), '\0');
    in.seekg(static_cast<std::streamoff>(at));
    in.read(s.data(), static_cast<std::streamsize>(n));
    in.clear();
    return s;
}

// Sample starts (file offset) with their time in seconds, in file order.
std::vector<std::pair<std::uint64_t, double>> SampleStarts(const std::string& path) {
    std::vector<std::pair<std::uint64_t, double>> out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
    for (unsigned s = 0; s < fmt->nb_streams; ++s) {
        const AVStream* st = fmt->streams[s];
        for (int i = 0; i < avformat_index_get_entries_count(st); ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(const_cast<AVStream*>(st), i);
            if (!e) continue;
            out.emplace_back(static_cast<std::uint64_t>(e->pos),
                             static_cast<double>(e->timestamp) * av_q2d(st->time_base));
        }
    }
    avformat_close_input(&fmt);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

bool CutRecording(const std::string& complete, const std::string& path, std::int64_t cut,
                  std::string* error) {
    const auto fail = [error](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    std::ifstream in(complete, std::ios::binary);
    if (!in) return fail("cannot read " + complete);
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    const std::vector<TopBox> boxes = TopLevel(in, fileSize);
    if (boxes.empty() || boxes[0].type != "ftyp") return fail(complete + " is no ISO file");
    const TopBox* media = nullptr;
    bool afterIndex = false;
    std::vector<std::string> gps;  // boxes of the media data that follows the index
    for (const TopBox& b : boxes) {
        if (b.type == "moov") afterIndex = true;
        if (b.type != "mdat") continue;
        if (!afterIndex && !media) {
            media = &b;
        } else if (afterIndex) {
            const std::string data = ReadRange(in, b.offset + b.header, b.size - b.header);
            for (std::size_t at = 0; at + 8 <= data.size();) {
                const std::uint64_t n = Be(data.data() + at, 4);
                if (n < 8 || n > data.size() - at) break;
                gps.push_back(data.substr(at, static_cast<std::size_t>(n)));
                at += static_cast<std::size_t>(n);
            }
        }
    }
    if (!media) return fail(complete + " has no media data before its index");

    const std::string ftyp = ReadRange(in, boxes[0].offset, boxes[0].size);
    const std::string header("\0\0\0\0mdat", 8);  // the size a recorder writes when it closes
    const std::uint64_t begin = media->offset + media->header, end = media->offset + media->size;
    std::uint64_t total = ftyp.size() + header.size() + (end - begin);
    for (const std::string& g : gps) total += g.size();
    std::uint64_t keep = 0;
    if (cut > 0) {
        keep = static_cast<std::uint64_t>(cut);
    } else if (cut < 0 && static_cast<std::uint64_t>(-cut) < total) {
        keep = total - static_cast<std::uint64_t>(-cut);
    }
    if (keep == 0 || keep >= total) {
        return fail("--cut must fall inside the file's " + std::to_string(total) + " bytes");
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write " + path);
    std::uint64_t written = 0;
    const auto emit = [&](const char* p, std::uint64_t n) {
        const std::uint64_t take = std::min(n, keep - written);
        out.write(p, static_cast<std::streamsize>(take));
        written += take;
        return written < keep;
    };
    emit(ftyp.data(), ftyp.size()) && emit(header.data(), header.size());
    // The boxes go in before the first sample of each second.
    std::vector<std::pair<std::uint64_t, double>> starts;
    if (!gps.empty()) starts = SampleStarts(complete);
    std::size_t nextBox = 0, nextStart = 0;
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t at = begin; at < end && written < keep;) {
        while (nextStart < starts.size() && starts[nextStart].first < at) ++nextStart;
        if (nextStart < starts.size() && starts[nextStart].first == at) {
            while (nextBox < gps.size() &&
                   starts[nextStart].second >= static_cast<double>(nextBox)) {
                emit(gps[nextBox].data(), gps[nextBox].size());
                ++nextBox;
            }
        }
        std::uint64_t upTo = end;
        if (nextStart + 1 < starts.size() && nextBox < gps.size())
            upTo = starts[nextStart + 1].first;
        upTo = std::min<std::uint64_t>({upTo, end, at + buffer.size()});
        if (upTo <= at) upTo = std::min<std::uint64_t>(end, at + 1);
        in.seekg(static_cast<std::streamoff>(at));
        in.read(buffer.data(), static_cast<std::streamsize>(upTo - at));
        if (in.gcount() != static_cast<std::streamsize>(upTo - at))
            return fail("cannot read " + complete);
        emit(buffer.data(), upTo - at);
        at = upTo;
    }
    for (; nextBox < gps.size() && written < keep; ++nextBox)
        emit(gps[nextBox].data(), gps[nextBox].size());
    out.close();
    if (!out) return fail("cannot write " + path);
    return true;
}

}  // namespace nv::recgen
