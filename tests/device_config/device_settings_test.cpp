/*
 * Checks the settings record against the two small text files written for the recorder, setup.cfg
 * and time.cfg, and checks the setting-by-name functions and the clock rules. Most tests start
 * from a record of defaults, change it or feed it text, then compare single fields, whole records
 * or exact bytes. Text and file reading are held to the same rules, so a record read from a large
 * file must equal one parsed from the same bytes in memory. Each test makes its own records and
 * temporary folders, so no state passes between them and their order does not matter.
 */
#include "device_config/device_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "support/temp_dir.h"

namespace nv {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The starting record for nearly all tests here. Because reading leaves a field alone when its
// line is absent or refused, a field still at its default after a read tells that the file did not
// set it.
DeviceSettings Defaults() {
    DeviceSettings s;
    ApplyDefaults(s);
    return s;
}

// The exact bytes for a default record. Labels are padded to 24 characters and followed by a colon
// and a space, lines end in CR LF, and a blank line closes the file. The three video settings
// stand one above the record's value: resolution 2 is written as 3 and frame rate 4 as 5.
const char kDefaultFile[] =
    "Product Name            : Dodod Odi Vuzeri\r\n"
    "H/W Version             : \r\n"
    "S/W Version             : \r\n"
    "Acc Trigger Level X     : 3\r\n"
    "Acc Trigger Level Y     : 3\r\n"
    "Acc Trigger Level Z     : 3\r\n"
    "REC Video Resolution    : 3\r\n"
    "REC Video FPS           : 5\r\n"
    "REC Video Bitrate       : 3\r\n"
    "Display                 : 0\r\n"
    "REC Audio Enable        : 1\r\n"
    "SPK Vol                 : 3\r\n"
    "Event Beep              : 1\r\n"
    "\r\n";

TEST(DeviceSettingsTest, DefaultsAndExactBytes) {
    const DeviceSettings s = Defaults();
    // The parking fields have defaults in the record but no line in the file, so the byte
    // comparison below cannot cover them.
    EXPECT_EQ(s.PARKING_SHOCK_SENSITIVITY_Z, 4);
    EXPECT_EQ(s.PARKING_SELECT, 1);
    EXPECT_EQ(s.HW_VERSION, "");
    EXPECT_EQ(SetupFileText(s), kDefaultFile);

    TempDir dir;
    ASSERT_TRUE(WriteSetupFile(dir.path(), s));
    EXPECT_EQ(ReadFile(dir / "setup.cfg"), kDefaultFile);
}

TEST(DeviceSettingsTest, WrittenFileReadsBackTheSameRecord) {
    DeviceSettings s = Defaults();
    s.HW_VERSION = "HW 1.2";
    s.SW_VERSION = "2026.03";
    s.SHOCK_SENSITIVITY_Y = 10;
    s.RESOLUTION = -1;  // out of range values go back unchanged
    s.SPK_VOLUME = 77;
    s.DISPLAY = 1;
    TempDir dir;
    // Written with a trailing slash and read without one: both forms of the folder must lead to
    // the same setup.cfg.
    ASSERT_TRUE(WriteSetupFile(dir.path() + "/", s));
    DeviceSettings back = Defaults();
    ASSERT_TRUE(ReadSetupFile(dir.path(), back));
    // The writer puts this fixed product name in the file whatever the record holds, so the
    // expected record takes it before the whole-record comparison.
    s.PRODUCT_NAME = "Dodod Odi Vuzeri";
    EXPECT_EQ(back, s);
    // The -1 set above goes out as 0, since the file holds one more than the record, and reading
    // takes one off again. The record comparison alone would also pass if neither side shifted the
    // value.
    EXPECT_NE(ReadFile(dir / "setup.cfg").find("REC Video Resolution    : 0\r\n"),
              std::string::npos);
}

TEST(DeviceSettingsTest, ReadingRules) {
    struct Case {
        const char* text;
        // A pointer to member lets one table check different int fields; the loop applies it to
        // the record with s.*(c.field).
        int DeviceSettings::*field;
        int expected;  // defaults: X 3, resolution 2, display 0, volume 3, beep 1
    };
    // A key may stand anywhere in the line, but its value is the number after the colon. "Mode : 1
    // TVDisplay" therefore sets DISPLAY to 1, while "Mode : TV Display 1" gives 0 because the text
    // after the colon starts with letters. Trigger levels outside 0 to 10 keep the default 3. The
    // video settings lose one on the way in, so a resolution of 0 becomes -1 and is kept without a
    // range check.
    const Case cases[] = {
        {"Acc Trigger Level X : 11\n", &DeviceSettings::SHOCK_SENSITIVITY_X, 3},
        {"Acc Trigger Level X : -1\n", &DeviceSettings::SHOCK_SENSITIVITY_X, 3},
        {"Acc Trigger Level X : 10\n", &DeviceSettings::SHOCK_SENSITIVITY_X, 10},
        {"Acc Trigger Level X : 0\n", &DeviceSettings::SHOCK_SENSITIVITY_X, 0},
        {"Acc Trigger Level Y : 11\n", &DeviceSettings::SHOCK_SENSITIVITY_Y, 3},
        {"Acc Trigger Level Y : 0\n", &DeviceSettings::SHOCK_SENSITIVITY_Y, 0},
        {"Acc Trigger Level Y : 10\n", &DeviceSettings::SHOCK_SENSITIVITY_Y, 10},
        {"Acc Trigger Level Z : 11\n", &DeviceSettings::SHOCK_SENSITIVITY_Z, 3},
        {"Acc Trigger Level Z : 0\n", &DeviceSettings::SHOCK_SENSITIVITY_Z, 0},
        {"Acc Trigger Level Z : 10\n", &DeviceSettings::SHOCK_SENSITIVITY_Z, 10},
        {"REC Video Resolution : 3\r\n", &DeviceSettings::RESOLUTION, 2},
        {"REC Video Resolution : 0\r\n", &DeviceSettings::RESOLUTION, -1},
        {"REC Video FPS: 5\r\n", &DeviceSettings::FRAME_RATE, 4},
        {"Display : 1abc\r\n", &DeviceSettings::DISPLAY, 1},
        {"SPK Vol :\r\n", &DeviceSettings::SPK_VOLUME, 0},
        {": Display 1\r\n", &DeviceSettings::DISPLAY, 0},        // colon first
        {"Display 1\r\n", &DeviceSettings::DISPLAY, 0},          // no colon
        {"MyDisplayMode : 1\r\n", &DeviceSettings::DISPLAY, 1},  // inside another word
        {"Mode : TV Display 1\r\n", &DeviceSettings::DISPLAY,
         0},  // after the colon: number of " TV..."
        {"Mode : 1 TVDisplay\r\n", &DeviceSettings::DISPLAY, 1},
        {"Event Beep : 0", &DeviceSettings::BEEP, 0},  // last line without a break
        {"SPK Vol : 2\nSPK Vol : 4\n", &DeviceSettings::SPK_VOLUME, 4},  // the last line wins
        {"Display Acc Trigger Level X : 9\n", &DeviceSettings::SHOCK_SENSITIVITY_X,
         9},  // order decides
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so a value set by one line cannot pass for the result of
        // the next.
        DeviceSettings s = Defaults();
        ReadSetupText(c.text, s);
        EXPECT_EQ(s.*(c.field), c.expected) << c.text;
    }
}

TEST(DeviceSettingsTest, LongLineIsReadInPiecesOf127Bytes) {
    // 127 bytes of padding, then a piece of its own that holds a key.
    const std::string line = std::string(127, 'x') + "SPK Vol : 5" + std::string(62, ' ') + "\r\n";
    // 127 + 11 + 62 + 2 = 202 bytes. This guards the layout: if the padding changed, the key would
    // no longer start exactly at the second piece.
    ASSERT_EQ(line.size(), 202u);
    DeviceSettings s = Defaults();
    ReadSetupText(line, s);
    EXPECT_EQ(s.SPK_VOLUME, 5);

    // The key in the first piece and its value pushed into the second: the first piece's value
    // text is what follows its colon there.
    const std::string split = "Display :" + std::string(118, ' ') + "1\r\n";
    // "Display :" is 9 bytes and the spaces are 118, which fills the first piece of 127. That
    // piece has the key but a blank value, read as 0; the second piece is just "1" with no colon
    // and is ignored. Read as one line, the result would be 1.
    s = Defaults();
    ReadSetupText(split, s);
    EXPECT_EQ(s.DISPLAY, 0);
}

TEST(DeviceSettingsTest, LineTextEndsAtItsFirstNul) {
    // Three lines, each with a NUL in a different place. The first is empty from its start, so
    // DISPLAY keeps 0. The second is cut after its value, so 4 is read. The third loses its colon,
    // so BEEP keeps its default 1.
    const char bytes[] = "\0Display : 1\r\nSPK Vol : 4\0 junk\r\nEvent Beep\0 : 0\r\n";
    DeviceSettings s = Defaults();
    // The explicit length keeps the embedded NULs, where a string made from the pointer alone
    // would stop at the first byte. Taking one off drops the terminator that the literal adds.
    ReadSetupText(std::string(bytes, sizeof bytes - 1), s);
    EXPECT_EQ(s.DISPLAY, 0);
    EXPECT_EQ(s.SPK_VOLUME, 4);
    EXPECT_EQ(s.BEEP, 1);
}

TEST(DeviceSettingsTest, TextsAreTrimmedAndMissingFileChangesNothing) {
    DeviceSettings s = Defaults();
    // Spaces and tabs go from both ends of the value, and from between label and colon, but the
    // space inside "X9 Pro" stays.
    ReadSetupText("Product Name :  X9 Pro \r\nH/W Version\t:\tv2\t\r\n", s);
    EXPECT_EQ(s.PRODUCT_NAME, "X9 Pro");
    EXPECT_EQ(s.HW_VERSION, "v2");

    // Missing, a folder, a FIFO (an open for reading would block): all the same.
    TempDir dir;
    std::filesystem::create_directories(dir / "folder/setup.cfg");
    std::filesystem::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo/setup.cfg").c_str(), 0600), 0);
    for (const std::string& folder : {dir.path(), dir / "folder", dir / "fifo"}) {
        DeviceSettings untouched = Defaults();
        std::string error;
        EXPECT_FALSE(ReadSetupFile(folder, untouched, &error)) << folder;
        EXPECT_EQ(untouched, Defaults());
        // The error text has to name the file, so that a user can tell which one could not be
        // read.
        EXPECT_NE(error.find("setup.cfg"), std::string::npos) << error;
    }
}

TEST(DeviceSettingsTest, OnlyRegularFilesAreRead) {
    TempDir dir;
    // A FIFO without a writer, and a link to one, neither block nor change the record.
    std::filesystem::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo/setup.cfg").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "link");
    // The link itself is a different kind of entry from its target, so the reader has to judge
    // what the link leads to before a blocking open.
    std::filesystem::create_symlink(dir / "fifo/setup.cfg", dir / "link/setup.cfg");
    std::filesystem::create_directories(dir / "dir/setup.cfg");
    for (const char* folder : {"fifo", "link", "dir"}) {
        DeviceSettings s = Defaults();
        EXPECT_FALSE(ReadSetupFile(dir / folder, s)) << folder;
        EXPECT_EQ(s, Defaults()) << folder;
    }

    // A big file is read in blocks: lines that straddle a block and pieces of 127 bytes come
    // out as from the bytes at once.
    std::string big;
    // Filler lines run from 0 to 299 bytes, so many are longer than one 127-byte piece and line
    // ends fall at shifting offsets. The Display lines carry 100 dashes, which with the key and a
    // number of up to three digits still fit in one piece.
    for (int i = 0; big.size() < 70000; ++i) {
        big += std::string(std::size_t(i % 300), 'x') + "\r\n";
        if (i % 97 == 0) big += "SPK Vol : " + std::to_string(i % 6) + "\r\n";
        if (i % 89 == 0) big += std::string(100, '-') + "Display : " + std::to_string(i) + "\n";
    }
    // The last line has no line break, so it is read only if the reader also handles what remains
    // after the final block. Its 0 differs from the default 1, which makes a lost tail visible.
    big += "Event Beep : 0";
    WriteFile(dir / "big/setup.cfg", big);
    DeviceSettings fromFile = Defaults();
    DeviceSettings fromText = Defaults();
    EXPECT_TRUE(ReadSetupFile(dir / "big", fromFile));
    // The in-memory parser serves as the reference: the same bytes without block boundaries must
    // give the same record.
    ReadSetupText(big, fromText);
    EXPECT_EQ(fromFile, fromText);
    EXPECT_EQ(fromFile.BEEP, 0);
    // The last Display line comes from i = 445, so a 0 here would mean that none of the later ones
    // was taken. The equality above could not show that if both readers missed them.
    EXPECT_NE(fromFile.DISPLAY, 0);
}

TEST(DeviceSettingsTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
    TempDir dir;
    std::string error;
    // A folder that is gone (a card pulled out) is not made again.
    EXPECT_FALSE(WriteSetupFile(dir / "card", Defaults(), &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "card"));
    // A folder where the file should be: the rename fails and nothing is half written.
    std::filesystem::create_directories(dir / "cfg/setup.cfg");
    EXPECT_FALSE(WriteSetupFile(dir / "cfg", Defaults(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "cfg/setup.cfg"));
    // The one entry allowed is the setup.cfg folder itself. A temporary file left behind by the
    // failed rename would make it two.
    int leftovers = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "cfg"))
        ++leftovers;
    EXPECT_EQ(leftovers, 1);
}

