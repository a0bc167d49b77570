#include "recovery/mdat_walker.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "media/stream_parser.h"

namespace nv::recovery {
namespace {

std::uint64_t Be(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}
std::uint64_t Be(const char* p, int n) {
    return Be(reinterpret_cast<const std::uint8_t*>(p), n);
}

constexpr std::uint32_t kMaxRecordBytes = 1023;
constexpr std::uint32_t kMaxTextBytes = 4096;
constexpr std::uint64_t kMaxBoxBytes = 64u << 20;
constexpr int kMaxSoundGuesses = 64;  // decodings tried for the end of one run of sound

// Bytes of a sound sample entry before its child boxes, by its version.
std::size_t SoundEntrySkip(std::string_view entry) {
    if (entry.size() < 8 + 28) return 28;
    const std::uint64_t version = Be(entry.data() + 8 + 8, 2);
    return version == 1 ? 44 : version == 2 ? 64 : 28;
}

// The AudioSpecificConfig inside an "esds" payload.
std::string EsdsConfig(std::string_view esds) {
    std::size_t at = 4;
    const auto descriptor = [&](int* tag, std::size_t* len) {
        if (at >= esds.size()) return false;
        *tag = static_cast<unsigned char>(esds[at++]);
        *len = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= esds.size()) return false;
            const unsigned char b = static_cast<unsigned char>(esds[at++]);
            *len = *len << 7 | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return *len <= esds.size() - at;
    };
    for (int guard = 0; guard < 8; ++guard) {
        int tag = 0;
        std::size_t len = 0;
        if (!descriptor(&tag, &len)) return {};
        if (tag == 3) {
            if (len < 3) return {};
            const unsigned char flags = static_cast<unsigned char>(esds[at + 2]);
            at += 3;
            if (flags & 0x80) at += 2;
            if (flags & 0x40 && at < esds.size()) at += 1 + static_cast<unsigned char>(esds[at]);
            if (flags & 0x20) at += 2;
        } else if (tag == 4) {
            if (len < 13) return {};
            at += 13;
        } else if (tag == 5) {
            return std::string(esds.substr(at, len));
        } else {
            at += len;
        }
    }
    return {};
}

// Samples of a track as (offset, size), in order; at most limit of them.
std::vector<std::pair<std::uint64_t, std::uint32_t>> SamplePlaces(const IsoTrack& t,
                                                                  std::size_t limit) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    for (const IsoChunk& c : t.chunks) {
        std::uint64_t at = c.offset;
        for (std::uint32_t i = 0; i < c.count && out.size() < limit; ++i) {
            const std::uint32_t size = t.SampleSize(c.firstSample + i);
            out.emplace_back(at, size);
            at += size;
        }
        if (out.size() >= limit) break;
    }
    return out;
}

std::string ReadAt(int fd, std::uint64_t at, std::uint32_t n) {
    std::string s(n, '\0');
    const ssize_t got = ::pread(fd, s.data(), n, static_cast<off_t>(at));
    s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return s;
}

// Period and phase of a series of times: the most frequent gap, and the first time.
void Grid(const std::vector<std::int64_t>& times, std::int64_t* period, std::int64_t* phase) {
    if (times.empty()) return;
    std::map<std::int64_t, int> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1]) ++gaps[times[i] - times[i - 1]];
    }
    int best = 0;
    for (const auto& [gap, count] : gaps) {
        if (count > best) *period = gap, best = count;
    }
    if (*period <= 0) *period = 1;
    *phase = times.front() % *period;
}

