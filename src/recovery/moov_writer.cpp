#include "recovery/moov_writer.h"

#include <algorithm>

namespace nv::recovery {
namespace {

std::uint64_t Be(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

void Put(std::string* s, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s->push_back(static_cast<char>(v >> (8 * i)));
}

void Patch(std::string* s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        (*s)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
    }
}

// A box written in place: its size is filled in when it is closed, so nothing is copied.
std::size_t OpenBox(std::string* out, const char* type, int version = -1) {
    const std::size_t at = out->size();
    out->append(4, '\0');
    out->append(type, 4);
    if (version >= 0) Put(out, static_cast<std::uint64_t>(version) << 24, 4);
    return at;
}

void CloseBox(std::string* out, std::size_t at) {
    Patch(out, at, out->size() - at, 4);
}

struct TrackPlan {
    const IsoTrack* ref = nullptr;
    const TrackModel* model = nullptr;
    const FoundTrack* found = nullptr;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stts;
    std::vector<std::pair<std::uint32_t, std::int32_t>> ctts;
    std::uint64_t mediaDuration = 0;
    std::vector<IsoEdit> edits;
    std::uint64_t movieDuration = 0;
};

void AddRun(std::vector<std::pair<std::uint32_t, std::uint32_t>>* v, std::uint32_t delta,
            std::uint64_t count) {
    while (count > 0) {
        const std::uint32_t n =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
        if (!v->empty() && v->back().second == delta && v->back().first <= 0xFFFFFFFFu - n) {
            v->back().first += n;
        } else {
            v->emplace_back(n, delta);
        }
        count -= n;
    }
}

// The reference's composition offsets after its first key picture, for streams that reorder.
std::vector<std::int32_t> CompositionPattern(const IsoTrack& t) {
    std::vector<std::int32_t> all;
    for (const auto& [count, offset] : t.ctts) {
        for (std::uint32_t i = 0; i < count && all.size() < 4096; ++i) all.push_back(offset);
    }
    if (all.empty()) return {};
    std::size_t first = 0, next = all.size();
    if (t.hasStss && !t.syncSamples.empty()) {
        first = std::min<std::size_t>(t.syncSamples[0] - 1, all.size());
        if (t.syncSamples.size() > 1)
            next = std::min<std::size_t>(t.syncSamples[1] - 1, all.size());
    }
    if (next <= first) return {};
    return std::vector<std::int32_t>(all.begin() + static_cast<std::ptrdiff_t>(first),
                                     all.begin() + static_cast<std::ptrdiff_t>(next));
}

TrackPlan PlanTrack(const MoovPlan& plan, std::size_t i) {
    TrackPlan tp;
    tp.ref = &plan.reference->tracks[i];
    tp.model = &(*plan.models)[i];
    tp.found = &plan.walk->tracks[i];
    const FoundTrack& f = *tp.found;
    const TrackModel& m = *tp.model;
    if (m.kind == TrackKind::Records && f.times.size() == f.samples) {
        for (std::size_t k = 0; k < f.times.size(); ++k) {
            const std::int64_t d =
                k + 1 < f.times.size() ? f.times[k + 1] - f.times[k] : m.records.lastDuration;
            AddRun(&tp.stts, static_cast<std::uint32_t>(std::max<std::int64_t>(d, 0)), 1);
        }
    } else if (m.kind == TrackKind::Text) {
        for (std::uint64_t k = 0; k < f.samples; ++k) AddRun(&tp.stts, m.DurationOf(k), 1);
    } else {
        AddRun(&tp.stts, std::max<std::uint32_t>(m.duration, 1), f.samples);
    }
    for (const auto& [count, delta] : tp.stts) tp.mediaDuration += std::uint64_t(count) * delta;

    const std::vector<std::int32_t> pattern = CompositionPattern(*tp.ref);
    if (!pattern.empty()) {
        std::size_t key = 0;
        std::uint64_t since = 0;
        for (std::uint64_t s = 0; s < f.samples; ++s, ++since) {
            if (key < f.keys.size() && f.keys[key] == s) {
                since = 0;
                ++key;
            }
            const std::int32_t off = pattern[since % pattern.size()];
            if (!tp.ctts.empty() && tp.ctts.back().second == off) {
                ++tp.ctts.back().first;
            } else {
                tp.ctts.emplace_back(1, off);
            }
        }
    }

    const std::uint32_t movieScale = plan.reference->movieTimescale;
    const auto toMovie = [&](std::uint64_t media) {
        return tp.ref->timescale ? media * movieScale / tp.ref->timescale : 0;
    };
    std::int64_t mediaStart = -2;
    std::uint32_t rate = 0x10000;
    for (const IsoEdit& e : tp.ref->edits) {
        if (e.mediaTime == -1 && mediaStart == -2) {
            tp.edits.push_back(e);
            tp.movieDuration += static_cast<std::uint64_t>(std::max<std::int64_t>(e.duration, 0));
        } else if (mediaStart == -2) {
            mediaStart = e.mediaTime;
            rate = e.rate;
        }
    }
    if (mediaStart >= 0) {
        const std::uint64_t start = static_cast<std::uint64_t>(mediaStart);
        IsoEdit e;
        e.mediaTime = mediaStart;
        e.rate = rate;
        e.duration = static_cast<std::int64_t>(
            toMovie(tp.mediaDuration > start ? tp.mediaDuration - start : 0));
        tp.edits.push_back(e);
        tp.movieDuration += static_cast<std::uint64_t>(e.duration);
    } else {
        tp.movieDuration += toMovie(tp.mediaDuration);
    }
    if (tp.ref->edits.empty()) tp.edits.clear();
    return tp;
}

void SampleTables(const TrackPlan& tp, std::int64_t shift, std::string* out) {
    const FoundTrack& f = *tp.found;
    const TrackModel& m = *tp.model;
    std::size_t box = OpenBox(out, "stts", 0);
    Put(out, tp.stts.size(), 4);
    for (const auto& [count, delta] : tp.stts) {
        Put(out, count, 4);
        Put(out, delta, 4);
    }
    CloseBox(out, box);
    if (!tp.ctts.empty()) {
        box = OpenBox(out, "ctts", 0);
        Put(out, tp.ctts.size(), 4);
        for (const auto& [count, offset] : tp.ctts) {
            Put(out, count, 4);
            Put(out, static_cast<std::uint32_t>(offset), 4);
        }
        CloseBox(out, box);
    }
    if (m.kind == TrackKind::Video && f.keys.size() != f.samples) {
        box = OpenBox(out, "stss", 0);
        Put(out, f.keys.size(), 4);
        for (std::uint32_t k : f.keys) Put(out, k + 1, 4);
        CloseBox(out, box);
    }
    box = OpenBox(out, "stsc", 0);
    const std::size_t countAt = out->size();
    Put(out, 0, 4);
    std::uint32_t entries = 0, last = 0;
    for (std::size_t c = 0; c < f.chunks.size(); ++c) {
        if (c > 0 && f.chunks[c].count == last) continue;
        last = f.chunks[c].count;
        Put(out, c + 1, 4);
        Put(out, last, 4);
        Put(out, 1, 4);
        ++entries;
    }
    Patch(out, countAt, entries, 4);
    CloseBox(out, box);
    box = OpenBox(out, "stsz", 0);
    if (m.kind == TrackKind::Pcm) {
        Put(out, m.pcmBlock, 4);
        Put(out, f.samples, 4);
    } else {
        Put(out, 0, 4);
        Put(out, f.sizes.size(), 4);
        for (std::uint32_t size : f.sizes) Put(out, size, 4);
    }
    CloseBox(out, box);
    bool wide = false;
    for (const FoundChunk& c : f.chunks) {
        wide = wide || static_cast<std::uint64_t>(static_cast<std::int64_t>(c.offset) + shift) >
                           0xFFFFFFFFull;
    }
    box = OpenBox(out, wide ? "co64" : "stco", 0);
    Put(out, f.chunks.size(), 4);
    for (const FoundChunk& c : f.chunks) {
        Put(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(c.offset) + shift),
            wide ? 8 : 4);
    }
    CloseBox(out, box);
}

// Rebuilds a box of the reference's track: containers walked, headers given the new durations,
// the sample tables replaced.
void Rewrite(std::string_view box, const TrackPlan& tp, std::int64_t shift, std::string* out) {
    if (box.size() < 8) return;
    const std::size_t header = Be(box.data(), 4) == 1 ? 16 : 8;
    if (box.size() < header) return;
    const std::string type(box.substr(4, 4));
    std::string_view payload = box.substr(header);
    if (type == "trak" || type == "mdia" || type == "minf") {
        const std::size_t at = OpenBox(out, type.c_str());
        std::size_t child = 0;
        while (child + 8 <= payload.size()) {
            std::uint64_t size = Be(payload.data() + child, 4);
            if (size == 1 && child + 16 <= payload.size()) size = Be(payload.data() + child + 8, 8);
            if (size == 0) size = payload.size() - child;
            if (size < 8 || size > payload.size() - child) break;
            Rewrite(payload.substr(child, static_cast<std::size_t>(size)), tp, shift, out);
            child += static_cast<std::size_t>(size);
        }
        CloseBox(out, at);
        return;
    }
    if (type == "edts") {
        if (tp.edits.empty()) return;
        const std::size_t edts = OpenBox(out, "edts");
        const std::size_t elst = OpenBox(out, "elst", 1);
        Put(out, tp.edits.size(), 4);
        for (const IsoEdit& e : tp.edits) {
            Put(out, static_cast<std::uint64_t>(e.duration), 8);
            Put(out, static_cast<std::uint64_t>(e.mediaTime), 8);
            Put(out, e.rate, 4);
        }
        CloseBox(out, elst);
        CloseBox(out, edts);
        return;
    }
    if (type == "stbl") {
        // The sample description exactly as the reference has it, then the new tables.
        const std::size_t at = OpenBox(out, "stbl");
        std::size_t child = 0;
        while (child + 8 <= payload.size()) {
            const std::uint64_t size = Be(payload.data() + child, 4);
            if (size < 8 || size > payload.size() - child) break;
            if (payload.substr(child + 4, 4) == "stsd") {
                out->append(payload.substr(child, static_cast<std::size_t>(size)));
            }
            child += static_cast<std::size_t>(size);
        }
        SampleTables(tp, shift, out);
        CloseBox(out, at);
        return;
    }
    const std::size_t at = out->size();
    out->append(box);
    if (type == "tkhd" && payload.size() >= 32) {
        if (payload[0] == 1) {
            Patch(out, at + header + 28, tp.movieDuration, 8);
        } else {
            Patch(out, at + header + 20, std::min<std::uint64_t>(tp.movieDuration, 0xFFFFFFFFu), 4);
        }
    } else if (type == "mdhd" && payload.size() >= 24) {
        if (payload[0] == 1) {
            if (payload.size() >= 32) Patch(out, at + header + 24, tp.mediaDuration, 8);
        } else {
            Patch(out, at + header + 16, std::min<std::uint64_t>(tp.mediaDuration, 0xFFFFFFFFu), 4);
        }
    }
}

std::vector<TrackPlan> Plans(const MoovPlan& plan) {
    std::vector<TrackPlan> out;
    for (std::size_t i = 0; i < plan.reference->tracks.size() && i < plan.walk->tracks.size();
         ++i) {
        if (plan.walk->tracks[i].samples == 0) continue;
        out.push_back(PlanTrack(plan, i));
    }
    return out;
}

}  // namespace

