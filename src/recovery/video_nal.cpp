#include "recovery/video_nal.h"

#include <algorithm>

namespace nv::recovery {
namespace {

// The payload of a NAL unit with its emulation prevention bytes taken out, read bit by bit.
class BitReader {
  public:
    // Only the first kMaxBytes are kept: every field read here comes before them.
    BitReader(const std::uint8_t* p, std::size_t n) {
        int zeros = 0;
        for (std::size_t i = 0; i < n && size_ < kMaxBytes; ++i) {
            if (zeros >= 2 && p[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = p[i] == 0 ? zeros + 1 : 0;
            bytes_[size_++] = p[i];
        }
    }
    bool ok() const { return ok_; }
    std::uint32_t Bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | Bit();
        return v;
    }
    std::uint32_t Bit() {
        if (pos_ >= size_ * 8) {
            ok_ = false;
            return 0;
        }
        const std::uint32_t b = bytes_[pos_ / 8] >> (7 - pos_ % 8) & 1;
        ++pos_;
        return b;
    }
    // Exp-Golomb; longer codes than any field here are a failure.
    std::uint32_t Ue() {
        int zeros = 0;
        while (Bit() == 0) {
            if (!ok_ || ++zeros > 24) {
                ok_ = false;
                return 0;
            }
        }
        return (1u << zeros) - 1 + Bits(zeros);
    }
    std::int32_t Se() {
        const std::uint32_t v = Ue();
        return v & 1 ? static_cast<std::int32_t>((v + 1) / 2) : -static_cast<std::int32_t>(v / 2);
    }

  private:
    static constexpr std::size_t kMaxBytes = 512;
    std::uint8_t bytes_[kMaxBytes];
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

std::uint32_t Be(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

bool ReadAvcSps(const std::uint8_t* p, std::size_t n, VideoSetup* out) {
    if (n < 4) return false;
    BitReader r(p + 1, n - 1);
    const std::uint32_t profile = r.Bits(8);
    r.Bits(16);
    if (r.Ue() > 31) return false;
    static constexpr std::uint32_t kHigh[] = {100, 110, 122, 244, 44,  83, 86,
                                              118, 128, 138, 139, 134, 135};
    if (std::find(std::begin(kHigh), std::end(kHigh), profile) != std::end(kHigh)) {
        const std::uint32_t chroma = r.Ue();
        if (chroma > 3) return false;
        if (chroma == 3) out->separateColourPlane = r.Bit() != 0;
        r.Ue();
        r.Ue();
        r.Bit();
        if (r.Bit()) {
            for (int i = 0; i < (chroma == 3 ? 12 : 8) && r.ok(); ++i) {
                if (!r.Bit()) continue;
                int last = 8, next = 8;
                for (int j = 0; j < (i < 6 ? 16 : 64) && r.ok(); ++j) {
                    if (next != 0) next = (last + r.Se() + 256) % 256;
                    last = next == 0 ? last : next;
                }
            }
        }
    }
    const std::uint32_t log2 = r.Ue() + 4;
    if (!r.ok() || log2 > 16) return false;
    out->log2MaxFrameNum = static_cast<int>(log2);
    return true;
}

bool AvcHeaderValid(std::uint8_t h) {
    if (h & 0x80) return false;
    const int ref = h >> 5 & 3, type = h & 0x1F;
    switch (type) {
        case 1:
            return true;
        case 5:
        case 7:
        case 8:
            return ref != 0;
        case 6:
        case 9:
        case 10:
        case 11:
        case 12:
            return ref == 0;
        default:
            return false;
    }
}

bool HevcHeaderValid(const std::uint8_t* h) {
    if (h[0] & 0x80) return false;
    const int type = h[0] >> 1 & 0x3F;
    const int layer = (h[0] & 1) << 5 | h[1] >> 3;
    const int tid = h[1] & 7;
    if (layer != 0 || tid == 0) return false;
    if (type <= 9) return true;
    if (type >= 16 && type <= 21) return tid == 1;
    return type >= 32 && type <= 40;
}

bool PpsKnown(const VideoSetup& setup, std::uint32_t id) {
    if (setup.ppsIds.empty()) return id < 256;
    return id < setup.ppsIds.size() && setup.ppsIds[id];
}

// What a NAL unit's first bytes say.
struct Unit {
    bool vcl = false;
    bool startsPicture = false;  // a unit that begins a new access unit when one is open
    bool firstSlice = false;     // VCL: the first slice of its picture
    bool key = false;
    bool reference = false;
    int frameNum = -1;
};

bool ReadUnit(const std::uint8_t* p, std::size_t n, const VideoSetup& setup, Unit* u) {
    if (setup.codec == VideoCodec::H264) {
        if (n < 1 || !AvcHeaderValid(p[0])) return false;
        const int type = p[0] & 0x1F;
        u->reference = (p[0] >> 5 & 3) != 0;
        if (type == 1 || type == 5) {
            u->vcl = true;
            u->key = type == 5;
            BitReader r(p + 1, n - 1);
            const std::uint32_t firstMb = r.Ue();
            const std::uint32_t sliceType = r.Ue();
            const std::uint32_t pps = r.Ue();
            if (!r.ok() || firstMb > 1u << 20 || sliceType > 9 || !PpsKnown(setup, pps)) {
                return false;
            }
            // An IDR picture holds I slices only.
            if (u->key && sliceType % 5 != 2 && sliceType % 5 != 4) return false;
            u->firstSlice = firstMb == 0;
            if (setup.log2MaxFrameNum > 0) {
                if (setup.separateColourPlane) r.Bits(2);
                u->frameNum = static_cast<int>(r.Bits(setup.log2MaxFrameNum));
                if (!r.ok()) u->frameNum = -1;
                if (u->key && u->frameNum > 0) return false;
            }
        } else {
            u->startsPicture = type >= 6 && type <= 9;
        }
        return true;
    }
    if (n < 2 || !HevcHeaderValid(p)) return false;
    const int type = p[0] >> 1 & 0x3F;
    if (type <= 21) {
        u->vcl = true;
        u->key = type >= 16;
        u->reference = true;
        BitReader r(p + 2, n - 2);
        u->firstSlice = r.Bit() != 0;
        if (u->key) r.Bit();
        const std::uint32_t pps = r.Ue();
        if (!r.ok() || pps > 63 || !PpsKnown(setup, pps)) return false;
    } else {
        u->startsPicture = type <= 35 || type == 39;
    }
    return true;
}

constexpr std::size_t kHeaderBytes = 16;  // enough for every field read above
constexpr int kMaxUnits = 4096;

}  // namespace

bool ParseAvcConfig(std::string_view payload, VideoSetup* out) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(payload.data());
    const std::size_t n = payload.size();
    if (n < 7 || p[0] != 1) return false;
    *out = VideoSetup{};
    out->codec = VideoCodec::H264;
    out->lengthSize = (p[4] & 3) + 1;
    if (out->lengthSize == 3) return false;
    std::size_t at = 6;
    const int sps = p[5] & 0x1F;
    for (int i = 0; i < sps; ++i) {
        if (at + 2 > n) return false;
        const std::size_t len = Be(p + at, 2);
        if (at + 2 + len > n) return false;
        if (i == 0) ReadAvcSps(p + at + 2, len, out);
        at += 2 + len;
    }
    if (at + 1 > n) return false;
    const int pps = p[at++];
    for (int i = 0; i < pps; ++i) {
        if (at + 2 > n) return false;
        const std::size_t len = Be(p + at, 2);
        if (at + 2 + len > n || len < 2) return false;
        BitReader r(p + at + 3, len - 1);
        const std::uint32_t id = r.Ue();
        if (r.ok() && id < 256) {
            out->ppsIds.resize(256, false);
            out->ppsIds[id] = true;
        }
        at += 2 + len;
    }
    return true;
}

bool ParseHevcConfig(std::string_view payload, VideoSetup* out) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(payload.data());
    const std::size_t n = payload.size();
    if (n < 23) return false;
    *out = VideoSetup{};
    out->codec = VideoCodec::Hevc;
    out->lengthSize = (p[21] & 3) + 1;
    if (out->lengthSize == 3) return false;
    std::size_t at = 23;
    for (int a = 0; a < p[22]; ++a) {
        if (at + 3 > n) return false;
        const int type = p[at] & 0x3F;
        const int count = static_cast<int>(Be(p + at + 1, 2));
        at += 3;
        for (int i = 0; i < count; ++i) {
            if (at + 2 > n) return false;
            const std::size_t len = Be(p + at, 2);
            if (at + 2 + len > n) return false;
            if (type == 34 && len > 2) {
                BitReader r(p + at + 4, len - 2);
                const std::uint32_t id = r.Ue();
                if (r.ok() && id < 64) {
                    out->ppsIds.resize(64, false);
                    out->ppsIds[id] = true;
                }
            }
            at += 2 + len;
        }
    }
    return true;
}

bool LooksLikeUnitStart(const std::uint8_t* p, std::size_t available, const VideoSetup& setup) {
    const std::size_t header = setup.codec == VideoCodec::H264 ? 1 : 2;
    const std::size_t ls = static_cast<std::size_t>(setup.lengthSize);
    if (available < ls + header) return false;
    const std::uint32_t len = Be(p, setup.lengthSize);
    if (len < header || len > setup.maxSampleBytes) return false;
    return setup.codec == VideoCodec::H264 ? AvcHeaderValid(p[ls]) : HevcHeaderValid(p + ls);
}

UnitResult ReadAccessUnit(ByteWindow& window, std::uint64_t at, const VideoSetup& setup,
                          AccessUnit* out) {
    *out = AccessUnit{};
    const std::uint64_t end = window.End();
    const std::size_t ls = static_cast<std::size_t>(setup.lengthSize);
    std::uint64_t q = at;
    bool vcl = false;
    for (int units = 0; units < kMaxUnits; ++units) {
        if (q == end) return vcl || q != at ? UnitResult::Truncated : UnitResult::NotVideo;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(ls + kHeaderBytes, end - q));
        const std::uint8_t* p = window.Get(q, want);
        if (!p) return UnitResult::NotVideo;
        if (want < ls + 1) return vcl || q == at ? UnitResult::Truncated : UnitResult::NotVideo;
        const std::uint32_t len = Be(p, setup.lengthSize);
        Unit u;
        const bool valid = len >= 1 && len <= setup.maxSampleBytes &&
                           ReadUnit(p + ls, std::min<std::size_t>(len, want - ls), setup, &u);
        if (!valid) {
            if (!vcl) return UnitResult::NotVideo;
            break;  // what follows is no unit of this picture
        }
        if (vcl && (u.startsPicture || (u.vcl && u.firstSlice))) break;
        if (!vcl && u.vcl && !u.firstSlice) return UnitResult::NotVideo;  // a picture's middle
        if (q + ls + len > end) {
            // A unit the cut went through; a header of this codec makes it a picture.
            return UnitResult::Truncated;
        }
        if (u.vcl && !vcl) {
            vcl = true;
            out->key = u.key;
            out->frameNum = u.frameNum;
            out->reference = u.reference;
        }
        q += ls + len;
        if (q - at > setup.maxSampleBytes) return UnitResult::NotVideo;
    }
    if (!vcl) return UnitResult::NotVideo;
    out->size = q - at;
    return UnitResult::Ok;
}

}  // namespace nv::recovery