void LearnRecords(const IsoTrack& t, int fd, RecordShape* shape) {
    constexpr std::size_t kSamples = 4000;
    const auto places = SamplePlaces(t, kSamples);
    std::vector<std::int64_t> times, mTimes, gTimes;
    std::int64_t now = 0;
    std::size_t i = 0;
    for (const auto& [count, delta] : t.stts) {
        for (std::uint32_t k = 0; k < count && i < places.size(); ++k, ++i) {
            times.push_back(now);
            now += delta;
        }
        if (!t.stts.empty()) shape->lastDuration = delta;
    }
    std::map<std::uint32_t, int> mSizes;
    std::vector<std::string> ms;
    bool gFirst = true;
    for (i = 0; i < places.size() && i < times.size(); ++i) {
        if (places[i].second == 0 || places[i].second > kMaxRecordBytes) continue;
        const std::string r = ReadAt(fd, places[i].first, places[i].second);
        if (r.empty()) continue;
        if (r[0] == 'M') {
            ++mSizes[static_cast<std::uint32_t>(r.size())];
            if (ms.size() < 200) ms.push_back(r);
            mTimes.push_back(times[i]);
        } else if (r[0] == 'G') {
            const std::size_t star = r.rfind('*');
            std::string prefix = r.substr(0, std::min<std::size_t>(r.find(','), 16) + 1);
            if (gFirst) {
                shape->gPrefix = prefix;
                if (star != std::string::npos && star + 3 <= r.size()) {
                    shape->gSuffix = r.substr(star + 3);
                }
                gFirst = false;
            } else {
                // Only what every record starts with.
                std::size_t k = 0;
                while (k < shape->gPrefix.size() && k < prefix.size() &&
                       shape->gPrefix[k] == prefix[k]) {
                    ++k;
                }
                shape->gPrefix.resize(std::max<std::size_t>(k, 2));
            }
            gTimes.push_back(times[i]);
        }
    }
    int best = 0;
    for (const auto& [size, count] : mSizes) {
        if (count > best) shape->mSize = size, best = count;
    }
    shape->mFixed.assign(shape->mSize, '\0');
    shape->mBytes.assign(shape->mSize, '\0');
    shape->mFixed[0] = 1;
    shape->mBytes[0] = 'M';
    std::vector<const std::string*> same;
    for (const std::string& m : ms) {
        if (m.size() == shape->mSize) same.push_back(&m);
    }
    // A byte every record agrees on is part of the shape only when there are enough records
    // to tell.
    if (same.size() >= 8) {
        for (std::size_t k = 1; k < shape->mSize; ++k) {
            const char b = (*same[0])[k];
            const bool fixed = std::all_of(same.begin(), same.end(),
                                           [&](const std::string* m) { return (*m)[k] == b; });
            shape->mFixed[k] = fixed ? 1 : 0;
            shape->mBytes[k] = b;
        }
    }
    Grid(mTimes, &shape->mPeriod, &shape->mPhase);
    shape->gPeriod = std::max<std::int64_t>(shape->mPeriod * 10, 1);
    if (t.timescale > 0) shape->gPeriod = t.timescale;  // a fix a second
    Grid(gTimes, &shape->gPeriod, &shape->gPhase);
}

bool Printable(std::uint8_t c) {
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n';
}

bool HexDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

enum class Found { Yes, No, Truncated };

}  // namespace

