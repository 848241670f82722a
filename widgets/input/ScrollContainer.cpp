/*
 * Moves a content child inside the container by changing its rect, driven by four sources: mouse
 * drags and wheel turns in the mouse handlers, touch events from the owned collector in
 * actionPerformed, and frame ticks in handleEvent that run either the touch animation or the mouse
 * inertia glide. Every path ends in scrollBy, which clamps each scrollable axis and notifies the
 * content; scrollTo returns to the start first so it sets an offset rather than adding one.
 * Velocity and the time stamps are shared: a drag or a touch writes the velocity, and the tick
 * step decays it and turns it into movement.
 */
#include "widgets/input/ScrollContainer.h"

#include "core/events/ActionIds.h"
#include "core/os/OSApi.h"
#include "engine/script/FastMath.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/input/CaptureMarks.h"
#include "widgets/input/MultitouchCollector.h"
#include "widgets/input/TouchPoint.h"

#include <cmath>
#include <cstdlib>

namespace TESK {

namespace {

// Below this speed (pixels per ms) a glide has come to rest.
constexpr float kRestingSpeed = 0.01f;
// A share of 1 or more would glide for ever.
constexpr float kLargestShare = 0.99f;

// Without an OS this yields 0, and the tick steps treat a previous time of 0 as no previous tick,
// so nothing moves.
uint64_t clockMs() {
    return globalOS != nullptr ? globalOS->getTimeMs() : 0;
}

void requestCursor(int32_t kind) {
    if (GraphicsAPI* graphics = globalGraphics) graphics->requestCursor(kind);
}

float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

ScrollContainer::ScrollContainer(const Rect& rect, bool horizontal, bool vertical, Widget* content,
                                 int32_t wheelMode, float inertia)
    : ParameterDistributorContainer(rect, nullptr), wheelMode(wheelMode), horizontal(horizontal),
      vertical(vertical), inertia(inertia) {
    // Built over the container's full area in local coordinates and added before the content, so
    // it is the first child; maxTouches 1 keeps it to one finger.
    collector = std::make_unique<MultitouchCollector>(
        Rect(0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height())));
    collector->maxTouches = 1;
    addParameterChild(collector.get(), true);
    setContent(content);
}

ScrollContainer::~ScrollContainer() {
    // Clearing the children first means the list no longer holds the collector when its unique_ptr
    // deletes it after this body.
    removeAllChildren();
}

void ScrollContainer::setContent(Widget* widget) {
    // A null widget or an already set content leaves everything unchanged.
    if (widget == nullptr || content != nullptr) return;
    content = widget;
    if (auto* distributor = dynamic_cast<ParameterDistributorContainer*>(widget))
        addParameterChild(distributor, true);
    else
        addChild(widget, true);
}

int32_t ScrollContainer::width() {
    return truncateToInt(rect.right - rect.left);
}
int32_t ScrollContainer::height() {
    return truncateToInt(rect.bottom - rect.top);
}
int32_t ScrollContainer::contentWidth() {
    return content != nullptr ? truncateToInt(content->rect.right - content->rect.left) : 0;
}
int32_t ScrollContainer::contentHeight() {
    return content != nullptr ? truncateToInt(content->rect.bottom - content->rect.top) : 0;
}
bool ScrollContainer::scrollsHorizontally() {
    return horizontal && contentWidth() > width();
}
bool ScrollContainer::scrollsVertically() {
    return vertical && contentHeight() > height();
}

// Computes share^seconds as 2^(seconds·log2 share); e.g. share 0.5 over 0.1 s gives about 0.93. A
// share that is not positive, including NaN, gives 0, which stops a speed at once.
float ScrollContainer::decayFactor(float share, float seconds) {
    if (!(share > 0.0f)) return 0.0f;
    return fastPow2(seconds * fastLog2(std::fmin(share, kLargestShare)));
}

Rect ScrollContainer::clipped(const Rect& clip) {
    return clipToSelf(clip);
}

// Example: width 200, content width 500, left -250, dx -100 moves left to -350, right to 150; 150
// < 200 shifts it by 50, so left ends at -300, the far end.
void ScrollContainer::scrollBy(int32_t dx, int32_t dy, bool redraw) {
    if ((dx == 0 && dy == 0) || content == nullptr) return;
    if (scrollsHorizontally()) {
        Rect moved(content->rect);
        moved.offset(static_cast<float>(dx), 0.0f);
        // With content wider than the container, pulling the left edge back to 0 cannot push the
        // right edge inside, so one correction per side suffices.
        if (moved.left > 0.0f) moved.offset(-moved.left, 0.0f);
        if (moved.right < static_cast<float>(width()))
            moved.offset(static_cast<float>(width()) - moved.right, 0.0f);
        content->setRect(moved);
        // The event is thrown once per moved axis, so a diagonal scroll throws it twice.
        content->throwEvent(actionContentScrolled);
    }
    if (scrollsVertically()) {
        Rect moved(content->rect);
        moved.offset(0.0f, static_cast<float>(dy));
        if (moved.top > 0.0f) moved.offset(0.0f, -moved.top);
        if (moved.bottom < static_cast<float>(height()))
            moved.offset(0.0f, static_cast<float>(height()) - moved.bottom);
        content->setRect(moved);
        content->throwEvent(actionContentScrolled);
    }
    if (redraw) invalidate(-1);
}

void ScrollContainer::scrollTo(int32_t x, int32_t y, bool redraw) {
    // The first step, without a redraw, moves toward offset 0 where the clamp stops it; the second
    // applies x and y from there.
    scrollBy(100000, 100000, false);
    scrollBy(x, y, redraw);
}

Point ScrollContainer::contentOffset() {
    if (content == nullptr) return Point(0.0f, 0.0f);
    return Point(static_cast<float>(truncateToInt(content->rect.left)),
                 static_cast<float>(truncateToInt(content->rect.top)));
}

float ScrollContainer::verticalFraction() {
    if (content == nullptr || contentHeight() <= height()) return 0.0f;
    // Example: content height 500, height 200, top -150 gives -150 / 300 = -0.5.
    return static_cast<float>(truncateToInt(content->rect.top)) /
           static_cast<float>(contentHeight() - height());
}

float ScrollContainer::horizontalFraction() {
    if (content == nullptr || contentWidth() <= width()) return 0.0f;
    return static_cast<float>(truncateToInt(content->rect.left)) /
           static_cast<float>(contentWidth() - width());
}

void ScrollContainer::setVerticalFraction(bool redraw, float fraction) {
    if (content == nullptr || contentHeight() <= height() || !std::isfinite(fraction)) return;
    // The current left is passed back so the horizontal offset is kept; a fraction of -0.5 with
    // 300 of room scrolls to -150, and positive fractions clamp to 0.
    scrollTo(truncateToInt(content->rect.left),
             truncateToInt(static_cast<float>(contentHeight() - height()) * fraction), redraw);
}

void ScrollContainer::setHorizontalFraction(bool redraw, float fraction) {
    if (content == nullptr || contentWidth() <= width() || !std::isfinite(fraction)) return;
    scrollTo(truncateToInt(static_cast<float>(contentWidth() - width()) * fraction),
             truncateToInt(content->rect.top), redraw);
}

void ScrollContainer::centerVertically(int32_t h, bool redraw) {
    // Integer halves are taken separately, e.g. height 201 and h 41 give 100 - 20 = 80; positive
    // results clamp to 0.
    if (content != nullptr) scrollTo(0, height() / 2 - h / 2, redraw);
}

void ScrollContainer::centerHorizontally(int32_t w, bool redraw) {
    if (content != nullptr) scrollTo(width() / 2 - w / 2, 0, redraw);
}

void ScrollContainer::centerContentVertically(bool redraw) {
    // Example: height 200 and content height 500 give -150, the middle of the scrollable room.
    if (content != nullptr) scrollTo(0, (height() - contentHeight()) / 2, redraw);
}

void ScrollContainer::centerContentHorizontally(bool redraw) {
    if (content != nullptr) scrollTo((width() - contentWidth()) / 2, 0, redraw);
}

void ScrollContainer::snapTouchTarget() {
    velocityX = finiteOrZero(velocityX);
    velocityY = finiteOrZero(velocityY);
    // Snaps to the nearest page multiple; a flick above the threshold first adds half a page in
    // the velocity's direction. Example: page 300, target -420 snaps to -300, but with velocity
    // -0.8 above a threshold of 0.5 it becomes -570 and snaps to -600.
    auto snap = [this](float& target, int32_t page, float velocity) {
        if (page <= 0) return;
        if (flickThreshold > 0.0f && std::fabs(velocity) > flickThreshold)
            target += static_cast<float>(page / 2) * (velocity > 0.0f ? 1.0f : -1.0f);
        const float p = static_cast<float>(page);
        target = p * std::floor(target / p + 0.5f);
    };
    snap(touchTarget.x, pageWidth, velocityX);
    snap(touchTarget.y, pageHeight, velocityY);
    // With one margin positive the other axis is still bounded, its margin of 0 giving the plain
    // range from -room to 0.
    if (content == nullptr || (marginX <= 0 && marginY <= 0)) return;
    // Keeps the target between margin - room and -margin; e.g. margin 20, room 300 allows -280 to
    // -20.
    auto keepInside = [](float& target, int32_t margin, int32_t room) {
        const float upper = static_cast<float>(-margin);
        const float lower = static_cast<float>(margin - room);
        if (target > upper)
            target = upper;
        else if (target < lower)
            target = lower;
    };
    if (contentWidth() - width() > 0 && horizontal)
        keepInside(touchTarget.x, marginX, contentWidth() - width());
    if (contentHeight() - height() > 0 && vertical)
        keepInside(touchTarget.y, marginY, contentHeight() - height());
}

void ScrollContainer::touchScrollStep() {
    const uint64_t now = clockMs();
    // The first tick after a reset only records the time; a clock that did not advance moves
    // nothing.
    if (lastTickTime != 0 && now > lastTickTime) {
        const float elapsedMs = static_cast<float>(now - lastTickTime);
        const float s = elapsedMs / 1000.0f;
        const bool touching = !collector->activeTouches.empty();
        const float oldX = shownOffsetX, oldY = shownOffsetY;
        if (shownOffsetX != touchTarget.x || shownOffsetY != touchTarget.y) {
            // While touching, the shown offset eases toward the target, keeping share m of the
            // distance; a followSmoothing of 0 or less gives m 0 and jumps to the target.
            if (touching) {
                const float m = decayFactor(followSmoothing, s);
                shownOffsetX = touchTarget.x * (1.0f - m) + shownOffsetX * m;
                shownOffsetY = touchTarget.y * (1.0f - m) + shownOffsetY * m;
            } else if (releaseSmoothing > 0.0f) {
                const float m = decayFactor(releaseSmoothing, s);
                if (pageWidth > 0) shownOffsetX = touchTarget.x * (1.0f - m) + shownOffsetX * m;
                if (pageHeight > 0) shownOffsetY = touchTarget.y * (1.0f - m) + shownOffsetY * m;
            }
        }
        velocityX = finiteOrZero(velocityX);
        velocityY = finiteOrZero(velocityY);
        if (velocityX != 0.0f || velocityY != 0.0f) {
            auto glide = [&](float& shown, float& velocity, int32_t page) {
                // Glides only on axes without pages; the offset advances only after release, while
                // the velocity decays on every tick.
                if (page != 0) return;
                if (inertia > 0.0f && !touching) shown += elapsedMs * velocity;
                velocity *= decayFactor(inertia, s);
                if (std::fabs(velocity) < kRestingSpeed) velocity = 0.0f;
            };
            glide(shownOffsetX, velocityX, pageWidth);
            glide(shownOffsetY, velocityY, pageHeight);
        }
        const Point offset = contentOffset();
        // The content is moved only when the shown offset differs from its current truncated
        // offset; scrollTo clamps it.
        if (shownOffsetX != offset.x || shownOffsetY != offset.y)
            scrollTo(truncateToInt(shownOffsetX), truncateToInt(shownOffsetY), true);
        // While touching, velocity becomes the shown offset's speed over this frame, e.g. 12 px in
        // 16 ms gives 0.75, which the glide and the flick test use after release.
        if (touching && (shownOffsetX != oldX || shownOffsetY != oldY)) {
            velocityX = (shownOffsetX - oldX) / elapsedMs;
            velocityY = (shownOffsetY - oldY) / elapsedMs;
        }
        // Within half a pixel the shown offset takes the target, so easing does not approach it
        // without end.
        if (std::fabs(shownOffsetX - touchTarget.x) < 0.5f) shownOffsetX = touchTarget.x;
        if (std::fabs(shownOffsetY - touchTarget.y) < 0.5f) shownOffsetY = touchTarget.y;
    }
    lastTickTime = now;
}

void ScrollContainer::inertiaStep() {
    const uint64_t now = clockMs();
    velocityX = finiteOrZero(velocityX);
    velocityY = finiteOrZero(velocityY);
    // Inertia of 0 or less, or NaN, stops any glide at once.
    if (!(inertia > 0.0f)) {
        velocityX = velocityY = 0.0f;
    } else if (lastTickTime != 0 && now > lastTickTime) {
        const float dt = static_cast<float>(now - lastTickTime);
        if (velocityX != 0.0f || velocityY != 0.0f)
            scrollBy(truncateToInt(velocityX * dt), truncateToInt(dt * velocityY), true);
        const float m = decayFactor(inertia, dt / 1000.0f);
        velocityX *= m;
        velocityY *= m;
        if (std::fabs(velocityX) < kRestingSpeed) velocityX = 0.0f;
        if (std::fabs(velocityY) < kRestingSpeed) velocityY = 0.0f;
    }
    lastTickTime = now;
}

void ScrollContainer::actionPerformed(const ActionEvent& event) {
    if (event.type == actionTouchBegan || event.type == actionTouchMoved || event.type == actionTouchEnded) {
        // Touch events from the collector are ignored unless touchScrolling is set.
        if (!touchScrolling || event.data == nullptr) return;
        if (event.type == actionTouchBegan) {
            velocityX = velocityY = 0.0f;
            // A new touch stops any glide and starts target and shown offset from where the
            // content is now.
            touchStartOffset = contentOffset();
            touchTarget = touchStartOffset;
            shownOffsetX = touchTarget.x;
            shownOffsetY = touchTarget.y;
        } else if (event.type == actionTouchMoved) {
            if (content == nullptr) return;
            const auto& touch = *static_cast<const TouchPoint*>(event.data);
            // Target is the start offset plus the finger's travel, e.g. start offset -100 and a
            // finger moved from y 300 to 250 gives -150.
            touchTarget =
                Point(static_cast<float>(touch.x) + touchStartOffset.x - static_cast<float>(touch.startX),
                      static_cast<float>(touch.y) + touchStartOffset.y - static_cast<float>(touch.startY));
        } else {
            snapTouchTarget();
        }
        return;
    }
    // Redraw requests from below are cut to the container and thrown again from it; its own
    // requests are skipped so they do not loop.
    if (event.type == actionRedrawRect && event.data != nullptr &&
        event.sender != static_cast<ActionThrower*>(this)) {
        Rect cut = clipToSelf(*static_cast<const Rect*>(event.data));
        throwEvent(actionRedrawRect, 0, 0, nullptr, &cut);
        return;
    }
    ActionImplementer::actionPerformed(event);
}

void ScrollContainer::draw(Widget* root, const Rect& clip) {
    Container::draw(root, clipped(clip));
}

bool ScrollContainer::mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) {
    if (!mouseScrolling) return Container::mouseButton(position, button, released, root, clip);
    const Rect area = getAbsoluteRect();
    if (released != 0) {
        pressedInside = false;
    } else {
        // A press inside clears the velocity, so a click stops a glide.
        pressedInside = area.containsPoint(position);
        if (pressedInside) velocityX = velocityY = 0.0f;
    }
    bool taken = false;
    // Children are offered a release with the value 1 or a press inside; other calls are not
    // passed to them.
    if (released == 1 || pressedInside) {
        taken = offerToChildren(position, clip, false, [&](Widget* child, Point& p, const Rect& childClip) {
            return child->mouseButton(p, button, released, root, childClip);
        });
    }
    dragging = false;
    // A drag starts only when no child took the call, the content is larger on some axis and the
    // pointer is inside.
    if (content != nullptr && !taken && (contentHeight() > height() || contentWidth() > width()) &&
        area.containsPoint(position)) {
        showDescription();
        if (released != 0) {
            requestCursor(2);
            return false;
        }
        requestCursor(3);
        dragging = true;
        // Capture marks keep move calls arriving while the drag leaves the area.
        markCaptureUpwards(this, true, true);
        lastPoint = position;
        return true;
    }
    return taken;
}

