#pragma once

#include "core/events/ActionIds.h"
#include "core/text/TextHolder.h"

#include <cstdint>

namespace TESK {

class ActionThrower;

// One event: an action id and a small fixed set of arguments whose meaning depends on the id. Handed by
// reference to listeners during a synchronous delivery, or copied into an ActionEventQueue for another
// thread.
//
// Copying copies the numbers and pointers as they are and makes an independent copy of the text. A record
// with an empty text copies without allocating, and copying into an existing record reuses its text buffer
// when the new text fits, so records without text (and, after warm-up, short ones) never allocate on the
// audio side. `data` is not owned: throwers pass their own objects for the duration of the delivery only.
// Any thread, one thread per record at a time.
struct ActionEvent {
    // Fills every field; a null text gives the empty text. The default is an actionNone record with all
    // numbers 0, empty text and null pointers.
    ActionEvent(uint32_t type = actionNone, int32_t a = 0, int32_t b = 0, const char* text = nullptr,
                void* data = nullptr, float x = 0.0f, float y = 0.0f, ActionThrower* sender = nullptr)
        : type(type), a(a), b(b), x(x), y(y), text(text), data(data), sender(sender) {}

    uint32_t type;
    int32_t a;
    int32_t b;
    float x;
    float y;
    TextHolder text;
    void* data;
    ActionThrower* sender;
};

} // namespace TESK
