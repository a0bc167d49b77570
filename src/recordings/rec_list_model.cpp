#include "recordings/rec_list_model.h"

#include "base/ui_text.h"
#include "recordings/foreign_names.h"

namespace nv {

namespace {

// Characters [from, from + count) of a UTF-8 text; what lies past its end is left out.
std::string Chars(const std::string& text, std::size_t from, std::size_t count) {
    const std::vector<std::size_t> offsets = CharacterOffsets(text);
    const std::size_t n = offsets.size() - 1;
    if (from >= n) return {};
    const std::size_t to = std::min(n, from + count);
    return text.substr(offsets[from], offsets[to] - offsets[from]);
}

}  // namespace

std::string ListRowText(const RecordingEntry& e, int languageIndex) {
    // A file opened by itself, whatever its name, shows its start from its identifier's
    // YYMMDDhhmmss (for a recorder's name the same digits as the name's).
    std::string fromRecId;
    if (!e.fileName().empty()) {
        const std::string d = FormatRecId(e.recId);
        fromRecId = "20" + d.substr(0, 6) + "_" + d.substr(6);
    }
    const std::string& b = fromRecId.empty() ? e.baseName : fromRecId;
    std::string text = std::to_string(int(e.kind));
    text += Chars(b, 2, 2) + "." + Chars(b, 4, 2) + "." + Chars(b, 6, 2) + " - ";
    text += Chars(b, 9, 2) + std::string(UiText(kTextHour, languageIndex));
    text += Chars(b, 11, 2) + std::string(UiText(kTextMinute, languageIndex));
    text += Chars(b, 13, 2) + std::string(UiText(kTextSecond, languageIndex));
    // Recordings whose cameras are separate files show how many there are, after a tab (drawn
    // at the row's right edge).
    if (e.channels().size() > 1) {
        text += '\t';
        text += std::to_string(e.channels().size());
        text += "ch";
    }
    return text;
}

ListContent BuildListContent(const std::vector<RecordingEntry>& catalogue, const bool kindShown[3],
                             bool ascending, int currentEntry, int languageIndex) {
    ListContent out;
    const int n = int(catalogue.size());
    if (n == 0) return out;
    out.visible = true;
    out.longList = n >= kLongListEntries;
    for (int k = 0; k < n; ++k) {
        const int index = ascending ? k : n - 1 - k;
        const RecordingEntry& e = catalogue[size_t(index)];
        // Parked-car recordings are listed with the events, as the recorder's own "P" names are.
        const std::uint8_t filter = e.kind == kKindParking ? std::uint8_t{kKindEvent} : e.kind;
        if (filter > 2 || !kindShown[filter]) continue;
        if (index == currentEntry) out.currentRow = int(out.rows.size());
        out.rows.push_back({ListRowText(e, languageIndex), index});
    }
    out.placeholder = out.rows.empty();
    return out;
}

std::string ShownRowText(const std::string& rowText) {
    if (rowText.empty()) return {};
    std::string shown = rowText.substr(1);
    const std::size_t caret = shown.find('^');
    if (caret != std::string::npos) shown.resize(caret);
    return shown;
}

}  // namespace nv