std::vector<TrackModel> BuildTrackModels(const IsoIndex& ref, int fd, std::string* error) {
    std::vector<TrackModel> models(ref.tracks.size());
    // Runs of one track in the order of the data.
    struct Place {
        std::uint64_t offset, bytes;
        std::uint32_t count;
        std::size_t track;
    };
    std::vector<Place> places;
    for (std::size_t t = 0; t < ref.tracks.size(); ++t) {
        for (const IsoChunk& c : ref.tracks[t].chunks) {
            places.push_back({c.offset, c.bytes, c.count, t});
        }
    }
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.offset < b.offset; });
    std::vector<std::map<std::uint64_t, int>> runCounts(ref.tracks.size()),
        runBytes(ref.tracks.size());
    std::vector<int> firstPlace(ref.tracks.size(), -1);
    for (std::size_t i = 0; i < places.size();) {
        std::size_t j = i;
        std::uint64_t count = 0, bytes = 0;
        while (j < places.size() && places[j].track == places[i].track &&
               (j == i || places[j].offset == places[j - 1].offset + places[j - 1].bytes)) {
            count += places[j].count;
            bytes += places[j].bytes;
            ++j;
        }
        const std::size_t t = places[i].track;
        ++runCounts[t][count];
        ++runBytes[t][bytes];
        if (firstPlace[t] < 0) firstPlace[t] = static_cast<int>(i);
        i = j;
    }
    int order = 0;
    std::vector<std::pair<int, std::size_t>> byFirst;
    for (std::size_t t = 0; t < ref.tracks.size(); ++t) {
        byFirst.emplace_back(firstPlace[t] < 0 ? 1 << 30 : firstPlace[t], t);
    }
    std::sort(byFirst.begin(), byFirst.end());
    for (const auto& [first, t] : byFirst) models[t].order = order++;

    for (std::size_t t = 0; t < ref.tracks.size(); ++t) {
        const IsoTrack& track = ref.tracks[t];
        TrackModel& m = models[t];
        m.timescale = track.timescale;
        m.duration = track.TypicalDuration();
        int best = 0;
        for (const auto& [count, n] : runCounts[t]) {
            if (n > best) m.typicalRun = static_cast<int>(count), best = n;
        }
        std::vector<std::pair<int, std::uint64_t>> sizes;
        std::uint64_t maxRun = 0;
        for (const auto& [bytes, n] : runBytes[t]) {
            sizes.emplace_back(-n, bytes);
            maxRun = std::max(maxRun, bytes);
        }
        std::sort(sizes.begin(), sizes.end());
        for (std::size_t k = 0; k < sizes.size() && k < 8; ++k)
            m.runBytes.push_back(sizes[k].second);
        m.maxRunBytes = std::clamp<std::uint64_t>(maxRun * 2 + 8192, 16384, 8u << 20);

        const std::string& type = track.entryType;
        std::uint32_t maxSample = track.constantSize;
        for (std::uint32_t s : track.sizes) maxSample = std::max(maxSample, s);
        if (track.handlerType == "vide") {
            const bool avc = type == "avc1" || type == "avc3";
            const bool hevc = type == "hvc1" || type == "hev1";
            if (!avc && !hevc) continue;
            const std::string_view config = ChildPayload(track.entry, avc ? "avcC" : "hvcC", 78);
            const bool ok =
                avc ? ParseAvcConfig(config, &m.video) : ParseHevcConfig(config, &m.video);
            if (!ok) {
                if (error) *error = "the reference's picture set-up cannot be read";
                continue;
            }
            m.video.maxSampleBytes = std::clamp<std::uint32_t>(
                maxSample > (16u << 20) ? 64u << 20 : maxSample * 4, 1u << 20, 64u << 20);
            m.kind = TrackKind::Video;
        } else if (track.handlerType == "soun") {
            const std::size_t skip = SoundEntrySkip(track.entry);
            if (track.entry.size() >= 8 + 28) {
                m.channels = static_cast<int>(Be(track.entry.data() + 8 + 16, 2));
                m.sampleRate = static_cast<int>(Be(track.entry.data() + 8 + 24, 2));
            }
            if (type == "mp4a") {
                std::string_view esds = ChildPayload(track.entry, "esds", skip);
                if (esds.empty()) {
                    const std::string_view wave = ChildPayload(track.entry, "wave", skip);
                    if (!wave.empty()) {
                        const std::string box = std::string(8, '\0') + std::string(wave);
                        std::string w = box;
                        const std::uint32_t n = static_cast<std::uint32_t>(w.size());
                        for (int k = 0; k < 4; ++k)
                            w[std::size_t(k)] = static_cast<char>(n >> (24 - 8 * k));
                        m.aacConfig = EsdsConfig(ChildPayload(w, "esds"));
                    }
                } else {
                    m.aacConfig = EsdsConfig(esds);
                }
                if (!m.aacConfig.empty()) m.kind = TrackKind::Aac;
            } else if ((type == "sowt" || type == "twos") && m.channels > 0 &&
                       track.entry.size() >= 8 + 28) {
                const std::uint64_t bits = Be(track.entry.data() + 8 + 18, 2);
                if (bits == 16 || bits == 8 || bits == 24 || bits == 32) {
                    m.pcmBlock = static_cast<std::uint32_t>(m.channels * bits / 8);
                    m.kind = TrackKind::Pcm;
                }
            }
        } else if (type == "gpmd" && track.handlerName == kMetadataHandler) {
            m.kind = TrackKind::Records;
            LearnRecords(track, fd, &m.records);
        } else if (track.handlerType == "text" || track.handlerType == "sbtl" || type == "tx3g" ||
                   type == "text") {
            m.kind = TrackKind::Text;
            for (const auto& [count, delta] : track.stts) {
                for (std::uint32_t k = 0; k < count && m.durations.size() < 100000; ++k) {
                    m.durations.push_back(delta);
                }
            }
            // The shortest cycle the last durations repeat in.
            const std::size_t n = m.durations.size();
            for (int c = 1; c <= 8; ++c) {
                const std::size_t len = static_cast<std::size_t>(c);
                if (n < 3 * len) break;
                bool repeats = true;
                for (std::size_t k = n - 2 * len; k < n - len && repeats; ++k) {
                    repeats = m.durations[k] == m.durations[k + len];
                }
                if (repeats) {
                    m.cycle = c;
                    break;
                }
            }
            const auto first = SamplePlaces(track, 64);
            for (const auto& [at, size] : first) {
                const std::string s = ReadAt(fd, at, std::min<std::uint32_t>(size, 3));
                if (s.size() < 3) continue;
                const int c = static_cast<unsigned char>(s[2]);
                if (m.textFirstByte == -1) m.textFirstByte = c;
                if (m.textFirstByte != c) m.textFirstByte = -2;
            }
        }
    }
    return models;
}

