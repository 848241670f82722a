/*
 * Implements a clickable container whose look and events follow a state number. mouseButton and
 * mouseMove run in push mode unless selectMode or toggleMode sends them to their own handlers, and
 * select mode wins when both are set. Every state change goes through setState, which shows the
 * child widget for the state, hides the others, keeps on in step and requests a redraw. activate
 * and deactivate are deferred through blockPending and unblockPending while a press is under way,
 * and the next mouse event applies them. Events all carry eventText; draw paints a framed bevel
 * with an optional label before the children.
 */
#include "widgets/controls/Button.h"

#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorActionIds.h"

#include <cmath>

namespace TESK {

namespace {

// Opaque white for state numbers that have no fill of their own.
constexpr Color kOutsideStateFill{255, 255, 255, 255};

} // namespace

Button::Button(const Rect& rect, Widget* normalChild, int32_t initialState, bool secondaryActs)
    : ParameterDistributorContainer(rect, nullptr), secondaryActs(secondaryActs),
      on(initialState == kOn || initialState == kOnHovered), state(initialState) {
    stateChildren[0] = normalChild;
    // Passing the current colour members back in means only framed, label and eventText change
    // here.
    setTextAndColours("", textColour, normalFill, hoverFill, pressedFill, onFill, onHoverFill, blockedFill,
                      highlightColour, shadowColour);
    if (normalChild != nullptr) addChild(normalChild, true);
}

Button::~Button() = default;

void Button::setTextAndColours(const char* text, const Color& newTextColour, const Color& newNormalFill,
                               const Color& newHoverFill, const Color& newPressedFill, const Color& newOnFill,
                               const Color& newOnHoverFill, const Color& newBlockedFill,
                               const Color& newHighlightColour, const Color& newShadowColour) {
    // Every call makes the button framed, so draw paints the frame from now on.
    framed = true;
    label.assign(text);
    // eventText is the text every thrown event carries.
    eventText.assign(text);
    textColour = newTextColour;
    normalFill = newNormalFill;
    hoverFill = newHoverFill;
    pressedFill = newPressedFill;
    onFill = newOnFill;
    onHoverFill = newOnHoverFill;
    blockedFill = newBlockedFill;
    highlightColour = newHighlightColour;
    shadowColour = newShadowColour;
}

const Color& Button::fillForState(int32_t someState) const {
    switch (someState) {
        // States 6 and 7 share the normal fill.
        case kNormal:
        case 6:
        case 7:
            return normalFill;
        case kOn:
            return onFill;
        case kOnHovered:
            return onHoverFill;
        case kPressed:
            return pressedFill;
        case kHovered:
            return hoverFill;
        case kBlocked:
            return blockedFill;
        default:
            return kOutsideStateFill;
    }
}

void Button::setState(int32_t newState) {
    Widget* chosen = stateChildren[0];
    // On-hovered prefers its own child, then the on child, then the normal one.
    if (newState == kOnHovered) {
        if (stateChildren[2] != nullptr)
            chosen = stateChildren[2];
        else if (stateChildren[1] != nullptr)
            chosen = stateChildren[1];
    } else if (newState >= 1 && newState < kStateCount && stateChildren[static_cast<size_t>(newState)]) {
        chosen = stateChildren[static_cast<size_t>(newState)];
    }
    // Visibility is synced even when the state does not change, so calling setState with the
    // current state re-applies the children.
    for (Widget* child : stateChildren) {
        if (child == nullptr) continue;
        if (child == chosen) {
            if (!child->isVisible()) {
                child->show(true);
                child->invalidate(-1);
            }
        } else if (child->isVisible()) {
            child->invalidate(-1);
            child->hide(false);
        }
    }
    // state, on and the button's own redraw respond only to a real change.
    if (newState == state) return;
    state = newState;
    // on changes only on entering normal or on; hover and pressed keep its value.
    if (newState == kNormal) on = false;
    if (newState == kOn) on = true;
    invalidate(-1);
}

// While pressed, blocking waits for the next mouse event instead of cutting the press short.
void Button::activate() {
    if (pressed)
        blockPending = true;
    else if (state != kBlocked)
        setState(kBlocked);
}

void Button::deactivate() {
    if (pressed)
        unblockPending = true;
    else if (state == kBlocked)
        setState(kNormal);
}

// With a null clip only the widget's own rectangle counts.
bool Button::isHit(const Point& position, const Rect* clip) {
    if (!getAbsoluteRect().containsPoint(position)) return false;
    return clip == nullptr || clip->containsPoint(position);
}

void Button::requestHoverCursor() {
    if (showHoverCursor && globalGraphics != nullptr) globalGraphics->requestCursor(4);
}

// captureMove, and captureButton for button events, are set on this button and every ancestor up
// the parent chain.
void Button::applyHoverMarks(bool withButton) {
    requestHoverCursor();
    for (Widget* widget = this; widget != nullptr; widget = widget->parent) {
        widget->captureMove = true;
        if (withButton) widget->captureButton = true;
    }
    showDescription();
}

// --- Push mode ---

bool Button::mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) {
    if (!isVisible()) return false;
    if (selectMode) return selectModeMouseButton(position, button, released, root, clip);
    if (toggleMode) return toggleModeMouseButton(position, button, released, root, clip);

    const bool hit = isHit(position, &clip);
    if (hit) {
        // Both pending changes are applied on a hit; if both are pending, unblock runs last and
        // wins.
        if (blockPending) {
            setState(kBlocked);
            blockPending = false;
        }
        if (unblockPending) {
            setState(kNormal);
            unblockPending = false;
        }
        if (state != kBlocked)
            applyHoverMarks(true);
        else if (describeWhenBlocked)
            showDescription();
    }

    // acts() selects which button codes count. A release inside goes to hovered and throws
    // released then clicked (secondary for code 4). A release outside goes to normal and throws
    // released only. A button blocked during the press returns false and keeps pressed set.
    if (pressed && released == 1 && acts(button)) {
        if (state == kBlocked) return false;
        pressed = false;
        if (hit) {
            setState(kHovered);
            throwReleased();
            if (button == 4)
                throwSecondaryClicked();
            else
                throwClicked();
        } else {
            setState(kNormal);
            throwReleased();
        }
        return true;
    }
    // A press inside an unblocked button starts the press and throws pressed, then on.
    if (released == 0 && hit && state != kBlocked) {
        if (acts(button)) {
            pressed = true;
            setState(kPressed);
            throwPressed();
            throwOn();
        }
        return true; // other button codes are consumed without effect
    }
    // A release inside without an earlier press is left for other widgets.
    if (released == 1 && hit && !pressed) return false;
    return hit && state != kBlocked;
}

