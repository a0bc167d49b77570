#pragma once
// The built-in layout table: one rectangle per screen layout class, looked up by entry and
// layoutIndex.

namespace nv {

inline constexpr int kLayoutEntries = 67;
inline constexpr int kLayoutClasses = 3;

struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// Rectangle of an entry for a layout class; out-of-range arguments give an empty rectangle.
LayoutRect LayoutTable(int entry, int layoutIndex);

}  // namespace nv
