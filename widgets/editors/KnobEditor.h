#pragma once

#include "core/geometry/Point.h"
#include "core/text/TextHolder.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/ScriptFormat.h"

#include <cstdint>

namespace TESK {

class BitmapWidget;
class RotatingBitmapDisplay;

// The rotary knob of a plug-in editor: a panel with one parameter (axis X) shown as a bitmap turned by the
// normalised value (a RotatingBitmapDisplay, from -129 to 129 degrees, or -180 to 180 for an endless knob
// whose value wraps), under the fixed overlay bitmap "OverlayKnob", with a tooltip that shows the value
// printed with descriptionFormat. Turned by dragging vertically over the knob, by the wheel (a modifier
// moves by the fine step) or by still clicks (primary steps up, secondary down); a double click may reset
// it. knobOffset, bound to a script expression, turns the bitmap further without changing the value.
//
// Children, lowest first: value editor, knob display, tooltip (when a tooltip factory is installed),
// overlay. The knob deletes its value editor and display and releases its tooltip and overlay.
// GUI thread only, apart from the value reads the panel allows on other threads.
class KnobEditor : public ParameterEditorInterface {
public:
    static constexpr const char* kOverlayBitmap = "OverlayKnob";
    static constexpr const char* kDefaultDescription = "%.1f %%";

    KnobEditor(const TextHolder& bitmapName, const Point& position, uint32_t kind, uint32_t index,
               int32_t pixelsPerStep, float minimum, float maximum, float step, float defaultValue,
               float fineStep, float smoothing, float scale, int32_t tooltipOffset, bool endless);
    ~KnobEditor() override;

    // A double click on the value editor resets it while resetOnDoubleClick is set; every event refreshes
    // the knob display before the panel handles it.
    void actionPerformed(const ActionEvent& event) override;
    // The knob display, the tooltip and the Widget update (watched knobOffset).
    void update(int32_t framesPerSecond, uint64_t timeMs) override;
    // The value printed with descriptionFormat (empty for an empty format).
    TextHolder getDescription() override;
    // While the panel is active the knob takes no drag: it only shows its description and detects double
    // clicks.
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;

    // The normalised value (and knobOffset as extra turn) to the knob display.
    void updateKnobDisplay(bool notify);
    // The tooltip's text format; a script text is checked before it reaches printf.
    void setDescriptionFormat(const TextHolder& format);
    const TextHolder& getDescriptionFormat() const { return descriptionFormat.getRequested(); }

    RotatingBitmapDisplay* getKnobDisplay() const { return knobDisplay; }
    BitmapWidget* getOverlay() const { return overlay; }

    bool resetOnDoubleClick = false;
    TextHolder knobBitmapName;
    float knobOffset = 0.0f; // added to the normalised value before it becomes an angle

private:
    ScriptFormat descriptionFormat;
    RotatingBitmapDisplay* knobDisplay = nullptr;
    BitmapWidget* overlay = nullptr;
};

} // namespace TESK