bool Button::mouseMove(Point& position, int button, Widget* root, const Rect& clip) {
    if (!isVisible()) return false;
    if (selectMode) return selectModeMouseMove(position, button, root, clip);
    if (toggleMode) return toggleModeMouseMove(position, button, root, clip);

    const bool hit = isHit(position, &clip);
    // Unlike mouseButton, moves apply pending changes only when the pointer is outside.
    if (blockPending && !hit) {
        setState(kBlocked);
        blockPending = false;
    }
    if (unblockPending && !hit) {
        setState(kNormal);
        unblockPending = false;
    }
    // Hovering means inside with no button held, or inside while this button's press is in
    // progress.
    const bool hovering = hit && (button == 0 || pressed);
    if (state != kBlocked && hovering)
        applyHoverMarks(false);
    else if (describeWhenBlocked && hovering)
        showDescription();

    // Entering with a held button that actsHeld() accepts presses without a click.
    if (pressOnEnter && hit) {
        if (state == kBlocked) return false;
        if (!pressed && actsHeld(button)) {
            pressed = true;
            setState(kPressed);
            throwPressed();
            throwOn();
            return true;
        }
    }
    // Trace: press inside gives pressed; dragging out drops to normal but keeps pressed true;
    // coming back takes the pressed branch below. Entering with some other button held throws
    // pointer-entered but is not consumed.
    if (state == kNormal && hit) {
        throwPointerEntered();
        if (pressed) {
            setState(kPressed);
            return true;
        }
        if (button == 0) {
            setState(kHovered);
            return true;
        }
        return false;
    }
    // pressed is left set here, which is what lets re-entry restore the pressed state.
    if ((state == kPressed || state == kHovered) && !hit) {
        setState(kNormal);
        throwPointerLeft();
        return false;
    }
    return hovering && state != kBlocked;
}

// --- Select mode: a press selects ---

bool Button::selectModeMouseButton(Point& position, int button, int released, Widget*, const Rect& clip) {
    // In select mode the press itself acts: on-hovered, then pressed, on and clicked are thrown at
    // once, and a release inside does nothing.
    if (isHit(position, &clip)) {
        applyHoverMarks(true);
        if (released == 1 || state == kBlocked || !acts(button)) return false;
        setState(kOnHovered);
        throwPressed();
        throwOn();
        if (button == 4)
            throwSecondaryClicked();
        else
            throwClicked();
        pressed = true;
        return true;
    }
    // Any button event outside ends the press, and on-hovered settles to on.
    if (pressed) {
        pressed = false;
        if (state == kOnHovered) setState(kOn);
    }
    return false;
}