bool ScrollContainer::mouseMove(Point& position, int button, Widget* root, const Rect& clip) {
    if (!mouseScrolling) return Container::mouseMove(position, button, root, clip);
    if (button == 0) dragging = false;
    // Outside the area a move is handled only while captureMove is set; it is cleared here and
    // renewed by each drag move.
    if (!captureMove && !getAbsoluteRect().containsPoint(position)) return false;
    captureMove = false;
    if (dragging && content != nullptr) {
        requestCursor(3);
        markCaptureUpwards(this, false, true);
        const uint64_t now = clockMs();
        const float dx = position.x - lastPoint.x;
        const float dy = position.y - lastPoint.y;
        if (lastMoveTime != 0 && now > lastMoveTime) {
            // Velocity is the pointer delta over the time since the previous drag move, feeding
            // the inertia glide after release.
            velocityX = finiteOrZero(dx / static_cast<float>(now - lastMoveTime));
            velocityY = finiteOrZero(dy / static_cast<float>(now - lastMoveTime));
        }
        lastMoveTime = now;
        scrollBy(truncateToInt(dx), truncateToInt(dy), true);
    }
    const bool taken =
        offerToChildren(position, clip, false, [&](Widget* child, Point& p, const Rect& childClip) {
            return child->mouseMove(p, button, root, childClip);
        });
    if (!taken && content != nullptr &&
        ((vertical && contentHeight() > height()) || (horizontal && contentWidth() > width()))) {
        showDescription();
        if (button == 0) requestCursor(2);
    }
    // Updated on every move, so the next drag delta starts from the last seen position.
    lastPoint = position;
    return taken;
}