TEST(DeviceSettingsTest, TimeFileBytes) {
    // The year is cut to its last two digits, so 2100 becomes 00 and 5 becomes 05. Each other part
    // is padded to two digits, and no line break follows the time.
    EXPECT_EQ(TimeFileText(2026, 3, 5, 9, 7, 2), "26/03/05\r\n09:07:02");
    EXPECT_EQ(TimeFileText(2100, 12, 31, 23, 59, 59), "00/12/31\r\n23:59:59");
    EXPECT_EQ(TimeFileText(5, 1, 1, 0, 0, 0), "05/01/01\r\n00:00:00");
    TempDir dir;
    ASSERT_TRUE(WriteTimeFile(dir.path(), 2026, 3, 5, 9, 7, 2));
    EXPECT_EQ(ReadFile(dir / "time.cfg"), "26/03/05\r\n09:07:02");
}

TEST(DeviceSettingsTest, ClockCheck) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // Leap years follow the Gregorian rule: 2000 divides by 400 and has a 29 February, 2100
    // divides by 100 alone and has none. Year 0 is refused, yet -4 is accepted and counts as a
    // leap year because it divides by 4. Hour 24, minute 60 and second 60 are each one past the
    // end.
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, true},  {2000, 2, 29, 0, 0, 0, true},
        {2025, 2, 29, 0, 0, 0, false}, {2100, 2, 29, 0, 0, 0, false},
        {2026, 4, 31, 0, 0, 0, false}, {2026, 4, 30, 23, 59, 59, true},
        {0, 1, 1, 0, 0, 0, false},     {2026, 1, 1, 24, 0, 0, false},
        {2026, 1, 1, 0, 60, 0, false}, {2026, 1, 1, 0, 0, 60, false},
        {2026, 13, 1, 0, 0, 0, false}, {2026, 0, 1, 0, 0, 0, false},
        {2026, 1, 0, 0, 0, 0, false},  {-4, 2, 29, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidClock(c.y, c.mo, c.d, c.h, c.mi, c.s), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
    // A month outside 1 to 12 gets 30 days rather than an error, so the month has to be checked
    // separately, as IsValidClock does for months 0 and 13.
    EXPECT_EQ(DaysInMonth(13, 2026), 30);
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(DaysInMonth(month, 2026), days[month - 1]);
        EXPECT_EQ(DaysInMonth(month, 2024), month == 2 ? 29 : days[month - 1]);
        EXPECT_TRUE(IsValidClock(2026, month, days[month - 1], 0, 0, 0));
        EXPECT_FALSE(IsValidClock(2026, month, days[month - 1] + 1, 0, 0, 0));
    }
}