bool Button::selectModeMouseMove(Point& position, int button, Widget*, const Rect& clip) {
    // A move with no button held means any press has ended.
    if (button == 0) pressed = false;
    const bool hit = isHit(position, &clip);
    if (hit) {
        if (button == 0 || pressed) applyHoverMarks(false);
        if (pressOnEnter && state != kBlocked && !pressed && actsHeld(button)) {
            pressed = true;
            setState(kPressed);
            throwPressed();
            throwOn();
            // This tests the low bit, so odd codes click and even codes click secondarily, unlike
            // mouseButton's test for code 4.
            if ((button & 1) != 0)
                throwClicked();
            else
                throwSecondaryClicked();
            return true;
        }
    }
    // Leaving drops hovered to normal, and drops on-hovered to on unless a press is under way.
    if (state == kHovered && !hit) {
        setState(kNormal);
        throwPointerLeft();
        return false;
    }
    if (state == kOnHovered && !hit && !pressed) {
        setState(kOn);
        throwPointerLeft();
        return false;
    }
    if (state == kNormal && hit) {
        if (button != 0) return false;
        setState(kHovered);
        throwPointerEntered();
        return true;
    }
    if (state == kOn && hit) {
        if (button != 0 && !pressed) return false;
        setState(kOnHovered);
        throwPointerEntered();
        return true;
    }
    // Staying inside a hovered state only re-requests the cursor and consumes the move.
    if (state == kHovered || state == kOnHovered) {
        requestHoverCursor();
        return true;
    }
    return false;
}

// --- Toggle mode: a release inside switches on and off ---

bool Button::toggleModeMouseButton(Point& position, int button, int released, Widget*, const Rect&) {
    // Toggle mode hit-tests against the rectangle alone and ignores the clip.
    const bool hit = isHit(position, nullptr);
    if (hit) applyHoverMarks(true);
    // An event outside cancels the press, and on-hovered settles to on.
    if (!hit && pressed) {
        pressed = false;
        if (state == kOnHovered) setState(kOn);
        return false;
    }
    if (state == kBlocked || !hit) return false;
    // A press only arms the toggle: no on or off event until the release.
    if (released == 0) {
        if (!acts(button)) return false;
        setState(kPressed);
        throwPressed();
        pressed = true;
        return true;
    }
    // Button 1 always toggles, and code 4 only with secondaryActs. Any other release returns false
    // and leaves the press armed. Example: an off button pressed then released inside throws
    // clicked, sets on and state on, and throws on; the next click throws clicked, goes to normal
    // and throws off.
    if (released == 1 && state == kPressed && pressed) {
        if (button == 1)
            throwClicked();
        else if (button == 4 && secondaryActs)
            throwSecondaryClicked();
        else
            return false;
        if (on) {
            on = false;
            setState(kNormal);
            throwOff();
        } else {
            on = true;
            setState(kOn);
            throwOn();
        }
        pressed = false;
        return true;
    }
    return false;
}

bool Button::toggleModeMouseMove(Point& position, int button, Widget*, const Rect&) {
    if (button == 0) pressed = false;
    const bool hit = isHit(position, nullptr);
    if (hit) {
        if (button == 0 || pressed) applyHoverMarks(false);
        if (pressOnEnter && state != kBlocked && !pressed && actsHeld(button)) {
            pressed = true;
            setState(kPressed);
            throwPressed();
            throwOn();
            return true;
        }
    }
    if (state == kHovered && !hit) {
        setState(kNormal);
        throwPointerLeft();
        return false;
    }
    // Dragging out shows on or normal by the current value; pressed stays set, so coming back
    // inside restores the pressed state.
    if (state == kPressed && !hit) {
        setState(on ? kOn : kNormal);
        throwPointerLeft();
        return false;
    }
    if (state == kOnHovered && !hit && !pressed) {
        setState(kOn);
        throwPointerLeft();
        return false;
    }
    if (state == kNormal && hit) {
        if (button == 0)
            setState(kHovered);
        else if (pressed)
            setState(kPressed);
        else
            return false;
        throwPointerEntered();
        return true;
    }
    if (state == kOn && hit) {
        if (pressed)
            setState(kPressed);
        else if (button == 0)
            setState(kOnHovered);
        else
            return false;
        throwPointerEntered();
        return true;
    }
    if (state == kHovered || state == kOnHovered) {
        requestHoverCursor();
        return true;
    }
    return false;
}

