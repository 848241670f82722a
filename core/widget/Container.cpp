/*
 * Implements the container node: child list management, point mapping through rotation and scale,
 * drawing, and input dispatch. Drawing pushes tint, rotation and scale on the global graphics
 * layer. It draws background, children lowest first, the own callback and overlay, then pops in
 * reverse. Input is offered to a copy of the child list from the topmost child down, after the
 * position is mapped into local coordinates. Redraw requests from listened children reach
 * actionPerformed, which widens them to their mapped bounding box while transformed.
 */
#include "core/widget/Container.h"

#include "core/events/ActionIds.h"
#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rotates about centre with y pointing down: at 90 degrees a point one unit right of the centre
// (dx = 1, dy = 0) maps to x = 0 - 0 + centre.x, y = 0 + 1 + centre.y, one unit below it.
Point rotateAbout(const Point& point, const Point& centre, float degrees) {
    // Radians formed in double and used as a float.
    const float radians = static_cast<float>(static_cast<double>(degrees) * kPi / 180.0);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    return Point(dx * c - dy * s + centre.x, dy * c + dx * s + centre.y);
}

// Factor 2 about centre (10, 10) moves (15, 10) to (5 * 2 + 10, 10) = (20, 10); factor 0.5 brings
// it back.
Point scaleAbout(const Point& point, const Point& centre, float factor) {
    return Point((point.x - centre.x) * factor + centre.x, (point.y - centre.y) * factor + centre.y);
}

} // namespace

Container::Container(const Rect& rect, ActionListener* listener) : Widget(rect, listener) {}

Container::~Container() {
    // Children outlive a container only by their owner's oversight; leave them without a dangling parent or a
    // dead listener.
    removeAllChildren();
}

void Container::addChild(Widget* child, bool listen) {
    if (child == nullptr) return;
    children.push_back(child);
    child->parent = this;
    if (listen) child->addListener(this);
}