std::uint32_t TrackModel::DurationOf(std::uint64_t sample) const {
    if (durations.empty()) return duration;
    if (sample < durations.size()) return durations[static_cast<std::size_t>(sample)];
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(cycle, 1));
    const std::uint64_t n = durations.size();
    const std::uint64_t from = n >= c ? n - c : 0;
    return durations[static_cast<std::size_t>(from + (sample - n) % c)];
}

// ---- AAC frames, found by decoding them

struct MdatWalker::Decoder {
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    AVBufferRef* input = nullptr;
    bool dirty = true;
    std::vector<int> left;  // bytes of the packet left when each frame was decoded

    ~Decoder() {
        av_buffer_unref(&input);
        avcodec_free_context(&ctx);
        av_packet_free(&pkt);
        av_frame_free(&frame);
    }
    bool Open(const std::string& config) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        if (!codec) return false;
        ctx = avcodec_alloc_context3(codec);
        pkt = av_packet_alloc();
        frame = av_frame_alloc();
        if (!ctx || !pkt || !frame) return false;
        ctx->extradata =
            static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!ctx->extradata) return false;
        std::memcpy(ctx->extradata, config.data(), config.size());
        ctx->extradata_size = static_cast<int>(config.size());
        // Every frame comes out, priming included, so that frames and bytes stay in step.
        ctx->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
        ctx->thread_count = 1;
        return avcodec_open2(ctx, codec, nullptr) >= 0;
    }
    // Decodes n bytes as whole frames; their sizes into *sizes. False unless every frame decodes
    // and the bytes are used up exactly. With tail set (the data ends at the cut), the frames
    // before the first that fails are kept, less the last, whose size is then unknown.
    bool Run(const std::uint8_t* data, std::size_t n, bool tail,
             std::vector<std::uint32_t>* sizes) {
        sizes->clear();
        if (n == 0 || n > (16u << 20)) return false;
        // After a failed guess the decoder starts clean; after a good run it goes on as is.
        if (dirty) avcodec_flush_buffers(ctx);
        dirty = true;
        // One input buffer, reused whenever the decoder has let go of it: no copy per run.
        const std::size_t need = n + AV_INPUT_BUFFER_PADDING_SIZE;
        if (!input || static_cast<std::size_t>(input->size) < need ||
            !av_buffer_is_writable(input)) {
            av_buffer_unref(&input);
            input = av_buffer_alloc(std::max<std::size_t>(need, 1 << 16));
            if (!input) return false;
        }
        std::memcpy(input->data, data, n);
        std::memset(input->data + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        av_packet_unref(pkt);
        pkt->buf = av_buffer_ref(input);
        if (!pkt->buf) return false;
        pkt->data = input->data;
        pkt->size = static_cast<int>(n);
        const int sent = avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        if (sent < 0) return false;
        left.clear();
        int ret = 0;
        for (;;) {
            ret = avcodec_receive_frame(ctx, frame);
            if (ret < 0) break;
            left.push_back(frame->pkt_size);
            av_frame_unref(frame);
        }
        const bool clean = ret == AVERROR(EAGAIN);
        if (left.empty() || left[0] != static_cast<int>(n)) return false;
        for (std::size_t i = 0; i + 1 < left.size(); ++i) {
            if (left[i + 1] <= 0 || left[i + 1] >= left[i]) return false;
            sizes->push_back(static_cast<std::uint32_t>(left[i] - left[i + 1]));
        }
        if (clean) {
            sizes->push_back(static_cast<std::uint32_t>(left.back()));
            dirty = false;
            return true;
        }
        // A frame failed: drain what the decoder holds, so the next run starts clean.
        avcodec_flush_buffers(ctx);
        return tail && !sizes->empty();
    }
};

MdatWalker::MdatWalker(std::vector<TrackModel> tracks) : tracks_(std::move(tracks)) {
    for (TrackModel& m : tracks_) {
        if (m.kind != TrackKind::Aac || aac_) continue;
        aac_ = std::make_unique<Decoder>();
        if (!aac_->Open(m.aacConfig)) {
            aac_.reset();
            m.kind = TrackKind::Unknown;
        }
    }
}

MdatWalker::~MdatWalker() = default;

namespace {

struct Walk {
    const std::vector<TrackModel>& tracks;
    ByteWindow& w;
    WalkResult& r;
    std::uint64_t end;
    int lastTrack = -1;
    int runCount = 0;
    std::int64_t lastMTime = -1;
    std::uint64_t mCount = 0;
    std::int64_t lastRecordTime = -1;
    int recordTrack = -1, textTrack = -1, soundTrack = -1;
    std::vector<int> videoTracks;

