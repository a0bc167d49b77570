#include "recordings/recording_name.h"

#include <gtest/gtest.h>

#include "recordings/catalogue.h"

namespace nv {
namespace {

TEST(RecordingName, LengthCountsCharacters) {
    const struct {
        const char* name;
        bool recording;
    } cases[] = {
        {"20101231_235959_E1.mp4", true},
        {"20101231_235959_E.mp4", false},     // 21
        {"20101231_235959_E12.mp4", false},   // 23
        {"2010123_235959_E1.mp4", false},     // 21
        {"abcdefghijklmnopqrstuv", true},     // content is not checked
        {"20101231_235959_가1.mp4", true},    // 22 characters, 24 bytes
        {"녹화101231_235959_E1.mp4", true},   // 22 characters, 26 bytes
        {"20101231_235959_E1.mp\xff", true},  // a stray byte is one character
        {"20101231_2359가_E1.mp", false},     // 22 bytes, 20 characters
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRecordingName(c.name), c.recording) << c.name;
    EXPECT_EQ(CharacterCount("가나다"), 3u);
    EXPECT_EQ(BaseNameOf("20101231_235959_가1.mp4"), "20101231_235959_가1");
    EXPECT_EQ(BaseNameOf("20101231_235959_E1.녹화파"), "20101231_235959_E1");
}

TEST(RecordingName, KindComesFromTheLetterAtIndex16) {
    const struct {
        const char* name;
        std::uint8_t kind;
    } cases[] = {
        {"20101231_235959_I1.mp4", kKindNormal},  {"20101231_235959_M1.mp4", kKindNormal},
        {"20101231_235959_P1.mp4", kKindEvent},   {"20101231_235959_E1.mp4", kKindEvent},
        {"20101231_235959_e1.mp4", kKindNormal},  {"20101231_235959_U1.mp4", kKindNormal},
        {"20101231_235959_가1.mp4", kKindNormal}, {"녹화101231_235959_E1.mp4", kKindEvent},
    };
    for (const auto& c : cases) EXPECT_EQ(KindOf(c.name), c.kind) << c.name;
}

TEST(RecordingName, IdentifierIsDateThenTime) {
    const struct {
        const char* name;
        double recId;
    } cases[] = {
        {"20101231_235959_E1.mp4", 101231235959.0},
        {"20090101_000001_I1.mp4", 90101000001.0},   // below 100000000000: sorts before 2010
        {"20101231-235959-E1.mp4", 101231235959.0},  // separators are any character
        {"2010x231_235959_E1.mp4", 10.0},            // reading stops at the first non-digit
        {"20nan231_235959_E1.mp4", 0.0},
        {"20abcdef_ghijkl_E1.mp4", 0.0},
        {"2010.5.1_235959_E1.mp4", 10.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RecIdOf(c.name), c.recId) << c.name;
}

TEST(RecordingName, OneEntryPerRecordingListedInARow) {
    const struct {
        std::vector<std::string> listed;
        std::vector<std::string> accepted;
    } cases[] = {
        // The same recording with two extensions one after the other: one entry.
        {{"20101231_235959_E1.avi", "20101231_235959_E1.mp4"}, {"20101231_235959_E1.avi"}},
        // Another recording in between: both give entries.
        {{"20101231_235959_E1.avi", "20101231_000000_I1.mp4", "20101231_235959_E1.mp4"},
         {"20101231_235959_E1.avi", "20101231_000000_I1.mp4", "20101231_235959_E1.mp4"}},
        // A file that is not a recording in between changes nothing.
        {{"20101231_235959_E1.avi", "info", "20101231_235959_E1.mp4"}, {"20101231_235959_E1.avi"}},
        // Base names compare exactly.
        {{"20101231_235959_E1.avi", "20101231_235959_e1.mp4"},
         {"20101231_235959_E1.avi", "20101231_235959_e1.mp4"}},
        {{"20101231_235959_E.mp4", "20101231_235959_E12.mp4", "x"}, {}},
    };
    for (const auto& c : cases) {
        FolderRecordingFilter filter;
        std::vector<std::string> accepted;
        for (const auto& name : c.listed) {
            if (filter.Accept(name)) accepted.push_back(name);
        }
        EXPECT_EQ(accepted, c.accepted);
    }
}

TEST(RecordingName, NamesEscapedForOneLineField) {
    struct Case {
        std::string name;
        std::string escaped;
        bool utf8;
    };
    const Case cases[] = {
        {"20101231_235959_E1", "20101231_235959_E1", true},
        {"가나다/front", "가나다/front", true},
        {"a\nb", "a\\nb", true},
        {"a\tb", "a\\tb", true},
        {"a\rb", "a\\rb", true},
        {"back\\slash", "back\\\\slash", true},
        {std::string("bell\x07\x7F", 6), "bell\\x07\\x7F", true},
        {"raw\xFF\xC3", "raw\\xFF\\xC3", false},     // a byte never in UTF-8, a cut sequence
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", false},  // an encoded surrogate
        {"\xC0\xAF", "\\xC0\\xAF", false},           // overlong "/"
        {"\xC1\xBF", "\\xC1\\xBF", false},           // overlong DEL
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF", false},  // overlong in three bytes
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", false},  // past U+10FFFF
        {"\xC2\xA0", "\xC2\xA0", true},                       // the lowest two-byte character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeName(c.name), c.escaped) << c.name;
        EXPECT_EQ(IsWellFormedUtf8(c.name), c.utf8) << c.name;
    }
}

TEST(RecordingName, EntryAndPath) {
    const RecordingEntry root = MakeCatalogueEntry("20101231_235959_E1.mp4", "");
    EXPECT_EQ(root.folder, "");
    EXPECT_EQ(root.baseName, "20101231_235959_E1");
    EXPECT_DOUBLE_EQ(root.recId, 101231235959.0);
    EXPECT_EQ(root.kind, kKindEvent);
    EXPECT_EQ(RecordingPath("/card/", root), "/card/20101231_235959_E1.mp4");
    const RecordingEntry deep = MakeCatalogueEntry("20101231_235959_I1.avi", "A/B");
    EXPECT_EQ(deep.folder, "A/B/");
    EXPECT_EQ(RecordingPath("/card/", deep), "/card/A/B/20101231_235959_I1.mp4");
    EXPECT_EQ(RecordingsRoot("/card"), "/card/");
    EXPECT_EQ(RecordingsRoot("/card/"), "/card/");
    EXPECT_EQ(RecordingsRoot(""), "");
}

}  // namespace
}  // namespace nv
