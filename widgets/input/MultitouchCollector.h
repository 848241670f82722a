#pragma once

#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"
#include "widgets/input/TouchPoint.h"

#include <cstdint>
#include <list>

namespace TESK {

// Turns the list of touches an input layer sends down the tree (actionTouches) into events about single
// touches for the widget that owns it: actionTouchBegan for a new touch that starts inside the collector's
// area, actionTouchMoved for each accepted move of a tracked touch, actionTouchEnded when a tracked touch is
// no longer listed, followed by actionTouchTapped when it never moved. An owner (a value editor, a scroll
// container) builds one over its own area, adds it as a child with listening on and sets the public
// settings directly.
//
// Invisible unless showOutline is set; it takes no other event and passes nothing to children. GUI thread
// only. Tracked touches are kept in a list so that the record a began or moved event points at stays where
// it is while others come and go; each new touch allocates one node.
class MultitouchCollector : public ParameterDistributorContainer {
public:
    explicit MultitouchCollector(const Rect& rect);
    ~MultitouchCollector() override;

    // A red outline of the area when showOutline is set; children are not drawn.
    void draw(Widget* root, const Rect& clip) override;
    // Consumes actionTouches (a null list is ignored) and answers whether it threw anything; false for
    // every other event, which it does not pass on.
    bool handleEvent(const ActionEvent& event) override;

    bool showOutline = false;
    std::list<TouchPoint> activeTouches; // oldest first; ids distinct
    TextHolder label;                    // the text of every event thrown
    // A move is accepted only when at least this many time-stamp units passed since the last accepted record
    // of the touch (the difference taken on the low 32 bits, unsigned); 0 or less accepts every move.
    int32_t minMoveInterval = 0;
    int32_t maxTouches = -1; // most tracked touches; negative: no limit
    // At the limit, take the new touch and forget the oldest ones (without an ended event) instead of
    // refusing it. With maxTouches 0 this means no limit.
    bool dropOldest = false;

private:
    // Throws the ended (and tapped) events of tracked touches missing from the list, oldest first.
    bool endMissingTouches(const std::vector<TouchPoint>& incoming);
    bool takeRecord(const TouchPoint& record);
    bool isInsideArea(const TouchPoint& record);
    void throwTouch(uint32_t type, TouchPoint* record);
};

} // namespace TESK
