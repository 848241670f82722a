#pragma once

#include "core/events/ActionEvent.h"
#include "core/events/ActionListener.h"
#include "core/geometry/Rect.h"

#include <cstdint>
#include <vector>

namespace TESK {

// A listener for tests that keeps a copy of every event it hears. Event data is only valid during the
// delivery, so the rectangle of a redraw or move event is copied as it arrives.
class EventRecorder : public ActionListener {
public:
    struct Heard {
        ActionEvent event;
        Rect rect; // copy of *data for events whose data is a Rect (redraw requests, moves)
    };

    // Ids whose data points at a Rect.
    std::vector<uint32_t> rectIds{0x8DC743A5u, 0xA5ADB2B7u};

    void actionPerformed(const ActionEvent& event) override {
        Heard heard{event, Rect()};
        for (uint32_t id : rectIds) {
            if (event.type == id && event.data != nullptr) heard.rect = *static_cast<const Rect*>(event.data);
        }
        heard.event.data = nullptr; // not valid after the delivery
        events.push_back(heard);
    }

    std::vector<uint32_t> types() const {
        std::vector<uint32_t> result;
        for (const Heard& heard : events) result.push_back(heard.event.type);
        return result;
    }
    int count(uint32_t type) const {
        int n = 0;
        for (const Heard& heard : events) n += heard.event.type == type ? 1 : 0;
        return n;
    }
    // The last event of that type; fails the caller's expectations with an actionNone record when none.
    Heard last(uint32_t type) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->event.type == type) return *it;
        }
        return Heard{ActionEvent(), Rect()};
    }
    void clear() { events.clear(); }

    std::vector<Heard> events;
};

} // namespace TESK
