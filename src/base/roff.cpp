#include "base/roff.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace nv::roff {

namespace {

// The code point of the UTF-8 sequence at text[i] and its length; length 0 when the bytes are
// not UTF-8 (overlong, a surrogate, past U+10FFFF, cut short).
std::pair<std::uint32_t, std::size_t> DecodeUtf8(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (i + length > text.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, length};
}

void AppendEscaped(std::string& out, std::string_view text, bool atLineStart) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (atLineStart && (c == '.' || c == '\'')) out += "\\&";
        atLineStart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const auto [cp, length] = DecodeUtf8(text, i);
            if (length == 0) {
                out += '?';
            } else {
                char code[16];
                std::snprintf(code, sizeof code, "\\[u%04X]", static_cast<unsigned>(cp));
                out += code;
                i += length;
                continue;
            }
        }
        ++i;
    }
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '=';
}

}  // namespace

std::string Escape(std::string_view text) {
    std::string out;
    AppendEscaped(out, text, true);
    return out;
}

std::string Term(std::string_view text) {
    std::string out;
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) out += "\\&";
    for (std::size_t i = 0; i < text.size();) {
        if (!IsWordChar(text[i])) {
            AppendEscaped(out, text.substr(i, 1), false);
            ++i;
            continue;
        }
        std::size_t end = i;
        bool lower = false;
        bool letter = false;
        while (end < text.size() && IsWordChar(text[end])) {
            const unsigned char c = static_cast<unsigned char>(text[end]);
            lower = lower || std::islower(c);
            letter = letter || std::isalpha(c);
            ++end;
        }
        const std::string_view word = text.substr(i, end - i);
        const char* font = word.front() == '-' || lower ? "\\fB" : letter ? "\\fI" : "";
        out += font;
        AppendEscaped(out, word, false);
        if (*font) out += "\\fR";
        i = end;
    }
    return out;
}

std::string Title(std::string_view name, std::string_view version, std::string_view manual) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Option names and placeholders read badly hyphenated or spread out: ragged right instead.
    return ".TH " + Escape(upper) + " 1 \"\" \"" + Escape(version) + "\" \"" + Escape(manual) +
           "\"\n.nh\n.ad l\n";
}

}  // namespace nv::roff
