/*
 * Computes SHA-256 digests over data that arrives in pieces of any length. Update hands whole
 * 64-byte blocks to Compress and keeps the remainder in pending_, so fewer than 64 bytes wait
 * there between calls. Compress picks the vector or the portable routine, and both leave state_ in
 * the same word order. Final pads the remainder, compresses it, writes the digest and resets the
 * object for the next message. An object has no locking, so it belongs to one thread at a time.
 */
#include "evidence/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Guards both the vector routine and the calls to it, so other processors build with the portable
// code alone.
#define NV_SHA_X86 1
#endif

namespace nv {

namespace {

// The portable loop takes one constant per round, the vector loop loads four neighbours at once,
// so the order matters to both.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Bytes 01 02 03 04 give 0x01020304 whatever the host's byte order, and p needs no alignment. The
// casts come before the shifts so that a high first byte is not shifted into the sign of an int.
inline std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// data must hold blocks * 64 bytes. With zero blocks the state stays as it is.
void CompressPortable(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = BigEndian32(data + 4 * t);
        // Expands the 16 message words to 64. Each new word needs those 2, 7, 15 and 16 places
        // before it, so they are made in ascending order.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + ch + kRound[t] + w[t];
            const std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + s0 + maj;
        }
        // The block's result is added to the state it started from; unsigned overflow wraps modulo
        // 2^32, as the algorithm requires.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef NV_SHA_X86
// SHA support alone is not enough: the routine below also uses byte shuffles and alignr from SSSE3
// and the blend from SSE4.1. A processor without CPUID leaf 7 counts as having no SHA
// instructions.
bool DetectShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}

// The state is kept as the instructions want it: ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressShaInstructions(std::uint32_t state[8],
                                                                         const std::uint8_t* data,
                                                                         std::size_t blocks) {
    // Reverses the bytes within each 32-bit lane, the vector form of BigEndian32.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    // Names list lanes from high to low. 0xB1 swaps neighbours, DCBA to CDAB, and 0x1B reverses,
    // HGFE to EFGH. alignr then joins AB with EF, and the blend joins CD with GH.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefStart = abef, cdghStart = cdgh;
        // A ring of four vectors holding the latest 16 message words; group g uses m[g & 3] and
        // then overwrites it with the words needed four groups later.
        __m128i m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        }
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            __m128i k = _mm_add_epi32(
                m[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
            // Does two rounds with the two low words of k. The result is the new ABEF while the
            // old ABEF becomes CDGH, so the variables swap roles here and are right again after
            // the second call.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            // Moves the two upper words down for the next two rounds.
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
            // Twelve groups make 48 words, which with the 16 of the block are all 64; the last
            // four groups only consume.
            if (g < 12) {
                // Words 4g+16 .. 4g+19 from the four vectors before them.
                const __m128i w7 = _mm_alignr_epi8(m[(g + 3) & 3], m[(g + 2) & 3], 4);
                // w7 supplies the words seven places back: for g = 0, words 9 to 12. msg1 adds the
                // term from 15 places back and msg2 the one from 2 places back.
                m[g & 3] = _mm_sha256msg2_epu32(
                    _mm_add_epi32(_mm_sha256msg1_epu32(m[g & 3], m[(g + 1) & 3]), w7),
                    m[(g + 3) & 3]);
            }
        }
        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }
    // The load shuffles in reverse, back to the order the portable routine uses.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}
#endif

}  // namespace

bool Sha256::HardwareAvailable() {
#ifdef NV_SHA_X86
    // Detected once; later calls read the stored answer.
    static const bool available = DetectShaInstructions();
    return available;
#else
    return false;
#endif
}

Sha256::Sha256(Engine engine) : hardware_(engine == Engine::Best && HardwareAvailable()) {
    Reset();
}

void Sha256::Reset() {
    // pending_ need not be cleared, since pendingSize_ says how much of it counts.
    std::memcpy(state_, kInitial, sizeof state_);
    pendingSize_ = 0;
    total_ = 0;
}

void Sha256::Compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef NV_SHA_X86
    if (hardware_) {
        CompressShaInstructions(state_, blocks, count);
        return;
    }
#endif
    CompressPortable(state_, blocks, count);
}

// Example: 100 bytes compress one block and leave 36. Another 50 first give 28 to fill that block,
// which is compressed, and 22 stay pending.
void Sha256::Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    total_ += size;
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(size, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        size -= take;
        // Still no full block, so all input is used up and must not be stored a second time below.
        if (pendingSize_ < sizeof pending_) return;
        Compress(pending_, 1);
        pendingSize_ = 0;
    }
    if (size >= 64) {
        Compress(p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) {
        std::memcpy(pending_, p, size);
        pendingSize_ = size;
    }
}

std::array<std::uint8_t, 32> Sha256::Final() {
    const std::uint64_t bits = total_ * 8;
    std::uint8_t tail[128] = {};
    std::memcpy(tail, pending_, pendingSize_);
    tail[pendingSize_] = 0x80;
    // The 0x80 byte and the 8-byte length must fit after the data: 55 pending bytes give exactly
    // 64, while 56 need a second block.
    const std::size_t length = pendingSize_ + 9 <= 64 ? 64 : 128;
    // The message length in bits goes last, most significant byte first.
    for (int i = 0; i < 8; ++i) tail[length - 1 - i] = std::uint8_t(bits >> (8 * i));
    Compress(tail, length / 64);
    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = std::uint8_t(state_[i] >> 24);
        digest[4 * i + 1] = std::uint8_t(state_[i] >> 16);
        digest[4 * i + 2] = std::uint8_t(state_[i] >> 8);
        digest[4 * i + 3] = std::uint8_t(state_[i]);
    }
    Reset();
    return digest;
}

std::string Sha256::FinalHex() {
    const auto digest = Final();
    return HexOf(digest.data(), digest.size());
}

// Byte 0xA7 becomes "a7", high half first; no bytes give an empty string.
std::string HexOf(const std::uint8_t* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

}  // namespace nv
