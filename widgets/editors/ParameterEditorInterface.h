#pragma once

#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"
#include "widgets/editors/ValueFormat.h"

#include <cstdint>
#include <functional>

namespace TESK {

class DisplayInterface;
class EditorAutomation;
class EditorTooltip;
class ValueWidget;

// The panel through which the user edits plug-in parameters: up to three parameters, the axes X, Y and
// Z, each with an optional value editor, display, tooltip, step buttons, assignment widget and value
// formats. It listens to its value editors and turns their gestures into the parameter events
// actionParameterEditBegin, actionParameterChanged and actionParameterEditEnd (a = index, b = kind, x =
// the mapped value); the script engine and the host automation take them from there, and the audio side
// reads getValueX before every block. The script command "ParameterEditorInterface" builds one with an X
// value editor over the whole panel; the knob and the debug editor derive from it.
//
// Every per-axis operation takes the axis (kAxisX, kAxisY, kAxisZ); the X forms the engine calls have
// their own names. An operation on an axis without a value editor does nothing, answers its argument or
// kNoAxisValue. Axis numbers outside 0..2 are treated like an axis without anything.
//
// Ownership: the panel deletes none of its parts; whoever builds it registers them with the widget base
// (retain and addReleasedObject). The automation pointer is set by the host automation, which keeps it
// valid for the panel's life; the panel asks it only for a host value its X value editor has not taken yet
// (so a saved state holds what the host set, also while no GUI tick hands it on).
//
// Threads: GUI thread (and the host's dispatcher thread when a saved state is applied). getValueX,
// getNormalizedValueX and denormalizeX are also called from the audio and host threads: they read the
// value editor's atomic value and its fixed range only.
class ParameterEditorInterface : public ParameterDistributorContainer {
public:
    static constexpr int kAxisX = 0;
    static constexpr int kAxisY = 1;
    static constexpr int kAxisZ = 2;
    static constexpr int kAxisCount = 3;
    // What an axis without a value editor answers for its value.
    static constexpr float kNoAxisValue = -8388609.0f;
    // Index and kind of an axis that edits no parameter.
    static constexpr uint32_t kNoParameter = 0xFFFFFFFFu;
    // Longest value text a display receives.
    static constexpr int32_t kMaxValueText = 100;

    // Replaces the formatting of an axis: writes the text for the value into size bytes.
    using FormatCallback = std::function<void(char* buffer, int size, float value)>;
    // Replace the mapping of an axis value to the value the parameter events carry, and its inverse.
    using MapCallback = std::function<float(ParameterEditorInterface& panel, float value)>;

    struct Axis {
        TextHolder valueText;  // the last formatted value
        ValueFormat format;    // positive format, zero text, negative format and their factors
        int32_t curveMode = 0; // 1: the inverse mapping searches the closest input
        uint32_t index = kNoParameter;
        uint32_t kind = kNoParameter;
        ValueWidget* valueWidget = nullptr;
        DisplayInterface* display = nullptr;
        EditorTooltip* tooltip = nullptr;
        Widget* stepDownButton = nullptr;
        Widget* stepUpButton = nullptr;
        bool active = false;
        bool editing = false; // an edit gesture runs
        Widget* assignmentWidget = nullptr;
        bool wrapEnds = false; // a value set exactly on an end jumps next to the other end
        FormatCallback formatCallback;
        MapCallback mapCallback;
        MapCallback unmapCallback;
    };

    // Empty rectangle, no listener.
    ParameterEditorInterface();
    ~ParameterEditorInterface() override;

    void actionPerformed(const ActionEvent& event) override;
    // Passes the name to the X step buttons, value editor and value button; the panel keeps none.
    void setName(const char* text) override;
    // Stores the help text and gives it to every value editor.
    void setHelpText(const char* text) override;
    // The X description (what getAxisDescription answers for X; the knob overrides it).
    TextHolder getDescription() override;
    // Axis X.
    void activate() override;
    void deactivate() override;
    // Axis addresses: the value (unmapped, denormalised when normalizedParameter is set) goes to the first
    // matching axis; (editorControlParameter, 1 or 2) starts or ends text entry. Always passed on to the
    // children afterwards.
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override;
    // The first matching axis answers its mapped value (normalised when normalizedParameter is set); for X
    // a host value still waiting for the value editor counts as the value.
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override;

