/*
 * Base of the editor value displays. It holds the text shown, an active flag and a text-entry mode
 * that swaps the text for "-" and restores it when entry ends. Displays form a one-way chain
 * through linkedDisplay: each setText and value call is passed down the chain first. linkDisplay
 * appends to the chain's tail and refuses any link that would close a loop.
 */
#include "widgets/editors/DisplayInterface.h"

#include "widgets/editors/EditorActionIds.h"

namespace TESK {

DisplayInterface::DisplayInterface() : ParameterDistributorContainer(Rect(), nullptr) {}

DisplayInterface::~DisplayInterface() = default;

void DisplayInterface::setTextOffset(int32_t left, int32_t right) {
    textOffset[0] = left;
    textOffset[1] = right;
}

void DisplayInterface::setText(const char* newText, int32_t maxLength, bool notify, bool measure,
                               const char* font) {
    // The linked display is updated first, even during text entry.
    if (linkedDisplay != nullptr) linkedDisplay->setText(newText, maxLength, notify, measure, font);
    // A negative maxLength stores nothing.
    const int32_t limit = maxLength < 0 ? 0 : maxLength;
    // During entry the new text replaces the saved one; with notify, ending the entry then shows
    // it.
    if (inTextEntry) {
        savedText.assign(newText, limit);
        if (notify) endTextEntry();
        return;
    }
    text.assign(newText, limit);
    invalidate(-1);
}

bool DisplayInterface::notifyForLink(bool notify) {
    // Linked displays are notified whenever the window is closed, whatever the caller asked.
    return notify || !isWindowOpen();
}

void DisplayInterface::setNormalizedValue(bool notify, float normalized) {
    if (linkedDisplay != nullptr) linkedDisplay->setNormalizedValue(notifyForLink(notify), normalized);
}

void DisplayInterface::setValue(bool notify, float value) {
    if (linkedDisplay != nullptr) linkedDisplay->setValue(notifyForLink(notify), value);
}

float DisplayInterface::convertValue() {
    // The base display has no value of its own and gives 0.
    return 0.0f;
}

void DisplayInterface::beginTextEntry() {
    if (inTextEntry) return;
    inTextEntry = true;
    // The current text is saved so that endTextEntry can restore it.
    savedText = text;
    text.assign("-");
    throwEvent(actionTextEntryBegan);
    invalidate(-1);
}

void DisplayInterface::endTextEntry() {
    if (!inTextEntry) return;
    inTextEntry = false;
    text = savedText;
    throwEvent(actionTextEntryEnded);
    invalidate(-1);
}

bool DisplayInterface::isActive() {
    return active;
}

bool DisplayInterface::isInTextEntry() {
    return inTextEntry;
}

Rect DisplayInterface::getTextArea() {
    return getAbsoluteRect();
}

void DisplayInterface::activate() {
    if (active) return;
    active = true;
    invalidate(-1);
}

void DisplayInterface::deactivate() {
    if (!active) return;
    active = false;
    invalidate(-1);
}

void DisplayInterface::linkDisplay(DisplayInterface* display, DisplayInterface* newDisplay) {
    if (display == nullptr || newDisplay == nullptr) return;
    // A loop would send every call round the chain for ever.
    DisplayInterface* last = display;
    // This walks from display to the tail, stopping if newDisplay is already in the chain.
    for (DisplayInterface* at = display; at != nullptr; at = at->linkedDisplay) {
        if (at == newDisplay) return;
        last = at;
    }
    // If display is reachable from newDisplay, linking would close a loop, so nothing is linked.
    for (DisplayInterface* at = newDisplay; at != nullptr; at = at->linkedDisplay) {
        if (at == display) return;
    }
    // The new display joins at the tail, never in the middle.
    last->linkedDisplay = newDisplay;
    // The newcomer starts with the tail's text and value.
    newDisplay->setText(last->getShownText().getText(), 50000, true, true, "SmallFont");
    newDisplay->setNormalizedValue(true, last->convertValue());
}

} // namespace TESK
