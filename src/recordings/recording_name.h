#pragma once
// The recorder's file names: "20101231_235959_E1.mp4" is a recording of 2010-12-31 23:59:59,
// kind Event. Lengths and indexes count characters (UTF-8 code points), not bytes: card names
// may be Korean.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

inline constexpr std::size_t kRecordingNameLength = 22;
inline constexpr std::size_t kExtensionLength = 4;
// Folders with names this long or longer are never entered.
inline constexpr std::size_t kMaxFolderNameLength = 16;

enum RecordingKind : std::uint8_t {
    kKindNormal = 0,
    kKindEvent = 1,
    kKindUser = 2,
};

// Byte offset of every character of a UTF-8 text, plus the text's size at the end. A byte that
// does not start a well-formed sequence counts as one character.
std::vector<std::size_t> CharacterOffsets(std::string_view text);
std::size_t CharacterCount(std::string_view text);

// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsWellFormedUtf8(std::string_view text);
// A name as one field of a line of text: a backslash becomes "\\", a line feed "\n", a tab "\t",
// a carriage return "\r", any other control byte and every byte that is not part of well-formed
// UTF-8 "\xHH". Other text is kept as it is.
std::string EscapeName(std::string_view name);

// 22 characters, and not another camera's name of that length (IsKindChannelName).
bool IsRecordingName(std::string_view fileName);
// A 22-character name with a channel letter (F, R, I or B) after its kind letter, at index 17:
// another camera's "20240315_173951_NF.mp4". The recorder writes a digit there ("_E1").
bool IsKindChannelName(std::string_view fileName);
// The name without its last 4 characters.
std::string BaseNameOf(std::string_view fileName);
std::string_view BaseNameView(std::string_view fileName);
// From the character at index 16: "P" or "E" give Event, anything else Normal.
std::uint8_t KindOf(std::string_view fileName);
// Characters 2-7 and 9-14 read as a decimal number (reading stops at the first character that
// cannot continue a number). A name that would read as "not a number" gives 0, so identifiers
// always order.
double RecIdOf(std::string_view fileName);

}  // namespace nv
