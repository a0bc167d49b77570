/*
 * Turns a scroll state into pixel positions along the bar, and pixels back into scroll positions.
 * ComputeScrollGeometry comes first, since its result feeds both the hit test and the drag.
 * Divisions are in whole numbers and drop the remainder.
 */
#include "skin/scroll_geometry.h"

#include <algorithm>

namespace nv {

namespace {

int ThumbOffset(int track, int thumb, int range, int shownPosition) {
    if (range <= 0) return (track - thumb) / 2;
    return shownPosition * (track - thumb) / range;
}

}  // namespace

ScrollGeometry ComputeScrollGeometry(int length, int cell, const ScrollState& s,
                                     int shownPosition) {
    ScrollGeometry g;
    g.length = std::max(0, length);
    g.cell = cell;
    g.track = std::max(0, g.length - 2 * cell);
    g.range = s.maximum - s.minimum - s.page + 1;
    const int lines = s.maximum - s.minimum + 1;
    int thumb = lines > 0 ? s.page * g.track / lines : 0;
    thumb = std::max(thumb, 6);
    // A track of 5 pixels or less cannot hold a thumb, and a range that fits the page needs none.
    g.thumbLength = (g.track <= 5 || g.range <= 0) ? 0 : std::min(thumb, g.track);
    g.hitThumbLength = g.track > 5 ? std::min(std::max(g.thumbLength, 6), g.track) : 0;
    // With no room for a track, the two arrows share the bar's length.
    g.arrowLength = g.track == 0 ? g.length / 2 : cell;
    g.thumbOffset = ThumbOffset(g.track, g.thumbLength, g.range, shownPosition);
    g.thumbOffset = std::clamp(g.thumbOffset, 0, std::max(0, g.track - g.thumbLength));
    return g;
}

int ScrollHitTest(const ScrollGeometry& g, int along) {
    if (along < 0 || along >= g.length) return kScrollNone;
    if (along < g.arrowLength) return kScrollArrowFirst;
    if (along >= g.length - g.arrowLength) return kScrollArrowSecond;
    // With no drawn thumb the hit test still keeps one in the middle of a long enough track.
    const int hitOffset =
        g.thumbLength > 0 ? g.thumbOffset : ThumbOffset(g.track, g.hitThumbLength, g.range, 0);
    const int start = g.arrowLength + hitOffset;
    const int end = start + g.hitThumbLength;
    if (along < start) return kScrollTrackBefore;
    if (along < end) return kScrollThumb;
    return kScrollTrackAfter;
}

int ScrollDragPosition(const ScrollGeometry& g, const ScrollState& s, int startPosition,
                       int pointerDelta) {
    const int free = g.track - g.thumbLength;
    // With 160 free pixels and a range of 80, a drag of 16 pixels moves 8 positions; dividing last
    // keeps small drags from vanishing early.
    const int moved = free > 0 ? startPosition + pointerDelta * g.range / free : 0;
    return std::clamp(moved, s.minimum, std::max(s.minimum, ScrollLastPosition(s)));
}

}  // namespace nv