    Walk(const std::vector<TrackModel>& t, ByteWindow& window, WalkResult& result)
        : tracks(t), w(window), r(result), end(window.End()) {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const TrackKind k = tracks[i].kind;
            if (k == TrackKind::Video) videoTracks.push_back(static_cast<int>(i));
            if (k == TrackKind::Records && recordTrack < 0) recordTrack = static_cast<int>(i);
            if (k == TrackKind::Text && textTrack < 0) textTrack = static_cast<int>(i);
            if ((k == TrackKind::Aac || k == TrackKind::Pcm) && soundTrack < 0) {
                soundTrack = static_cast<int>(i);
            }
        }
    }

    void Add(int t, std::uint64_t at, std::uint64_t bytes, std::uint64_t samples) {
        FoundTrack& f = r.tracks[static_cast<std::size_t>(t)];
        if (!f.chunks.empty() && f.chunkEnd == at) {
            f.chunks.back().count += static_cast<std::uint32_t>(samples);
        } else {
            f.chunks.push_back({at, static_cast<std::uint32_t>(samples)});
        }
        f.chunkEnd = at + bytes;
        f.samples += samples;
        if (lastTrack == t) {
            runCount += static_cast<int>(samples);
        } else {
            lastTrack = t;
            runCount = static_cast<int>(samples);
        }
        r.end = at + bytes;
    }

    double Elapsed(int t) const {
        const TrackModel& m = tracks[static_cast<std::size_t>(t)];
        if (m.timescale == 0) return 0;
        return static_cast<double>(r.tracks[static_cast<std::size_t>(t)].samples) * m.duration /
               m.timescale;
    }

    bool Continues(int t, const AccessUnit& au) const {
        const FoundTrack& f = r.tracks[static_cast<std::size_t>(t)];
        const TrackModel& m = tracks[static_cast<std::size_t>(t)];
        if (au.key || au.frameNum < 0 || !f.seen || f.prevRefFrameNum < 0 ||
            m.video.log2MaxFrameNum <= 0) {
            return true;
        }
        const int max = 1 << m.video.log2MaxFrameNum;
        return au.frameNum == (f.prevRefFrameNum + 1) % max;
    }

