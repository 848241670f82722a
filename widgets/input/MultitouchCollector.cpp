/*
 * Receives the whole touch list in handleEvent, first ends the tracked touches the list no longer
 * names, then passes each record to takeRecord, which either updates a tracked touch or begins a
 * new one. activeTouches is the only state kept between calls. Each thrown event carries the
 * label's text and a pointer to a record: a node of activeTouches for began and moved, a local
 * copy for ended and tapped.
 */
#include "widgets/input/MultitouchCollector.h"

#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <vector>

namespace TESK {

namespace {

// Linear search of the incoming list by id.
bool listsId(const std::vector<TouchPoint>& touches, int64_t id) {
    return std::any_of(touches.begin(), touches.end(), [id](const TouchPoint& t) { return t.id == id; });
}

} // namespace

MultitouchCollector::MultitouchCollector(const Rect& area) : ParameterDistributorContainer(area, nullptr) {}

MultitouchCollector::~MultitouchCollector() = default;

void MultitouchCollector::draw(Widget* root, const Rect& clip) {
    if (!showOutline) return;
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const Rect area = getAbsoluteRect();
    graphics->drawRect(root, clip, 1, false, area.left, area.top, area.right - area.left,
                       area.bottom - area.top, 255.0f, 0.0f, 0.0f, 255.0f);
}

bool MultitouchCollector::handleEvent(const ActionEvent& event) {
    if (event.type != actionTouches || event.data == nullptr) return false;
    // A copy: a listener may change the producer's list while its events are delivered.
    const std::vector<TouchPoint> incoming = *static_cast<const std::vector<TouchPoint>*>(event.data);
    // Ending first frees room under maxTouches, so a new touch in the same list can be taken.
    bool threw = endMissingTouches(incoming);
    // takeRecord is written first so it runs for every record even once threw is true.
    for (const TouchPoint& record : incoming) threw = takeRecord(record) || threw;
    return threw;
}

bool MultitouchCollector::endMissingTouches(const std::vector<TouchPoint>& incoming) {
    bool threw = false;
    // Starts over after each removal: a listener may change the list while it hears the events.
    auto it = activeTouches.begin();
    while (it != activeTouches.end()) {
        if (listsId(incoming, it->id)) {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the node the event would otherwise point at.
        TouchPoint ended = *it;
        activeTouches.erase(it);
        throwTouch(actionTouchEnded, &ended);
        if ((ended.flags & TouchPoint::kMoved) == 0) throwTouch(actionTouchTapped, &ended);
        threw = true;
        it = activeTouches.begin();
    }
    return threw;
}

bool MultitouchCollector::takeRecord(const TouchPoint& record) {
    // Matched with TouchPoint's own equality.
    const auto tracked = std::find(activeTouches.begin(), activeTouches.end(), record);
    if (tracked != activeTouches.end()) {
        if ((record.flags & TouchPoint::kMoved) == 0) return false;
        // Time stamps may wrap or step back: the difference is taken on the low 32 bits, unsigned.
        const uint32_t elapsed = static_cast<uint32_t>(record.time) - static_cast<uint32_t>(tracked->time);
        // elapsed is never negative once widened, so any minMoveInterval of 0 or less lets every
        // move through.
        if (static_cast<int64_t>(elapsed) < static_cast<int64_t>(minMoveInterval)) return false;
        *tracked = record;
        // The whole record is replaced, then the computed elapsed is stored over it.
        tracked->elapsed = static_cast<int32_t>(elapsed);
        throwTouch(actionTouchMoved, &*tracked);
        return true;
    }
    if ((record.flags & TouchPoint::kBegan) == 0) return false;
    // At the limit without dropOldest the touch is refused; maxTouches 0 then refuses every touch.
    if (maxTouches >= 0 && static_cast<int64_t>(activeTouches.size()) >= maxTouches && !dropOldest)
        return false;
    if (!isInsideArea(record)) return false;
    activeTouches.push_back(record);
    // Example: maxTouches 1 with dropOldest, a second began record makes the size 2 and the older
    // touch is popped without an ended event.
    if (dropOldest && maxTouches > 0) {
        while (static_cast<int64_t>(activeTouches.size()) > maxTouches) activeTouches.pop_front();
    }
    // back() is the node just added and stays valid while other nodes come and go.
    throwTouch(actionTouchBegan, &activeTouches.back());
    return true;
}

bool MultitouchCollector::isInsideArea(const TouchPoint& record) {
    const Point position(static_cast<float>(record.x), static_cast<float>(record.y));
    return position.isInside(getAbsoluteRect());
}

void MultitouchCollector::throwTouch(uint32_t type, TouchPoint* record) {
    throwEvent(type, 0, 0, label.getText(), record);
}

} // namespace TESK