TEST(DeviceSettingsTest, SettingByName) {
    DeviceSettings s = Defaults();
    EXPECT_TRUE(SetDeviceSetting(s, "SPK_VOLUME", "5"));
    EXPECT_EQ(GetDeviceSetting(s, "SPK_VOLUME"), "5");
    EXPECT_TRUE(SetDeviceSetting(s, "HW_VERSION", "rev B"));
    EXPECT_FALSE(SetDeviceSetting(s, "SW_VERSION", "1\r\nDisplay : 1"));  // would add a line
    // Setting by name is stricter than reading a file: text that is not a number is refused here,
    // where a file's blank value is read as 0.
    EXPECT_FALSE(SetDeviceSetting(s, "SPK_VOLUME", "loud"));
    EXPECT_FALSE(SetDeviceSetting(s, "SPK_VOLUME", ""));
    EXPECT_FALSE(SetDeviceSetting(s, "VOLUME", "1"));
    // Only what the recorder accepts; held-only fields have no range.
    const std::tuple<const char*, int, int> ranges[] = {
        {"SHOCK_SENSITIVITY_X", 0, 10},
        {"SHOCK_SENSITIVITY_Y", 0, 10},
        {"SHOCK_SENSITIVITY_Z", 0, 10},
        {"RESOLUTION", 0, 2},
        {"FRAME_RATE", 0, 4},
        {"BITRATE", 0, 2},
        {"DISPLAY", 0, 1},
        {"VOICE_RECORD", 0, 1},
        {"SPK_VOLUME", 0, 5},
        {"BEEP", 0, 1},
    };
    for (const auto& [name, low, high] : ranges) {
        SCOPED_TRACE(name);
        // Started at -1, which no range below uses, so a call that returned true without filling
        // both ends would fail the comparison.
        int lo = -1, hi = -1;
        EXPECT_TRUE(DeviceSettingRange(name, &lo, &hi));
        EXPECT_EQ(lo, low);
        EXPECT_EQ(hi, high);
        s = Defaults();
        EXPECT_TRUE(SetDeviceSetting(s, name, std::to_string(low)));
        EXPECT_TRUE(SetDeviceSetting(s, name, std::to_string(high)));
        // One step outside either end is refused. The read-back two lines on also shows that a
        // refused value leaves the last accepted one in place. Ranges are in the record's units:
        // RESOLUTION takes 0 to 2 here although the file shows 1 to 3.
        EXPECT_FALSE(SetDeviceSetting(s, name, std::to_string(low - 1)));
        EXPECT_FALSE(SetDeviceSetting(s, name, std::to_string(high + 1)));
        EXPECT_EQ(GetDeviceSetting(s, name), std::to_string(high));
    }
    int lo = 0, hi = 0;
    // A field without a range reports false, and then any whole number can be set, even -7.
    EXPECT_FALSE(DeviceSettingRange("CHANNEL", &lo, &hi));
    EXPECT_TRUE(SetDeviceSetting(s, "CHANNEL", "-7"));
}