    // The camera a picture belongs to, among those whose set-up reads it.
    int ChooseCamera(const std::vector<int>& group, const AccessUnit& au) {
        std::vector<int> order;
        if (lastTrack >= 0 && std::find(group.begin(), group.end(), lastTrack) != group.end() &&
            runCount < tracks[static_cast<std::size_t>(lastTrack)].typicalRun) {
            order.push_back(lastTrack);
        }
        std::vector<int> rest;
        for (int t : group) {
            if (order.empty() || t != order[0]) rest.push_back(t);
        }
        std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) {
            const double ea = Elapsed(a), eb = Elapsed(b);
            if (std::fabs(ea - eb) > 1e-9) return ea < eb;
            return tracks[static_cast<std::size_t>(a)].order <
                   tracks[static_cast<std::size_t>(b)].order;
        });
        order.insert(order.end(), rest.begin(), rest.end());
        for (int t : order) {
            if (Continues(t, au)) return t;
        }
        ++r.continuityBreaks;
        return order.front();
    }

    void AddPicture(int t, std::uint64_t at, const AccessUnit& au) {
        FoundTrack& f = r.tracks[static_cast<std::size_t>(t)];
        if (au.key) f.keys.push_back(static_cast<std::uint32_t>(f.samples));
        f.sizes.push_back(static_cast<std::uint32_t>(au.size));
        if (au.key) f.prevRefFrameNum = 0;
        if (au.frameNum >= 0 && au.reference) f.prevRefFrameNum = au.frameNum;
        f.seen = true;
        Add(t, at, au.size, 1);
        ++r.pictures;
    }

    Found BoxAt(std::uint64_t at, std::uint64_t* size) {
        if (end - at < 8) return Found::No;
        const std::uint8_t* p = w.Get(at, 8);
        if (!p) return Found::No;
        const bool known = std::memcmp(p + 4, "free", 4) == 0 ||
                           std::memcmp(p + 4, "skip", 4) == 0 || std::memcmp(p + 4, "wide", 4) == 0;
        const std::uint64_t n = Be(p, 4);
        if (!known || n < 8 || n > kMaxBoxBytes) return Found::No;
        *size = n;
        return n > end - at ? Found::Truncated : Found::Yes;
    }

    // Which video set-ups: each distinct one once, with the cameras that share it.
    std::vector<std::vector<int>> VideoGroups() const {
        std::vector<std::vector<int>> groups;
        for (int t : videoTracks) {
            const VideoSetup& s = tracks[static_cast<std::size_t>(t)].video;
            bool placed = false;
            for (auto& g : groups) {
                const VideoSetup& o = tracks[static_cast<std::size_t>(g[0])].video;
                if (o.codec == s.codec && o.lengthSize == s.lengthSize && o.ppsIds == s.ppsIds &&
                    o.log2MaxFrameNum == s.log2MaxFrameNum) {
                    g.push_back(t);
                    placed = true;
                    break;
                }
            }
            if (!placed) groups.push_back({t});
        }
        return groups;
    }

    Found RecordAt(std::uint64_t at, std::uint32_t* size, char* kind) {
        if (recordTrack < 0 || at >= end) return Found::No;
        const RecordShape& s = tracks[static_cast<std::size_t>(recordTrack)].records;
        const std::uint8_t* p = w.Get(at, 1);
        if (!p) return Found::No;
        if (p[0] == 'M') {
            if (end - at < s.mSize) return Found::Truncated;
            p = w.Get(at, s.mSize);
            if (!p) return Found::No;
            for (std::size_t k = 0; k < s.mSize; ++k) {
                if (s.mFixed[k] && p[k] != static_cast<std::uint8_t>(s.mBytes[k])) return Found::No;
            }
            *size = s.mSize;
            *kind = 'M';
            return Found::Yes;
        }
        if (p[0] != 'G') return Found::No;
        const std::size_t avail =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kMaxRecordBytes + 8));
        p = w.Get(at, avail);
        if (!p) return Found::No;
        const std::size_t prefix = s.gPrefix.size();
        if (avail < prefix) {
            return std::memcmp(p, s.gPrefix.data(), avail) == 0 ? Found::Truncated : Found::No;
        }
        if (std::memcmp(p, s.gPrefix.data(), prefix) != 0) return Found::No;
        for (std::size_t k = prefix; k < avail && k < kMaxRecordBytes; ++k) {
            if (p[k] == '*') {
                const std::size_t total = k + 3 + s.gSuffix.size();
                if (total > kMaxRecordBytes) return Found::No;
                if (total > avail) return Found::Truncated;
                if (!HexDigit(p[k + 1]) || !HexDigit(p[k + 2]) ||
                    std::memcmp(p + k + 3, s.gSuffix.data(), s.gSuffix.size()) != 0) {
                    return Found::No;
                }
                *size = static_cast<std::uint32_t>(total);
                *kind = 'G';
                return Found::Yes;
            }
            if (p[k] < 0x20 || p[k] >= 0x7F) return Found::No;
        }
        return avail < kMaxRecordBytes ? Found::Truncated : Found::No;
    }

    // A text sample; an empty one (a length of 0, which muxers write between texts) only when
    // allowEmpty, as two zero bytes prove little.
    Found TextAt(std::uint64_t at, std::uint32_t* size, bool allowEmpty = false) {
        if (textTrack < 0 || end - at < 2) return Found::No;
        const std::uint8_t* p = w.Get(at, 2);
        if (!p) return Found::No;
        const std::uint32_t len = static_cast<std::uint32_t>(Be(p, 2));
        if (len == 0 && allowEmpty) {
            *size = 2;
            return Found::Yes;
        }
        if (len == 0 || len > kMaxTextBytes) return Found::No;
        const int first = tracks[static_cast<std::size_t>(textTrack)].textFirstByte;
        const std::size_t avail =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - at, 2 + len));
        p = w.Get(at, avail);
        if (!p) return Found::No;
        if (avail > 2 && first >= 0 && p[2] != first) return Found::No;
        for (std::size_t k = 2; k < avail; ++k) {
            if (!Printable(p[k]) && p[k] != '\t') return Found::No;
        }
        if (avail < 2 + len) return Found::Truncated;
        *size = 2 + len;
        return Found::Yes;
    }

    void AddRecord(std::uint64_t at, std::uint32_t size, char kind) {
        const TrackModel& m = tracks[static_cast<std::size_t>(recordTrack)];
        const RecordShape& s = m.records;
        std::int64_t time = 0;
        if (kind == 'M') {
            time = s.mPhase + static_cast<std::int64_t>(mCount++) * s.mPeriod;
            lastMTime = time;
        } else {
            std::int64_t estimate = lastMTime;
            if (estimate < 0) {
                double video = 0;
                for (int t : videoTracks) video = std::max(video, Elapsed(t));
                estimate = static_cast<std::int64_t>(video * m.timescale);
            }
            const double steps = std::round(static_cast<double>(estimate - s.gPhase) /
                                            static_cast<double>(s.gPeriod));
            time = s.gPhase + static_cast<std::int64_t>(std::max(0.0, steps)) * s.gPeriod;
        }
        time = std::max(time, lastRecordTime);
        lastRecordTime = time;
        FoundTrack& f = r.tracks[static_cast<std::size_t>(recordTrack)];
        f.sizes.push_back(size);
        f.times.push_back(time);
        Add(recordTrack, at, size, 1);
        ++r.records;
    }

    void AddText(std::uint64_t at, std::uint32_t size) {
        FoundTrack& f = r.tracks[static_cast<std::size_t>(textTrack)];
        f.sizes.push_back(size);
        Add(textTrack, at, size, 1);
    }

    // Something other than sound starts at q: a box, a record, a text sample or a picture.
    // What the cut went through counts: the sound before it is whole.
    bool OtherStartsAt(std::uint64_t q, bool emptyText = false) {
        std::uint64_t boxSize = 0;
        if (BoxAt(q, &boxSize) != Found::No) return true;
        std::uint32_t size = 0;
        char kind = 0;
        if (RecordAt(q, &size, &kind) != Found::No) return true;
        if (TextAt(q, &size, emptyText) != Found::No) return true;
        const std::size_t avail = static_cast<std::size_t>(std::min<std::uint64_t>(end - q, 8));
        const std::uint8_t* p = w.Get(q, avail);
        if (!p) return false;
        for (const auto& g : groups) {
            const VideoSetup& s = tracks[static_cast<std::size_t>(g[0])].video;
            if (!LooksLikeUnitStart(p, avail, s)) continue;
            AccessUnit au;
            if (ReadAccessUnit(w, q, s, &au) != UnitResult::NotVideo) return true;
        }
        return false;
    }

    // A cheap look at raw bytes before OtherStartsAt: could anything but sound start at b?
    bool MayStartOther(const std::uint8_t* b, std::size_t avail, bool emptyText) const {
        if (avail >= 8 &&
            (std::memcmp(b + 4, "free", 4) == 0 || std::memcmp(b + 4, "skip", 4) == 0 ||
             std::memcmp(b + 4, "wide", 4) == 0)) {
            return true;
        }
        if (recordTrack >= 0 && (b[0] == 'M' || b[0] == 'G')) return true;
        if (textTrack >= 0 && avail >= 3 && b[0] < 0x10 &&
            ((emptyText && b[0] == 0 && b[1] == 0) ||
             tracks[static_cast<std::size_t>(textTrack)].textFirstByte < 0 ||
             b[2] == tracks[static_cast<std::size_t>(textTrack)].textFirstByte)) {
            return true;
        }
        for (const auto& g : groups) {
            if (LooksLikeUnitStart(b, avail, tracks[static_cast<std::size_t>(g[0])].video))
                return true;
        }
        return false;
    }

    std::vector<std::vector<int>> groups;
    std::vector<std::uint32_t> frameSizes;
};

}  // namespace

