#pragma once
// The arithmetic of the skinned slider: ranges, limits, the fill mark, clicks on the channel and
// thumb drags. Kept apart from the widget so every rule can be checked directly.

namespace nv {

struct SliderModel {
    // Geometry.
    int width = 0;
    int height = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
    int channelSourceWidth = 0;  // columns of a channel band that are stretched
    int trackLength = 0;         // distance the thumb's left edge can travel

    // Values.
    int minimum = 0;
    int maximum = 1;
    int span = 1;
    int lowerLimit = 0;
    int upperLimit = 0;
    bool limiting = false;
    int lowerLimitPixel = 0;
    int upperLimitPixel = 0;
    int position = 0;
    int pressPosition = 0;
    int markValue = 0;
    int markPixel = 0;
    int dragOffset = 0;

    bool enabled = true;
    bool dragging = false;
    bool buttonDown = false;

    // What the widget should do after an input.
    struct Result {
        bool repaint = false;
        bool notify = false;  // send the input's notification
    };

    void setImages(int channelPictureWidth, int w, int h, int thumbW, int thumbH);
    // Range 0..n (n..0 when negative, 0..1 when 0). Returns true when the slider must repaint.
    bool setRange(int n);
    // Limits 0..n within the range; limiting on. Returns true when the slider must repaint.
    bool setLimit(int n);
    // Ignored when unchanged, disabled or while the button is down. Returns true when changed.
    bool setPosition(int v);
    void setMark(int v);

    int thumbLeft() const;
    int clampToLimits(int v) const;

    // Left button down at x: a click on the channel moves the position; on the thumb it starts a
    // drag. notify: send the press notification.
    Result press(int x);
    // Mouse moved to x while the button is down. notify: send the drag notification.
    Result move(int x);
    // Left button up. Returns whether the thumb must repaint; call captureEnded() as well.
    bool release();
    // The mouse capture ended. Returns true when the position differs from the press position
    // (the "changed" notification).
    bool captureEnded();

  private:
    int limitPixel(int limit) const;
    bool pullPositionIntoLimits();
};

}  // namespace nv
