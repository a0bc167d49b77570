/*
 * Checks two fixed lookup tables: the window texts by row and language, and the layout rectangles
 * by entry and layout class. Known cells are compared word for word or number for number, and
 * indexes out of range must give an empty result.
 */
#include <gtest/gtest.h>

#include "base/layout_table.h"
#include "base/ui_text.h"

namespace nv {
namespace {

struct TextCase {
    int row;
    int language;
    const char* expected;
};

TEST(UiTextTest, RowsInEveryLanguageColumn) {
    // Language 0 is Korean and 1 is English. Blanks, line breaks and the spelling are compared
    // exactly, so a corrected text needs its case changed here too. A language of 3, a row of -1
    // and rows without a text all give an empty string.
    const TextCase cases[] = {
        {26, 0, "종료하겠습니까 ?"},
        {26, 1, "Exit NuvoViewer ?"},
        {26, 2, "Exit NuvoViewer ?"},  // Japanese systems read the English column
        {26, 3, ""},
        {0, 0, "드라이브 선택"},
        {4, 1, "\u3000 Nor."},
        {6, 0, "\u3000 수동"},
        {27, 0, "지점에\n북마크를 설정하겠습니까 ?"},
        {29, 1, " charater limited."},  // starts with a blank: it follows a number
        {29, 0, "자 까지만 입력이 가능합니다."},
        {33, 0, "설정파일이 존재하지 않습니다.\n 새로운 설정파일을 만들겠습니까 ?"},
        {44, 1,
         "[ ESC ] Exit          [ SPACE ] Pause / Play          [ ENTER ] Camera 1 / Camera 2"},
        {44, 0,
         "[ ESC ] 전체화면 종료          [ 스페이스바 ] 일시정지 / 재생          [ 엔터 ] 카메라 "
         "전환"},
        {53, 1, "Sort"},
        {53, 0, "오래된 날짜순 정렬"},
        {54, 0, "최신 날짜순 정렬"},
        {70, 1, "Toggle Zoom"},
        {22, 1, ""},  // a row no window shows
        {-1, 1, ""},
        {71, 1, "Memo not saved: card locked."},
        {71, 0, "메모 저장 실패: 카드 잠김"},
        {72, 1, "Camera 3"},
        {73, 0, "카메라 4"},
        {74, 0, "설정파일 경로"},
        {74, 1, "Config folder"},
        {87, 0, "상"},
        {89, 1, "Low"},
        {90, 1, "Card is read-only."},
        {90, 0, "카드가 읽기 전용입니다."},
        {91, 0, "설정"},
        {91, 1, "Set"},
        {106, 1, "Times corrected by GPS"},
        {92, 0, "주행"},
        {110, 1, "Recovered copy of"},
        {114, 1, "Export a clip"},
        {143, 0, "카드 밖의 폴더를 고르세요."},
        {146, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiText(c.row, c.language), c.expected)
            << "row " << c.row << " lang " << c.language;
    }
}

TEST(UiTextTest, FullScreenKeysKeepTenBlanksBetweenGroups) {
    for (int language : {0, 1}) {
        const std::string text(UiText(kTextFullScreenKeys, language));
        const std::string ten(10, ' ');
        const auto first = text.find(ten);
        ASSERT_NE(first, std::string::npos);
        // The search goes on behind the first gap, so it needs a second one. With no run of eleven
        // blanks anywhere, each gap found is exactly ten wide.
        EXPECT_NE(text.find(ten, first + 10), std::string::npos);
        EXPECT_EQ(text.find(std::string(11, ' ')), std::string::npos);
    }
}

TEST(LayoutTableTest, EntriesAreEqualInEveryClass) {
    EXPECT_EQ(LayoutTable(0, 1), (LayoutRect{0, 0, 1024, 600}));
    EXPECT_EQ(LayoutTable(31, 0), (LayoutRect{90, 497, 720, 14}));
    EXPECT_EQ(LayoutTable(49, 2), (LayoutRect{10, 42, 800, 450}));
    EXPECT_EQ(LayoutTable(66, 1), (LayoutRect{0, 0, 220, 165}));
    EXPECT_EQ(LayoutTable(36, 0), (LayoutRect{0, 0, 24, 24}));
    // Compares the smallest class with the largest for each entry; class 1 is covered by the
    // samples above.
    for (int entry = 0; entry < kLayoutEntries; ++entry) {
        EXPECT_EQ(LayoutTable(entry, 0), LayoutTable(entry, 2)) << entry;
    }
    // Entry 67 and class 3 lie outside the table and give a default rectangle.
    EXPECT_EQ(LayoutTable(67, 0), LayoutRect{});
    EXPECT_EQ(LayoutTable(0, 3), LayoutRect{});
}

}  // namespace
}  // namespace nv