void Container::insertChild(Widget* child, bool listen, int index) {
    if (child == nullptr) return;
    // A negative index becomes 0 and a large one is clamped to the size: with 3 children, index 7
    // appends at 3 and -2 inserts at 0.
    const size_t position =
        std::clamp<size_t>(index < 0 ? 0 : static_cast<size_t>(index), 0, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->parent = this;
    if (listen) child->addListener(this);
}

void Container::removeChild(Widget* child) {
    if (child == nullptr) return;
    std::erase(children, child);
    child->removeListener(this);
    child->parent = nullptr;
}

// The list is emptied by the swap before any child is touched, so callbacks from removeListener
// see an empty container. The parent is cleared only where it still points here, which leaves a
// child since adopted by another container alone.
void Container::removeAllChildren() {
    std::vector<Widget*> former;
    former.swap(children);
    for (Widget* child : former) {
        child->removeListener(this);
        if (child->parent == this) child->parent = nullptr;
    }
}

void Container::drawBackground(Widget*, const Rect&) {}

void Container::drawOverlay(Widget*, const Rect&) {}

// Rotation is applied first, then scale, both about centres offset from the absolute top-left.
// toLocalCoordinates undoes them in reverse order. A scale of 0 is skipped in both directions, so
// the inverse never divides by zero.
Point Container::toParentCoordinates(const Point& point) {
    if (rotation == 0.0f && scale == 1.0f) return point;
    const Rect absolute = getAbsoluteRect();
    const Point origin(absolute.left, absolute.top);
    Point result = point;
    if (rotation != 0.0f)
        result =
            rotateAbout(result, Point(origin.x + rotationCentre.x, origin.y + rotationCentre.y), rotation);
    if (scale != 1.0f && scale != 0.0f)
        result = scaleAbout(result, Point(origin.x + scaleCentre.x, origin.y + scaleCentre.y), scale);
    return result;
}

Point Container::toLocalCoordinates(const Point& point) {
    if (rotation == 0.0f && scale == 1.0f) return point;
    const Rect absolute = getAbsoluteRect();
    const Point origin(absolute.left, absolute.top);
    Point result = point;
    if (scale != 1.0f && scale != 0.0f)
        result = scaleAbout(result, Point(origin.x + scaleCentre.x, origin.y + scaleCentre.y), 1.0f / scale);
    if (rotation != 0.0f)
        result =
            rotateAbout(result, Point(origin.x + rotationCentre.x, origin.y + rotationCentre.y), -rotation);
    return result;
}

// The bounding box starts from the requested rectangle itself, so it always contains it, and grows
// to every mapped corner. It is then rounded outward: edges 2.3 and 7.6 become 2 and 8. The
// relayed event points at the local spanned, valid only for the duration of the call.
void Container::actionPerformed(const ActionEvent& event) {
    if (event.type == actionRedrawRect && event.data != nullptr && transformed &&
        (scale != 1.0f || rotation != 0.0f)) {
        const Rect& requested = *static_cast<const Rect*>(event.data);
        float left = requested.left;
        float top = requested.top;
        float right = requested.right;
        float bottom = requested.bottom;
        const Point corners[4] = {Point(requested.left, requested.top), Point(requested.right, requested.top),
                                  Point(requested.left, requested.bottom),
                                  Point(requested.right, requested.bottom)};
        for (const Point& corner : corners) {
            const Point mapped = toParentCoordinates(corner);
            left = std::min(left, mapped.x);
            top = std::min(top, mapped.y);
            right = std::max(right, mapped.x);
            bottom = std::max(bottom, mapped.y);
        }
        Rect spanned(std::floor(left), std::floor(top), std::ceil(right), std::ceil(bottom));
        ActionEvent relayed(event);
        relayed.data = &spanned;
        ActionImplementer::actionPerformed(relayed);
        return;
    }
    ActionImplementer::actionPerformed(event);
}

// dynamic_cast to const void* yields each child's most-derived address, so a match holds whichever
// base pointer object was taken from. The qualified Widget::countReferences call bypasses a
// child's own override, so the children of a child container are not searched.
int Container::countReferences(const void* object) const {
    int count = Widget::countReferences(object);
    for (Widget* child : children) {
        if (dynamic_cast<const void*>(child) == object) ++count;
        count += child->Widget::countReferences(object);
    }
    return count;
}

// Walks the region's chain through next, intersecting each rectangle with the container. Right and
// bottom are then raised to at least left and top, so a rectangle lying outside ends with zero
// width or height, never a negative one.
Rect Container::clipToSelf(const Rect& clip) {
    const Rect self = getAbsoluteRect();
    Rect cut(clip);
    for (Rect* r = &cut; r != nullptr; r = r->next) {
        r->left = std::max(r->left, self.left);
        r->top = std::max(r->top, self.top);
        r->right = std::min(r->right, self.right);
        r->bottom = std::min(r->bottom, self.bottom);
        r->right = std::max(r->right, r->left);
        r->bottom = std::max(r->bottom, r->top);
    }
    return cut;
}

bool Container::hasChild(const Widget* child) const {
    return std::find(children.begin(), children.end(), child) != children.end();
}

void Container::draw(Widget* root, const Rect& clip) {
    // Any alpha of 0 or less, NaN included, skips the whole subtree. The tint is pushed only when
    // some channel differs from 255.
    if (!shouldDraw() || !(tint.alpha > 0.0f)) return;
    GraphicsAPI* graphics = globalGraphics;
    const bool tinted =
        !(tint.red == 255.0f && tint.green == 255.0f && tint.blue == 255.0f && tint.alpha == 255.0f);
    const bool rotated = rotation != 0.0f;
    const bool scaled = scale != 1.0f;
    if (graphics != nullptr) {
        const Rect absolute = getAbsoluteRect();
        if (tinted) graphics->pushColor(tint);
        if (rotated)
            graphics->pushRotation(Point(absolute.left + rotationCentre.x, absolute.top + rotationCentre.y),
                                   rotation);
        if (scaled)
            graphics->pushScale(Point(absolute.left + scaleCentre.x, absolute.top + scaleCentre.y), scale);
    }
    // While transformed and the graphics layer holds a rotation or scale, the incoming clip is
    // kept as it is. Otherwise it is cut to the container. An empty result skips all drawing, but
    // the pushes above are still popped below.
    const bool keepClip =
        transformed && graphics != nullptr && (graphics->hasRotationStack() || graphics->hasScaleStack());
    const Rect contentClip = keepClip ? Rect(clip) : clipToSelf(clip);
    if (!contentClip.isEmpty()) {
        drawBackground(root, contentClip);
        // By index: drawing is not expected to change the tree, but must not crash when it does.
        for (size_t i = 0; i < children.size(); ++i) {
            Widget* child = children[i];
            if (child->shouldDraw()) child->draw(root, contentClip);
        }
        Widget::draw(root, contentClip);
        drawOverlay(root, contentClip);
    }
    if (graphics != nullptr) {
        // Pops in reverse order of the pushes (scale, rotation, tint), each only when it was
        // pushed, so the graphics stacks stay balanced.
        if (scaled) graphics->popScale();
        if (rotated) graphics->popRotation();
        if (tinted) graphics->popColor();
    }
}

// The point must lie in the container's own absolute rectangle; the clip is checked only when not
// transformed.
bool Container::hitTest(const Point& position, const Rect& clip) {
    if (!getAbsoluteRect().containsPoint(position)) return false;
    return transformed || clip.containsPoint(position);
}

// Answers missed when invisible, disabled or not hit, where a set capture flag bypasses the hit
// test. The flag is cleared for this event either way. position is converted in place, so the
// caller continues in local coordinates. Each child gets its own copy of the position, and the
// clip is cut to the container.
template <class Offer>
Container::Dispatch Container::dispatchPointer(Point& position, bool& captureFlag, const Rect& clip,
                                               bool Widget::*childCapture, Offer offer) {
    if (!isVisible() || inputDisabled) return Dispatch::missed;
    position = toLocalCoordinates(position);
    if (!captureFlag && !hitTest(position, clip)) return Dispatch::missed;
    captureFlag = false;
    const Rect childClip = clipToSelf(clip);
    const std::vector<Widget*> snapshot = children;
    bool taken = false;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        Widget* child = *it;
        if (!hasChild(child) || !child->isVisible()) continue;
        // After a child took the event only those that asked to capture it still get it.
        if (taken && !(child->*childCapture)) continue;
        Point childPosition = position;
        if (offer(child, childPosition, childClip)) taken = true;
    }
    return taken ? Dispatch::taken : Dispatch::notTaken;
}

