#pragma once
// The arithmetic of the skinned scroll bar: where its arrows, track parts and thumb lie along
// the bar, which part a point hits, and the position a thumb drag gives.

namespace nv {

// Parts of a bar, in the order they lie from the start. The first four are the parts that
// repeat while held.
enum ScrollPart : int {
    kScrollNone = -1,
    kScrollArrowFirst = 0,   // up / left arrow
    kScrollArrowSecond = 1,  // down / right arrow
    kScrollTrackBefore = 2,  // track before the thumb
    kScrollTrackAfter = 3,   // track after the thumb
    kScrollThumb = 4,
};

// Scroll state as the list reports it: the range minimum..maximum holds every line, a page
// shows `page` lines, and the first shown line is `position`.
struct ScrollState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

struct ScrollGeometry {
    int length = 0;          // along the bar
    int cell = 0;            // thickness and arrow length
    int track = 0;           // length between the arrows
    int range = 0;           // scroll range: maximum - minimum - page + 1
    int thumbLength = 0;     // 0: no thumb is drawn
    int hitThumbLength = 0;  // the thumb the hit test uses
    int arrowLength = 0;
    int thumbOffset = 0;  // from the end of the first arrow

    int thumbStart() const { return arrowLength + thumbOffset; }
    int thumbEnd() const { return thumbStart() + thumbLength; }
};

// `shownPosition` is the track position while the thumb is dragged, else the position.
ScrollGeometry ComputeScrollGeometry(int length, int cell, const ScrollState& state,
                                     int shownPosition);

// The part at a point along the bar; kScrollNone before the start or past the end.
int ScrollHitTest(const ScrollGeometry& g, int along);

// The position a drag gives: the start position moved by the pointer's travel, held between the
// minimum and the last position that still fills a page.
int ScrollDragPosition(const ScrollGeometry& g, const ScrollState& state, int startPosition,
                       int pointerDelta);

// The last position that still fills a page.
inline int ScrollLastPosition(const ScrollState& s) {
    return s.maximum - s.minimum - s.page + 1;
}

}  // namespace nv