WalkResult MdatWalker::Walk(ByteWindow& window, std::uint64_t begin, std::uint64_t limit) {
    WalkResult r;
    r.tracks.resize(tracks_.size());
    r.end = begin;
    ::nv::recovery::Walk k(tracks_, window, r);
    k.groups = k.VideoGroups();
    const std::uint64_t end = window.End();
    std::uint64_t p = begin;
    const auto stop = [&](const std::string& why) {
        r.stoppedAt = p;
        r.stopReason = why;
    };
    while (true) {
        if (p >= end) {
            r.reachedCut = true;
            stop("end of the data");
            break;
        }
        if (!window.Running()) {
            r.cancelled = true;
            stop("stopped");
            break;
        }
        if (limit && p - begin >= limit) {
            stop("enough seen");
            break;
        }
        window.Keep(p);
        // Another camera's telemetry box, kept where it is.
        std::uint64_t boxSize = 0;
        const Found box = k.BoxAt(p, &boxSize);
        if (box == Found::Truncated) {
            r.reachedCut = true;
            stop("a box cut short");
            break;
        }
        if (box == Found::Yes) {
            p += boxSize;
            r.end = p;
            k.lastTrack = -1;
            continue;
        }
        bool picture = false, cut = false;
        for (const auto& g : k.groups) {
            AccessUnit au;
            const UnitResult u = ReadAccessUnit(window, p, tracks_[std::size_t(g[0])].video, &au);
            if (u == UnitResult::Truncated) {
                cut = true;
                break;
            }
            if (u == UnitResult::Ok) {
                k.AddPicture(k.ChooseCamera(g, au), p, au);
                p += au.size;
                picture = true;
                break;
            }
        }
        if (cut) {
            r.reachedCut = true;
            stop("a picture cut short");
            break;
        }
        if (picture) continue;
        std::uint32_t size = 0;
        char kind = 0;
        const Found record = k.RecordAt(p, &size, &kind);
        if (record == Found::Yes) {
            k.AddRecord(p, size, kind);
            p += size;
            continue;
        }
        if (record == Found::Truncated && end - p <= kMaxRecordBytes + 8) {
            r.reachedCut = true;
            stop("a record cut short");
            break;
        }
        const Found text = k.TextAt(p, &size, true);
        if (text == Found::Yes) {
            k.AddText(p, size);
            p += size;
            continue;
        }
        if (text == Found::Truncated) {
            r.reachedCut = true;
            stop("a text sample cut short");
            break;
        }
        if (k.soundTrack >= 0) {
            const TrackModel& m = tracks_[std::size_t(k.soundTrack)];
            const std::uint64_t bound = std::min(end, p + m.maxRunBytes);
            const std::size_t span = static_cast<std::size_t>(bound - p);
            // A little past the bound, for the first bytes of what may start there.
            const std::size_t look =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - p, span + 16));
            // The run ends where something else starts.
            std::uint64_t runEnd = 0;
            std::vector<std::uint32_t>& sizes = k.frameSizes;
            if (m.kind == TrackKind::Pcm && m.pcmBlock > 0) {
                for (std::uint64_t candidate : m.runBytes) {
                    if (candidate % m.pcmBlock == 0 && candidate <= span && p + candidate < end &&
                        k.OtherStartsAt(p + candidate)) {
                        runEnd = p + candidate;
                        break;
                    }
                }
                const std::uint8_t* run = window.Get(p, look);
                for (std::uint64_t q = p + m.pcmBlock; run && !runEnd && q < bound;
                     q += m.pcmBlock) {
                    const std::size_t at = static_cast<std::size_t>(q - p);
                    if (k.MayStartOther(run + at, std::min<std::size_t>(look - at, 16), false) &&
                        k.OtherStartsAt(q)) {
                        runEnd = q;
                    }
                    run = window.Get(p, look);  // OtherStartsAt may have read on
                }
                if (!runEnd && bound == end) {
                    const std::uint64_t whole = (end - p) / m.pcmBlock * m.pcmBlock;
                    if (whole > 0) k.Add(k.soundTrack, p, whole, whole / m.pcmBlock);
                    p += whole;
                    r.reachedCut = true;
                    stop("sound cut short");
                    break;
                }
                if (runEnd) {
                    k.Add(k.soundTrack, p, runEnd - p, (runEnd - p) / m.pcmBlock);
                    p = runEnd;
                    continue;
                }
            } else if (m.kind == TrackKind::Aac && aac_) {
                bool found = false;
                // Hostile data could offer a guess at every byte; real runs need a few.
                int guesses = 0;
                const std::uint8_t* run = window.Get(p, look);
                for (std::uint64_t q = p + 2; run && q < bound && guesses < kMaxSoundGuesses; ++q) {
                    const std::size_t at = static_cast<std::size_t>(q - p);
                    if (!k.MayStartOther(run + at, std::min<std::size_t>(look - at, 16), true))
                        continue;
                    // An empty text sample may end the run too: the decoding checks the guess.
                    const bool other = k.OtherStartsAt(q, true);
                    run = window.Get(p, look);  // OtherStartsAt may have read on
                    if (!other) continue;
                    ++guesses;
                    window.Keep(p);
                    const std::uint8_t* data = window.Get(p, static_cast<std::size_t>(q - p));
                    if (data && aac_->Run(data, static_cast<std::size_t>(q - p), false, &sizes)) {
                        FoundTrack& f = r.tracks[std::size_t(k.soundTrack)];
                        std::uint64_t at = p;
                        for (std::uint32_t s : sizes) {
                            f.sizes.push_back(s);
                            k.Add(k.soundTrack, at, s, 1);
                            at += s;
                        }
                        p = q;
                        found = true;
                        break;
                    }
                }
                if (found) continue;
                if (bound == end) {
                    const std::uint8_t* data = window.Get(p, span);
                    if (data && aac_->Run(data, span, true, &sizes)) {
                        FoundTrack& f = r.tracks[std::size_t(k.soundTrack)];
                        for (std::uint32_t s : sizes) {
                            f.sizes.push_back(s);
                            k.Add(k.soundTrack, p, s, 1);
                            p += s;
                        }
                    }
                    r.reachedCut = true;
                    stop("sound cut short");
                    break;
                }
            }
        }
        stop("unrecognised data");
        break;
    }
    return r;
}

}  // namespace nv::recovery