// Missed answers false without consulting catchesMouse. Only when no child took the event do
// catchesMouse or the own handler decide.
bool Container::mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) {
    const Dispatch result =
        dispatchPointer(position, captureButton, clip, &Widget::captureButton,
                        [&](Widget* child, Point& childPosition, const Rect& childClip) {
                            return child->mouseButton(childPosition, button, released, root, childClip);
                        });
    if (result != Dispatch::notTaken) return result == Dispatch::taken;
    return catchesMouse || Widget::mouseButton(position, button, released, root, clip);
}

bool Container::mouseMove(Point& position, int button, Widget* root, const Rect& clip) {
    const Dispatch result =
        dispatchPointer(position, captureMove, clip, &Widget::captureMove,
                        [&](Widget* child, Point& childPosition, const Rect& childClip) {
                            return child->mouseMove(childPosition, button, root, childClip);
                        });
    if (result != Dispatch::notTaken) return result == Dispatch::taken;
    return catchesMouse || Widget::mouseMove(position, button, root, clip);
}

// There is no capture flag here: the first child, topmost down, that takes the wheel event ends
// the dispatch.
bool Container::mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta) {
    if (!isVisible() || inputDisabled) return false;
    position = toLocalCoordinates(position);
    if (!hitTest(position, clip)) return false;
    const Rect childClip = clipToSelf(clip);
    const std::vector<Widget*> snapshot = children;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        Widget* child = *it;
        if (!hasChild(child) || !child->isVisible()) continue;
        Point childPosition = position;
        if (child->mouseWheel(childPosition, flag, root, childClip, delta)) return true;
    }
    return catchesMouse || Widget::mouseWheel(position, flag, root, clip, delta);
}

// Only the absolute rectangle is tested: keys ignore the clip and catchesMouse, and fall through
// to the own handler when no child takes them.
bool Container::keyPressed(Point& position, int8_t character, Widget* root) {
    if (!isVisible() || inputDisabled) return false;
    position = toLocalCoordinates(position);
    if (!getAbsoluteRect().containsPoint(position)) return false;
    const std::vector<Widget*> snapshot = children;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        Widget* child = *it;
        if (!hasChild(child) || !child->isVisible()) continue;
        Point childPosition = position;
        if (child->keyPressed(childPosition, character, root)) return true;
    }
    return Widget::keyPressed(position, character, root);
}

// There is no position or hit test: the event goes to visible children topmost first and stops at
// the first one that handles it.
bool Container::handleEvent(const ActionEvent& event) {
    if (!isVisible() || inputDisabled) return false;
    const std::vector<Widget*> snapshot = children;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        Widget* child = *it;
        if (!hasChild(child) || !child->isVisible()) continue;
        if (child->handleEvent(event)) return true;
    }
    return Widget::handleEvent(event);
}

} // namespace TESK