bool ScrollContainer::mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta) {
    if (!mouseScrolling) return Container::mouseWheel(position, flag, root, clip, delta);
    if (!getAbsoluteRect().containsPoint(position)) return false;
    velocityX = velocityY = 0.0f;
    // Children get the wheel first, stopping at the first that takes it.
    if (offerToChildren(position, clip, true, [&](Widget* child, Point& p, const Rect& childClip) {
            return child->mouseWheel(p, flag, root, childClip, delta);
        }))
        return true;
    if (!(delta != 0.0f) || !std::isfinite(delta) || content == nullptr) return false;
    // A positive delta (the wheel turned away from the user) brings the start of the content into view.
    const float direction = delta > 0.0f ? 1.0f : -1.0f;
    if (wheelMode == 1) {
        // Example: delta 1.5 scrolls floor(37.5) = 37 px toward the start; only a flag of 0
        // scrolls in this mode.
        if (flag == 0) scrollBy(0, truncateToInt(direction * std::floor(25.0f * std::fabs(delta))), false);
    } else if (wheelMode == 2) {
        // A non-zero flag takes the finer step of 5 px per unit.
        const float step = flag != 0 ? 5.0f : 25.0f;
        scrollBy(truncateToInt(direction * std::floor(step * std::fabs(delta))), 0, false);
    } else {
        return false;
    }
    invalidate(-1);
    return true;
}

bool ScrollContainer::handleEvent(const ActionEvent& event) {
    // The base handling always runs first; tick steps run only when the content and its parent are
    // visible.
    bool answer = Container::handleEvent(event);
    if (event.type != actionTick || content == nullptr) return answer;
    if (!content->isVisible() || (content->parent != nullptr && !content->parent->isVisible())) return false;
    // One tick advances either the touch animation or the mouse inertia glide, never both.
    if (touchScrolling)
        touchScrollStep();
    else
        inertiaStep();
    return answer;
}

} // namespace TESK
