#pragma once

#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <cstdint>

namespace TESK {

// The base of everything that shows the value of a value editor or of a panel axis: a display text, an
// active (highlighted) flag, a text-entry mode in which "-" stands for the text until the entry ends, and
// a link to a further display that mirrors every call made on this one. A value editor feeds its display
// with the normalised value (0..1) and the value on every change; panels set the text.
//
// Links form a chain: linkDisplay appends at its end and refuses anything that would close a loop, so a
// call travels down a chain once. Linked displays are not owned. GUI thread only; setting texts allocates.
class DisplayInterface : public ParameterDistributorContainer {
public:
    // Empty rectangle, no listener; subclasses give it their rectangle.
    DisplayInterface();
    ~DisplayInterface() override;

    // Left and right inset of the text area; stored, drawn by nothing.
    virtual void setTextOffset(int32_t left, int32_t right);
    // Calls the linked display first. The text, cut to maxLength characters, replaces the saved text while
    // text entry runs (with notify the entry then ends, so it shows at once), otherwise the shown text, and
    // the display redraws. measure and font are only passed on down the chain.
    virtual void setText(const char* newText, int32_t maxLength, bool notify, bool measure, const char* font);
    // Here: passed on to the linked display, with notify also set while the window is closed (so a
    // display never animates towards a value nobody sees).
    virtual void setNormalizedValue(bool notify, float normalized);
    virtual void setValue(bool notify, float value);
    // The position the display shows; 0 here.
    virtual float convertValue();
    // Once per entry: the text is saved, "-" shown, actionTextEntryBegan thrown and a redraw requested.
    virtual void beginTextEntry();
    // Once per entry: the saved text comes back, actionTextEntryEnded, redraw.
    virtual void endTextEntry();
    virtual bool isActive();
    virtual bool isInTextEntry();
    // The absolute rectangle.
    virtual Rect getTextArea();
    // Set or clear the active flag; a redraw only when it changed.
    void activate() override;
    void deactivate() override;

    // Appends newDisplay to the end of display's chain and hands it the chain's shown text and position.
    // Nothing when either is null or when newDisplay already is display or part of its chain.
    static void linkDisplay(DisplayInterface* display, DisplayInterface* newDisplay);

    // What the display shows as its text: the saved text while text entry runs.
    const TextHolder& getShownText() const { return inTextEntry ? savedText : text; }
    DisplayInterface* getLinkedDisplay() const { return linkedDisplay; }

    bool active = false;
    bool inTextEntry = false;
    TextHolder text;
    TextHolder savedText;
    int32_t textOffset[2] = {0, 0};
    int32_t textInset[2] = {0, 0}; // nothing sets it

protected:
    // The notify flag a linked display receives.
    bool notifyForLink(bool notify);

    DisplayInterface* linkedDisplay = nullptr;
};

} // namespace TESK
