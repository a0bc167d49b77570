/*
 * Converts between pixels and slider values in integer arithmetic and holds the position inside
 * the limits. setImages comes first, because limit and mark pixels are computed once from the
 * track length and stored. A mouse sequence runs press, move, release, captureEnded; buttonDown
 * blocks setPosition meanwhile, and pressPosition decides whether a change is reported.
 */
#include "skin/slider_model.h"

#include <algorithm>

namespace nv {

void SliderModel::setImages(int channelPictureWidth, int w, int h, int thumbW, int thumbH) {
    width = w;
    height = h;
    thumbWidth = thumbW;
    thumbHeight = thumbH;
    channelSourceWidth = std::max(0, channelPictureWidth - thumbW);
    trackLength = std::max(0, w - thumbW);
}

int SliderModel::limitPixel(int limit) const {
    // Centre of the thumb at that value: track 200, span 100, thumb 10 and limit 50 give 100 + 5 +
    // 1 = 106.
    return span ? trackLength * (limit - minimum) / span + thumbWidth / 2 + 1 : 0;
}

int SliderModel::clampToLimits(int v) const {
    // std::clamp requires a low bound no higher than the high one, hence the inner max.
    return limiting ? std::clamp(v, lowerLimit, std::max(lowerLimit, upperLimit)) : v;
}

bool SliderModel::pullPositionIntoLimits() {
    // Only a slider that holds limits has any to pull into; without them the range is free.
    if (!limiting || !enabled) return false;
    const int held = clampToLimits(position);
    if (held == position) return false;
    position = held;
    return true;
}

bool SliderModel::setRange(int n) {
    minimum = std::min(n, 0);
    maximum = std::max(n, 0);
    // Keeps span at 1 or more, since the conversions divide by it.
    if (minimum == maximum) maximum = 1;
    span = maximum - minimum;
    lowerLimit = std::clamp(lowerLimit, minimum, maximum);
    upperLimit = std::clamp(upperLimit, minimum, maximum);
    lowerLimitPixel = limitPixel(lowerLimit);
    upperLimitPixel = limitPixel(upperLimit);
    return pullPositionIntoLimits();
}

bool SliderModel::setLimit(int n) {
    lowerLimit = std::clamp(std::min(n, 0), minimum, maximum);
    upperLimit = std::clamp(std::max(n, 0), minimum, maximum);
    limiting = true;
    lowerLimitPixel = limitPixel(lowerLimit);
    upperLimitPixel = limitPixel(upperLimit);
    return pullPositionIntoLimits();
}

bool SliderModel::setPosition(int v) {
    if (v == position || !enabled || buttonDown) return false;
    position = clampToLimits(v);
    return true;
}

void SliderModel::setMark(int v) {
    markValue = v;
    markPixel = span ? (v - minimum) * trackLength / span + thumbWidth / 2 + 1 : 0;
}

int SliderModel::thumbLeft() const {
    return span ? trackLength * position / span : 0;
}

SliderModel::Result SliderModel::press(int x) {
    Result r;
    pressPosition = position;
    buttonDown = true;
    if (dragging) return r;
    r.repaint = true;
    const int left = thumbLeft();
    if (left < x && x < left + thumbWidth) {
        dragging = true;
        // Remembers where in the thumb the press landed, so the thumb does not jump at the first
        // move.
        dragOffset = x - left;
    } else {
        const int p = x - thumbWidth / 2;
        if (p >= 0 && p <= trackLength && trackLength > 0) {
            // Right of the thumb the click rounds to the nearer value; left of it, it truncates.
            const int d = p > left ? (trackLength / span) / 2 : 0;
            // With track 200 and span 10, p = 95 gives (95 + 10) * 10 / 200 = 5 when the thumb is
            // to its left, but 4 when it is to its right.
            const int value = (p + d) * span / trackLength;
            if (value != position && enabled) position = clampToLimits(value);
        }
    }
    r.notify = true;
    return r;
}

SliderModel::Result SliderModel::move(int x) {
    Result r;
    if (!dragging) return r;
    const int t = x - dragOffset;
    int value;
    if (t > trackLength) {
        value = maximum;
    } else if (t < 0) {
        value = minimum;
    } else {
        value = trackLength > 0 ? span * (t + (trackLength / span) / 2) / trackLength : minimum;
    }
    if (value != position && enabled) {
        position = clampToLimits(value);
        r.repaint = true;
    }
    // Sent even when the value stayed the same or the slider is disabled.
    r.notify = true;
    return r;
}

bool SliderModel::release() {
    buttonDown = false;
    if (!dragging) return false;
    dragging = false;
    return true;
}

bool SliderModel::captureEnded() {
    if (position == pressPosition) return false;
    // A second call for the same press then returns false.
    pressPosition = position;
    return true;
}

}  // namespace nv
