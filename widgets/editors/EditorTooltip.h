#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

namespace TESK {

// What a parameter editor needs of the bubble that shows its value: the operations of the tooltip
// protocol. The tooltip widget of the controls derives from it; an editor only knows this interface, so
// the editors build and run without any tooltip class linked in.
//
// To show is setText (the text, full opacity, the fade clock restarted); to hold keeps it opaque; to
// release lets it fade from the last start; changeText replaces a different text without restarting the
// fade. GUI thread only.
class EditorTooltip : public ParameterDistributorContainer {
public:
    EditorTooltip() : ParameterDistributorContainer(Rect(), nullptr) {}
    ~EditorTooltip() override = default;

    virtual void setText(const char* newText) = 0;
    virtual void changeText(const char* newText) = 0;
    virtual void hold() = 0;
    // The reference count's release(bool) stays callable beside the box's own release().
    using ParameterDistributorContainer::release;
    virtual void release() = 0;
    // Shows the registered bitmap instead of text; with resize the box takes the bitmap's size.
    virtual void setBitmap(const char* name, bool resize) = 0;
    // Extra spacing between letters of the text.
    virtual float getLetterSpacing() = 0;
    virtual void setLetterSpacing(float spacing) = 0;
};

// How a knob editor asks for its tooltip: the constructor arguments of a tooltip widget.
struct EditorTooltipStyle {
    Rect rect;
    Color textColor;
    Color textShadowColor;
    Color fillColor;
    Color frameColor;
    float showTime = 0.0f; // seconds at full opacity after a start
    float fadeTime = 0.0f; // seconds of the fade that follows
    float letterSpacing = 0.0f;
    Color shadowLineColor;
    Point textOffset;
    TextHolder font;
};

// Builds a tooltip for an editor; the caller owns the result (reference count 0).
using EditorTooltipFactory = EditorTooltip* (*)(const EditorTooltipStyle& style);

// The process-wide factory that editors build their own tooltips with; null (the start) means editors
// build none. The tooltip widgets install theirs. GUI thread, before editors are built.
void setEditorTooltipFactory(EditorTooltipFactory factory);
EditorTooltipFactory getEditorTooltipFactory();
// A tooltip from the installed factory, or null when there is none.
EditorTooltip* makeEditorTooltip(const EditorTooltipStyle& style);

} // namespace TESK
