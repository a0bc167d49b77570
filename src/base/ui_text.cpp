#include "base/ui_text.h"

#include <array>

namespace nv {

namespace {

struct Row {
    int row;
    const char* korean;
    const char* english;
};

constexpr Row kRows[] = {
#include "base/ui_text_rows.inc"
};

constexpr std::array<Row, kUiTextRows> buildTable() {
    std::array<Row, kUiTextRows> table{};
    for (int i = 0; i < kUiTextRows; ++i) table[i] = Row{i, "", ""};
    for (const Row& r : kRows) table[r.row] = r;
    return table;
}

constexpr auto kTable = buildTable();

}  // namespace

std::string_view UiText(int row, int languageIndex) {
    if (row < 0 || row >= kUiTextRows) return {};
    switch (languageIndex) {
        case 0:
            return kTable[row].korean;
        case 1:
        case 2:  // Japanese systems get the English texts
            return kTable[row].english;
        default:
            return {};
    }
}

}  // namespace nv