std::string BuildMoov(const MoovPlan& plan) {
    const std::vector<TrackPlan> tracks = Plans(plan);
    std::uint64_t duration = 0;
    for (const TrackPlan& tp : tracks) duration = std::max(duration, tp.movieDuration);
    std::string mvhd = plan.reference->mvhd;
    const std::size_t header = Be(mvhd.data(), 4) == 1 ? 16 : 8;
    if (mvhd.size() >= header + 32) {
        if (mvhd[header] == 1) {
            if (plan.creationTime) {
                Patch(&mvhd, header + 4, plan.creationTime, 8);
                Patch(&mvhd, header + 12, plan.creationTime, 8);
            }
            Patch(&mvhd, header + 24, duration, 8);
        } else {
            if (plan.creationTime) {
                Patch(&mvhd, header + 4, plan.creationTime & 0xFFFFFFFFu, 4);
                Patch(&mvhd, header + 8, plan.creationTime & 0xFFFFFFFFu, 4);
            }
            Patch(&mvhd, header + 16, std::min<std::uint64_t>(duration, 0xFFFFFFFFu), 4);
        }
    }
    std::string out;
    const std::size_t moov = OpenBox(&out, "moov");
    out += mvhd;
    for (const TrackPlan& tp : tracks) Rewrite(tp.ref->trak, tp, plan.shift, &out);
    if (!plan.comment.empty()) {
        const std::size_t udta = OpenBox(&out, "udta");
        const std::size_t cmt = OpenBox(&out,
                                        "\xA9"
                                        "cmt");
        const std::string c = plan.comment.substr(0, 0xFFFF);
        Put(&out, c.size(), 2);
        Put(&out, 0x55C4, 2);  // language "und"
        out += c;
        CloseBox(&out, cmt);
        CloseBox(&out, udta);
    }
    CloseBox(&out, moov);
    return out;
}

double RecoveredSeconds(const MoovPlan& plan) {
    double best = 0;
    for (const TrackPlan& tp : Plans(plan)) {
        if (tp.ref->timescale && tp.model->kind == TrackKind::Video) {
            best = std::max(best, static_cast<double>(tp.mediaDuration) / tp.ref->timescale);
        }
    }
    return best;
}

}  // namespace nv::recovery