    // --- Per axis ---
    // The axis's address after translation.
    virtual uint32_t getKind(int axis);
    virtual uint32_t getIndex(int axis);
    // Hooks for subclasses; unchanged here.
    virtual uint32_t translateKind(int axis, uint32_t kind);
    virtual uint32_t translateIndex(int axis, uint32_t index);
    // What the axis display shows (its saved text during text entry), else the last formatted value; for
    // X the Widget description.
    virtual TextHolder getAxisDescription(int axis);
    // Formats the current value and gives the text to the display.
    virtual void refreshValueText(int axis);
    virtual void stepUp(int axis, bool notify);
    virtual void stepDown(int axis, bool notify);
    virtual void fineStepUp(int axis, bool notify);
    virtual void fineStepDown(int axis, bool notify);
    // Writes the value's text into size bytes and keeps it as the axis's value text.
    virtual void formatValue(int axis, char* buffer, int size, float value);
    virtual float mapValue(int axis, float value);
    virtual float unmapValue(int axis, float value);
    virtual void activateAxis(int axis);
    virtual void deactivateAxis(int axis);
    virtual void setAxisName(int axis, const char* text);
    // Re-announces the current value (the value editor's announceValue with noValue twice).
    virtual void resendValue(int axis);
    virtual void setValue(int axis, bool notify, float value);
    virtual float getValue(int axis);
    // The tooltip update and actionParameterChanged for the value the event carries in x.
    virtual void onValueChanged(int axis, const ActionEvent& event);
    virtual void onEditBegin(int axis);
    virtual void onEditEnd(int axis);
    virtual void setNormalizedValue(int axis, bool notify, float normalized);
    virtual float denormalize(int axis, float normalized);
    virtual float normalize(int axis, float value);
    virtual float getNormalizedValue(int axis);
    // Highlights the step buttons of every axis: both while the display is active, else the one whose
    // end the value sits on.
    virtual void updateStepHighlights();
    // Throws actionAssignmentAnnounce and actionAssignmentAnnounceAfter with the assignment widget; the
    // message record is not read.
    virtual void announce(int axis, const void* message);
    virtual void setAuxiliaryTexts(const TextHolder& first, const TextHolder& second);

    void setUnitTexts(int axis, const TextHolder& positive, const TextHolder& zero,
                      const TextHolder& negative);
    void setFormatScales(int axis, float positive, float negative);
    // Inverse of mapValue by searching the fine-step grid of the range; the target itself when the axis
    // has no value editor or no positive fine step.
    float findClosestInput(int axis, float target);
    // Listens to the widget; a secondary double click on the axis then shows it.
    void setAssignmentWidget(int axis, Widget* widget);

    // --- The X axis under the names the engine uses ---
    uint32_t getKindX() { return getKind(kAxisX); }
    uint32_t getIndexX() { return getIndex(kAxisX); }
    float getValueX() { return getValue(kAxisX); }
    void setValueX(bool notify, float value) { setValue(kAxisX, notify, value); }
    float getNormalizedValueX() { return getNormalizedValue(kAxisX); }
    void setNormalizedValueX(bool notify, float normalized) {
        setNormalizedValue(kAxisX, notify, normalized);
    }
    float denormalizeX(float normalized) { return denormalize(kAxisX, normalized); }
    float normalizeX(float value) { return normalize(kAxisX, value); }
    void setUnitTexts(const TextHolder& positive, const TextHolder& zero, const TextHolder& negative) {
        setUnitTexts(kAxisX, positive, zero, negative);
    }
    void stepUpX(bool notify) { stepUp(kAxisX, notify); }
    void stepDownX(bool notify) { stepDown(kAxisX, notify); }
    TextHolder getDescriptionX() { return getDescription(); }

    Axis& axis(int which) { return axes[which]; }
    ValueWidget* getValueWidget(int which) const {
        return validAxis(which) ? axes[which].valueWidget : nullptr;
    }

    Axis axes[kAxisCount];
    bool normalizedParameter = false; // parameter calls carry 0..1 mapped into the range
    TextHolder auxiliaryText1;
    TextHolder auxiliaryText2;
    Widget* valueButtonX = nullptr; // its click announces the x its event carries as a change of X
    bool stepOnPress = false;       // step buttons act when pressed instead of when clicked
    bool tooltipOnValueChanged = false;
    bool tooltipOnMouseover = false;
    // The host automation of the X parameter, set by it; read by the audio side. Not owned.
    EditorAutomation* automationParameter = nullptr;

protected:
    static bool validAxis(int which) { return which >= 0 && which < kAxisCount; }
    // The axis whose value editor (or, for displays, display) threw the event; -1 for none.
    int axisOfValueWidget(const ActionThrower* sender) const;
    int axisOfDisplay(const ActionThrower* sender) const;
    int axisOfAssignmentWidget(const ActionThrower* sender) const;
    void onValueSet(int axis, const ActionEvent& event);
    // The display's shown text, or the last formatted value.
    TextHolder shownAxisText(int axis) const;
    void dispatchButton(const ActionEvent& event, bool fine);
    void throwAxisEvent(uint32_t type, int axis, float mappedValue);
};

} // namespace TESK
