#include "base/layout_table.h"

namespace nv {

namespace {

// Every layout class uses the same rectangles, so one column is stored.
constexpr LayoutRect kEntries[kLayoutEntries] = {
#include "base/layout_entries.inc"
};

}  // namespace

LayoutRect LayoutTable(int entry, int layoutIndex) {
    if (entry < 0 || entry >= kLayoutEntries || layoutIndex < 0 || layoutIndex >= kLayoutClasses) {
        return {};
    }
    return kEntries[entry];
}

}  // namespace nv