// --- Events ---

void Button::throwClicked() {
    // Each thrown event carries 0 and 0 and eventText; the sender is this button.
    throwEvent(actionButtonClicked, 0, 0, eventText.getText());
}

void Button::throwSecondaryClicked() {
    throwEvent(actionButtonSecondaryClicked, 0, 0, eventText.getText());
}

void Button::throwReleased() {
    throwEvent(actionButtonReleased, 0, 0, eventText.getText());
}

void Button::throwPressed() {
    throwEvent(actionButtonPressed, 0, 0, eventText.getText());
}

void Button::throwOn() {
    throwEvent(actionButtonOn, 0, 0, eventText.getText());
}

void Button::throwOff() {
    throwEvent(actionButtonOff, 0, 0, eventText.getText());
}

void Button::throwPointerEntered() {
    throwEvent(actionPointerEntered, 0, 0, eventText.getText());
}

void Button::throwPointerLeft() {
    throwEvent(actionPointerLeft, 0, 0, eventText.getText());
}

// --- Drawing ---

void Button::draw(Widget* root, const Rect& clip) {
    // An unframed button is just its children.
    if (!framed) {
        Container::draw(root, clip);
        return;
    }
    const Rect absolute = getAbsoluteRect();
    if (hidden || !shouldDraw() || !clip.intersects(absolute)) return;
    GraphicsAPI* graphics = globalGraphics;
    if (graphics != nullptr) {
        // The frame's inner box: the lines on right and bottom lie inside the widget's own pixels.
        const float left = absolute.left;
        const float top = absolute.top;
        // Example: left 10 and right 50 give a fill 39 wide from x 10, a dark edge at x 49, and a
        // second dark edge at x 50.
        const float right = absolute.right - 1.0f;
        const float bottom = absolute.bottom - 1.0f;
        const Color& fill = fillForState(state);
        graphics->fillRect(root, clip, 0, left, top, right - left, bottom - top, fill.red, fill.green,
                           fill.blue, fill.alpha);
        const Color& hi = highlightColour;
        const Color& lo = shadowColour;
        // The highlight goes on the top and left edges, the shadow on the bottom and right,
        // doubled one pixel out.
        graphics->drawLine(root, clip, 0, true, left, top, right, top, hi.red, hi.green, hi.blue, hi.alpha);
        graphics->drawLine(root, clip, 0, true, left, top, left, bottom, hi.red, hi.green, hi.blue, hi.alpha);
        graphics->drawLine(root, clip, 0, true, right, bottom, right, top, lo.red, lo.green, lo.blue,
                           lo.alpha);
        graphics->drawLine(root, clip, 0, true, right, bottom, left, bottom, lo.red, lo.green, lo.blue,
                           lo.alpha);
        graphics->drawLine(root, clip, 0, true, right + 1.0f, bottom + 1.0f, right + 1.0f, top + 1.0f, lo.red,
                           lo.green, lo.blue, lo.alpha);
        graphics->drawLine(root, clip, 0, true, right + 1.0f, bottom + 1.0f, left + 1.0f, bottom + 1.0f,
                           lo.red, lo.green, lo.blue, lo.alpha);
        if (!label.isEmpty()) {
            const Rect inner(left, top, right, bottom);
            // Truncation puts the label on whole pixels: an inner box from 10 to 49 centres it at
            // x 29.
            const float x = std::trunc(inner.centerX());
            const float y = std::trunc(inner.centerY() - 5.0f);
            const char* text = label.getText();
            const int32_t length = label.getCharCount();
            // Shadow copies at +2 and +1 come first so that the text in textColour is drawn on top
            // of them.
            graphics->drawText(font.getText(), text, length, root, clip, x + 2.0f, y + 2.0f, lo.red, lo.green,
                               lo.blue, lo.alpha, 1.0f, 1.0f, 2, 0.0f);
            graphics->drawText(font.getText(), text, length, root, clip, x + 1.0f, y + 1.0f, lo.red, lo.green,
                               lo.blue, lo.alpha, 1.0f, 1.0f, 2, 0.0f);
            graphics->drawText(font.getText(), text, length, root, clip, x, y, textColour.red,
                               textColour.green, textColour.blue, textColour.alpha, 1.0f, 1.0f, 2, 0.0f);
        }
    }
    // Children are drawn last, over the frame and the label.
    Container::draw(root, clip);
}

} // namespace TESK
