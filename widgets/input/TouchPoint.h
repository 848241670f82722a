#pragma once

#include <cstdint>

namespace TESK {

// An input layer that knows touches sends this down the widget tree (Widget::handleEvent) with, in the
// data pointer, a std::vector<TouchPoint> of every touch down at that moment, each flagged began and/or
// moved; a touch missing from the list has ended. Nothing in the engine produces it yet, so the value is
// only a fixed pattern shared by producer and collectors.
inline constexpr uint32_t actionTouches = 0x8F505ED8;

// Thrown by a MultitouchCollector, with text = its label and data = a TouchPoint. Began and moved point at
// the record the collector keeps; ended and tapped at a copy of the removed record. Either is valid during
// the delivery only: a listener that keeps a record copies it.
inline constexpr uint32_t actionTouchBegan = 0xA9966963;
inline constexpr uint32_t actionTouchMoved = 0xA458320E;
inline constexpr uint32_t actionTouchEnded = 0x60765AC4;
// Right after actionTouchEnded, for a touch that never moved.
inline constexpr uint32_t actionTouchTapped = 0x21386986;

// One touch as an input layer reports it. Positions are absolute view coordinates, like
// Widget::getAbsoluteRect. Two records are the same touch exactly when their ids are equal; operator==
// compares nothing else. Plain value, any thread.
struct TouchPoint {
    static constexpr int32_t kBegan = 1; // flags bit 0: the touch began with this record
    static constexpr int32_t kMoved = 2; // flags bit 1: the touch moved

    bool operator==(const TouchPoint& other) const { return id == other.id; }

    int32_t x = 0;
    int32_t y = 0;
    int64_t id = 0;
    int32_t flags = 0;
    int32_t producerValueA = 0; // the producer's own, copied unchanged
    int32_t producerValueB = 0; // the producer's own, copied unchanged
    // Written by a collector on an accepted move: time-stamp difference to the previous accepted record of
    // the same touch.
    int32_t elapsed = 0;
    int64_t time = 0;           // time stamp, in the producer's units
    int32_t producerValueC = 0; // the producer's own, copied unchanged
    int32_t startX = 0;         // where the touch began
    int32_t startY = 0;
};

} // namespace TESK
