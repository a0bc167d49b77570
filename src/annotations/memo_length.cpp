/*
 * Weighs UTF-8 text one sequence at a time from the lead byte alone, without decoding the
 * character.
 */
#include "annotations/memo_length.h"

namespace nv {

int MemoLength(std::string_view s) {
    int count = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            count += 1;
            ++i;
            continue;
        }
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t n = 1;
        // Stops at the first byte that continues nothing, so E0 41 counts 2 + 1 = 3.
        while (n < len && i + n < s.size() &&
               (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        count += 2;
        i += n;
    }
    return count;
}

}  // namespace nv
