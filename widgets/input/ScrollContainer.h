#pragma once

#include "core/params/ParameterDistributorContainer.h"

#include <cstdint>
#include <memory>

namespace TESK {

class MultitouchCollector;

// Thrown by the scrolled content's own thrower (a = b = 0) each time scrollBy moves it on an axis.
inline constexpr uint32_t actionContentScrolled = 0xAEAC7B32;

// Shows a larger content widget through its own rectangle and moves it: by mouse drag with an inertia
// glide, by the wheel, by touch (through its own collector, one finger) with smoothing, page snapping and
// flicks, and by program calls. The content's rect is in the container's local coordinates, so the offset
// is (content left, content top); on a scrollable axis (its flag set and the content larger there) it stays
// between (container extent - content extent) and 0. Drawing and redraw requests are clipped to the
// container.
//
// The glides and the touch animation advance on the frame tick record delivered through handleEvent; the
// owner provides that delivery. Velocities are in pixels per ms; every decay rests once a speed falls below
// 0.01, and non-finite speeds, fractions and offsets never reach the content.
//
// Owns its collector (the first child); the content (the second child, set once) is not owned. The owner
// sets the public settings directly. GUI thread only.
class ScrollContainer : public ParameterDistributorContainer {
public:
    ScrollContainer(const Rect& rect, bool horizontal, bool vertical, Widget* content, int32_t wheelMode,
                    float inertia);
    ~ScrollContainer() override;

    // Adopts the content when none is set yet; it cannot be replaced.
    void setContent(Widget* widget);
    // Moves the content, clamped to the ends on each scrollable axis; a redraw request when redraw is set.
    void scrollBy(int32_t dx, int32_t dy, bool redraw);
    // Back to offset 0 on every scrollable axis, then scrollBy(x, y).
    void scrollTo(int32_t x, int32_t y, bool redraw);
    Point contentOffset();
    // 0 at the start, -1 at the end; 0 without content or room to scroll.
    float verticalFraction();
    float horizontalFraction();
    void setVerticalFraction(bool redraw, float fraction);
    void setHorizontalFraction(bool redraw, float fraction);
    void centerVertically(int32_t h, bool redraw);
    void centerHorizontally(int32_t w, bool redraw);
    void centerContentVertically(bool redraw);
    void centerContentHorizontally(bool redraw);
    // Touch steps: the target a released touch settles on, and one frame of the touch animation.
    void snapTouchTarget();
    void touchScrollStep();

    void actionPerformed(const ActionEvent& event) override;
    void draw(Widget* root, const Rect& clip) override;
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;
    bool mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta) override;
    bool handleEvent(const ActionEvent& event) override;

    MultitouchCollector* getCollector() const { return collector.get(); }
    Widget* getContent() const { return content; }

    Point touchTarget;
    Point touchStartOffset;
    float shownOffsetX = 0.0f;
    float shownOffsetY = 0.0f;
    float followSmoothing = 0.0f; // share of the distance kept after 1 s while touching; <= 0 follows at once
    float releaseSmoothing = 0.0f; // the same after the touch; <= 0 leaves the content where it is
    int32_t pageWidth = 0;         // touch snapping; 0 = no pages
    int32_t pageHeight = 0;
    bool dragging = false;
    bool pressedInside = false;
    int32_t wheelMode; // 1 vertical, 2 horizontal, other: no wheel scrolling
    Point lastPoint;
    bool horizontal;
    bool vertical;
    float inertia; // share of the glide speed kept after 1 s; <= 0 no glide
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    uint64_t lastMoveTime = 0;
    uint64_t lastTickTime = 0;
    bool mouseScrolling = true; // false: the plain container handles mouse and wheel
    bool touchScrolling = false;
    float flickThreshold = 0.0f; // speed above which a released touch moves half a page further
    int32_t marginX = 0;
    int32_t marginY = 0;

private:
    int32_t width();
    int32_t height();
    int32_t contentWidth();
    int32_t contentHeight();
    bool scrollsHorizontally();
    bool scrollsVertically();
    void inertiaStep();
    Rect clipped(const Rect& clip);
    // Offers a pointer call to the visible children from the topmost down, each with the position unchanged
    // and the clip cut to the container. Every child is offered the call unless stopAtFirst; answers
    // whether any took it.
    template <class Offer>
    bool offerToChildren(const Point& position, const Rect& clip, bool stopAtFirst, Offer offer) {
        const Rect childClip = clipped(clip);
        bool taken = false;
        for (size_t i = children.size(); i-- > 0;) {
            if (i >= children.size()) continue; // a handler removed children
            Widget* child = children[i];
            if (!child->isVisible()) continue;
            Point unchanged(position);
            taken = offer(child, unchanged, childClip) || taken;
            if (taken && stopAtFirst) return true;
        }
        return taken;
    }
    static float decayFactor(float share, float seconds);

    std::unique_ptr<MultitouchCollector> collector;
    Widget* content = nullptr;
};

} // namespace TESK