TEST(DeviceSettingsTest, EveryKeyTheFileHoldsIsWrittenAndReadBack) {
    const struct {
        const char* name;
        const char* value;
        const char* line;  // as the file holds it: the video settings one above
    } cases[] = {
        {"HW_VERSION", "rev B", "H/W Version             : rev B\r\n"},
        {"SW_VERSION", "2026.03", "S/W Version             : 2026.03\r\n"},
        {"SHOCK_SENSITIVITY_X", "10", "Acc Trigger Level X     : 10\r\n"},
        {"SHOCK_SENSITIVITY_Y", "0", "Acc Trigger Level Y     : 0\r\n"},
        {"SHOCK_SENSITIVITY_Z", "7", "Acc Trigger Level Z     : 7\r\n"},
        {"RESOLUTION", "0", "REC Video Resolution    : 1\r\n"},
        {"FRAME_RATE", "1", "REC Video FPS           : 2\r\n"},
        {"BITRATE", "0", "REC Video Bitrate       : 1\r\n"},
        {"DISPLAY", "1", "Display                 : 1\r\n"},
        {"VOICE_RECORD", "0", "REC Audio Enable        : 0\r\n"},
        {"SPK_VOLUME", "5", "SPK Vol                 : 5\r\n"},
        {"BEEP", "0", "Event Beep              : 0\r\n"},
    };
    int count = 0;
    const DeviceSettingField* fields = DeviceSettingFields(&count);
    std::set<std::string> writable;
    for (int i = 0; i < count; ++i) {
        if (fields[i].writable) writable.insert(fields[i].name);
    }
    // Equal sizes here, together with the lookup of each name in the loop, prove that the two sets
    // are the same. A newly writable field fails this line until it gets a case above.
    EXPECT_EQ(writable.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(writable.contains(c.name));
        TempDir dir;
        DeviceSettings s = Defaults();
        ASSERT_TRUE(SetDeviceSetting(s, c.name, c.value));
        ASSERT_TRUE(WriteSetupFile(dir.path(), s));
        const std::string bytes = ReadFile(dir / "setup.cfg");
        // The defaults' file with that one line changed.
        std::string expected = kDefaultFile;
        // The first 26 characters are the padded label with its colon and space, which occur once
        // in the default file whatever value follows.
        const std::size_t at = expected.find(std::string(c.line).substr(0, 26));
        ASSERT_NE(at, std::string::npos);
        // Replaces from the label through the line feed, so the new line may differ in length: an
        // empty H/W Version line of 28 bytes becomes one of 33 with "rev B".
        expected.replace(at, expected.find('\n', at) + 1 - at, c.line);
        EXPECT_EQ(bytes, expected);
        DeviceSettings back = Defaults();
        std::set<std::string> taken;
        // The null pointer leaves out the error text; the set collects the names of the fields
        // that the file supplied.
        ASSERT_TRUE(ReadSetupFile(dir.path(), back, nullptr, &taken));
        EXPECT_EQ(GetDeviceSetting(back, c.name), c.value);
        EXPECT_TRUE(taken.contains(c.name));
    }
    // The parking and channel settings and the product name have no line a value can go to.
    for (const char* name :
         {"PRODUCT_NAME", "PARKING_SHOCK_SENSITIVITY_X", "PARKING_SHOCK_SENSITIVITY_Y",
          "PARKING_SHOCK_SENSITIVITY_Z", "CHANNEL", "PARKING_MODE", "PARKING_SELECT"}) {
        EXPECT_FALSE(writable.contains(name)) << name;
    }
}

TEST(DeviceSettingsTest, ReadingTellsWhichKeysTheFileGave) {
    DeviceSettings s = Defaults();
    std::set<std::string> taken;
    ReadSetupText("SPK Vol : 4\r\nAcc Trigger Level X : 11\r\nREC Video FPS : 2\r\n", s, &taken);
    // The set holds the record's field names, not the labels in the file. SHOCK_SENSITIVITY_X is
    // missing because its 11 was refused, so a line being present is not enough.
    EXPECT_EQ(taken, (std::set<std::string>{"SPK_VOLUME", "FRAME_RATE"}));
    EXPECT_EQ(s.SHOCK_SENSITIVITY_X, 3);  // out of range: the default stays, not from the file
}

}  // namespace
}  // namespace nv
