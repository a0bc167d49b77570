#include "recordings/recording_name.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nv {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 1.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    if (i + length > text.size()) return 1;
    if (byte(i + 1) < low || byte(i + 1) > high) return 1;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 1;
    }
    return length;
}

// The characters [first, first + count) of a name whose offsets are known.
std::string_view Characters(std::string_view text, const std::vector<std::size_t>& offsets,
                            std::size_t first, std::size_t count) {
    if (first + count >= offsets.size()) return {};
    return text.substr(offsets[first], offsets[first + count] - offsets[first]);
}

// The recorder writes ASCII names, whose characters are their bytes: the common case of a card
// is read without walking sequences.
bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsChannelLetter(char c) {
    return c == 'F' || c == 'R' || c == 'I' || c == 'B';
}

// The characters [first, first + count) of an ASCII name, empty when it is shorter.
std::string_view AsciiCharacters(std::string_view text, std::size_t first, std::size_t count) {
    return first + count < text.size() + 1 ? text.substr(first, count) : std::string_view();
}

}  // namespace

std::vector<std::size_t> CharacterOffsets(std::string_view text) {
    std::vector<std::size_t> offsets;
    offsets.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i)) offsets.push_back(i);
    offsets.push_back(text.size());
    return offsets;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i)) ++count;
    return count;
}

bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 1 && static_cast<unsigned char>(text[i]) >= 0x80) return false;
        i += length;
    }
    return true;
}

std::string EscapeName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const std::size_t length = SequenceLength(name, i);
        if (length > 1) {
            out.append(name.substr(i, length));
        } else if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += static_cast<char>(byte);
        }
        i += length;
    }
    return out;
}

bool IsRecordingName(std::string_view fileName) {
    if (IsAscii(fileName)) {
        return fileName.size() == kRecordingNameLength && !IsChannelLetter(fileName[17]);
    }
    return CharacterCount(fileName) == kRecordingNameLength && !IsKindChannelName(fileName);
}

bool IsKindChannelName(std::string_view fileName) {
    if (IsAscii(fileName)) {
        return fileName.size() == kRecordingNameLength && IsChannelLetter(fileName[17]);
    }
    // Walked without building the offsets: every file of a card comes through here.
    std::size_t count = 0;
    char letter = 0;
    for (std::size_t i = 0; i < fileName.size(); i += SequenceLength(fileName, i), ++count) {
        if (count == 17) letter = SequenceLength(fileName, i) == 1 ? fileName[i] : 0;
    }
    return count == kRecordingNameLength && IsChannelLetter(letter);
}

std::string BaseNameOf(std::string_view fileName) {
    return std::string(BaseNameView(fileName));
}

std::string_view BaseNameView(std::string_view fileName) {
    if (IsAscii(fileName)) {
        if (fileName.size() <= kExtensionLength) return {};
        return fileName.substr(0, fileName.size() - kExtensionLength);
    }
    const auto offsets = CharacterOffsets(fileName);
    const std::size_t count = offsets.size() - 1;
    if (count <= kExtensionLength) return {};
    return fileName.substr(0, offsets[count - kExtensionLength]);
}

std::uint8_t KindOf(std::string_view fileName) {
    std::string_view letter;
    if (IsAscii(fileName)) {
        letter = AsciiCharacters(fileName, 16, 1);
    } else {
        letter = Characters(fileName, CharacterOffsets(fileName), 16, 1);
    }
    return letter == "P" || letter == "E" ? kKindEvent : kKindNormal;
}

double RecIdOf(std::string_view fileName) {
    std::string digits;
    if (IsAscii(fileName)) {
        digits = AsciiCharacters(fileName, 2, 6);
        digits += AsciiCharacters(fileName, 9, 6);
        // Twelve digits are a whole number well inside a double's exact range.
        if (digits.size() == 12 && std::all_of(digits.begin(), digits.end(),
                                               [](char c) { return c >= '0' && c <= '9'; })) {
            std::int64_t value = 0;
            for (const char c : digits) value = value * 10 + (c - '0');
            return static_cast<double>(value);
        }
    } else {
        const auto offsets = CharacterOffsets(fileName);
        digits = Characters(fileName, offsets, 2, 6);
        digits += Characters(fileName, offsets, 9, 6);
    }
    // The C locale: the viewer may run under a locale with another decimal separator.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const double value =
        cLocale ? strtod_l(digits.c_str(), nullptr, cLocale) : std::strtod(digits.c_str(), nullptr);
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace nv
