/*
 * Runs a parameter editor panel. Each axis ties together a value editor, a display, step buttons,
 * a tooltip, an assignment widget, a value format and optional map callbacks. Events from these
 * children reach actionPerformed, which finds the sending axis by pointer. It turns drags, sets
 * and resets into parameter events whose a and b carry the translated index and kind and whose x
 * carries the mapped value; along the way it formats the display text and shows, holds or releases
 * the tooltip. Host and script calls go the other way: setParameter unmaps a value into the first
 * matching axis's value editor, and getParameter maps it back, both with an extra normalisation
 * step for normalised parameters.
 */
#include "widgets/editors/ParameterEditorInterface.h"

#include "widgets/editors/DisplayInterface.h"
#include "widgets/editors/EditorAutomation.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/editors/EditorTooltip.h"
#include "widgets/editors/ValueWidget.h"

#include <cmath>

namespace TESK {

namespace {

// Candidates the inverse search tries at most; a finer grid is searched this coarsely.
constexpr int64_t kMaxSearchCandidates = 1000000;

} // namespace

// Starts with an empty rectangle and no listener; subclasses set the rectangle.
ParameterEditorInterface::ParameterEditorInterface() : ParameterDistributorContainer(Rect(), nullptr) {}

ParameterEditorInterface::~ParameterEditorInterface() = default;

// Returns the first axis whose value editor is the sender, or -1 for null or an unknown sender.
// The comparison is made on ActionThrower pointers, the type an event's sender has.
int ParameterEditorInterface::axisOfValueWidget(const ActionThrower* sender) const {
    if (sender == nullptr) return -1;
    for (int i = 0; i < kAxisCount; ++i) {
        if (axes[i].valueWidget != nullptr &&
            static_cast<const ActionThrower*>(axes[i].valueWidget) == sender)
            return i;
    }
    return -1;
}

int ParameterEditorInterface::axisOfDisplay(const ActionThrower* sender) const {
    if (sender == nullptr) return -1;
    for (int i = 0; i < kAxisCount; ++i) {
        if (axes[i].display != nullptr && static_cast<const ActionThrower*>(axes[i].display) == sender)
            return i;
    }
    return -1;
}

int ParameterEditorInterface::axisOfAssignmentWidget(const ActionThrower* sender) const {
    if (sender == nullptr) return -1;
    for (int i = 0; i < kAxisCount; ++i) {
        if (axes[i].assignmentWidget != nullptr &&
            static_cast<const ActionThrower*>(axes[i].assignmentWidget) == sender)
            return i;
    }
    return -1;
}

// Sends a = translated index, b = translated kind, x = the mapped value and y = 0, with no text or
// data.
void ParameterEditorInterface::throwAxisEvent(uint32_t type, int which, float mappedValue) {
    throwEvent(type, static_cast<int32_t>(getIndex(which)), static_cast<int32_t>(getKind(which)), nullptr,
               nullptr, mappedValue, 0.0f);
}

// --- Widget operations ---

void ParameterEditorInterface::setName(const char* text) {
    // Only axis X's widgets and valueButtonX are named here.
    Axis& x = axes[kAxisX];
    if (x.stepDownButton != nullptr) x.stepDownButton->setName(text);
    if (x.stepUpButton != nullptr) x.stepUpButton->setName(text);
    if (x.valueWidget != nullptr) x.valueWidget->setName(text);
    if (valueButtonX != nullptr) valueButtonX->setName(text);
}

void ParameterEditorInterface::setAxisName(int which, const char* text) {
    // Axis X goes through setName, so valueButtonX is named with it; an invalid axis is ignored.
    if (!validAxis(which)) return;
    if (which == kAxisX) {
        setName(text);
        return;
    }
    Axis& a = axes[which];
    if (a.stepDownButton != nullptr) a.stepDownButton->setName(text);
    if (a.stepUpButton != nullptr) a.stepUpButton->setName(text);
    if (a.valueWidget != nullptr) a.valueWidget->setName(text);
}

// The panel and every axis's value editor get the same help text.
void ParameterEditorInterface::setHelpText(const char* text) {
    Widget::setHelpText(text);
    for (Axis& a : axes)
        if (a.valueWidget != nullptr) a.valueWidget->setHelpText(text);
}

TextHolder ParameterEditorInterface::getDescription() {
    return shownAxisText(kAxisX);
}

void ParameterEditorInterface::activate() {
    activateAxis(kAxisX);
}

void ParameterEditorInterface::deactivate() {
    deactivateAxis(kAxisX);
}

// Does nothing when the axis is already active, so a repeated call causes no redraw. valueButtonX
// follows only axis X.
void ParameterEditorInterface::activateAxis(int which) {
    if (!validAxis(which)) return;
    Axis& a = axes[which];
    if (a.active) return;
    a.active = true;
    invalidate(-1);
    if (a.display != nullptr) a.display->activate();
    if (which == kAxisX && valueButtonX != nullptr) valueButtonX->activate();
    updateStepHighlights();
}

void ParameterEditorInterface::deactivateAxis(int which) {
    if (!validAxis(which)) return;
    Axis& a = axes[which];
    if (!a.active) return;
    a.active = false;
    invalidate(-1);
    if (a.display != nullptr) a.display->deactivate();
    // The value button is let go with the Y axis, not with X.
    if (which == kAxisY && valueButtonX != nullptr) valueButtonX->deactivate();
    updateStepHighlights();
}

// The texts are stored as given and used nowhere else here.
void ParameterEditorInterface::setAuxiliaryTexts(const TextHolder& first, const TextHolder& second) {
    auxiliaryText1 = first;
    auxiliaryText2 = second;
}

// --- Addresses ---

uint32_t ParameterEditorInterface::getKind(int which) {
    // An axis out of range gives kNoParameter. Otherwise the stored kind and index pass through
    // the translate hooks, which return them unchanged here.
    return validAxis(which) ? translateKind(which, axes[which].kind) : kNoParameter;
}

uint32_t ParameterEditorInterface::getIndex(int which) {
    return validAxis(which) ? translateIndex(which, axes[which].index) : kNoParameter;
}

uint32_t ParameterEditorInterface::translateKind(int, uint32_t kind) {
    return kind;
}

uint32_t ParameterEditorInterface::translateIndex(int, uint32_t index) {
    return index;
}

// --- Values ---

float ParameterEditorInterface::getValue(int which) {
    // An axis without a value editor reads as kNoAxisValue.
    ValueWidget* widget = getValueWidget(which);
    return widget != nullptr ? widget->getValue() : kNoAxisValue;
}

void ParameterEditorInterface::setValue(int which, bool notify, float value) {
    if (ValueWidget* widget = getValueWidget(which)) widget->setValue(notify, value);
}

float ParameterEditorInterface::getNormalizedValue(int which) {
    ValueWidget* widget = getValueWidget(which);
    return widget != nullptr ? widget->getNormalizedValue() : kNoAxisValue;
}

void ParameterEditorInterface::setNormalizedValue(int which, bool notify, float normalized) {
    ValueWidget* widget = getValueWidget(which);
    if (widget == nullptr) return;
    // Maps linearly onto the editor's range: with minimum -12 and maximum 12, 0.25 becomes -12 +
    // 24 * 0.25 = -6. No clamping happens here.
    widget->setValue(notify, widget->minimum + (widget->maximum - widget->minimum) * normalized);
}

float ParameterEditorInterface::denormalize(int which, float normalized) {
    ValueWidget* widget = getValueWidget(which);
    // Without a value editor the value comes back unchanged; the same holds for normalize.
    if (widget == nullptr) return normalized;
    return widget->minimum + (widget->maximum - widget->minimum) * normalized;
}

float ParameterEditorInterface::normalize(int which, float value) {
    ValueWidget* widget = getValueWidget(which);
    if (widget == nullptr) return value;
    const float span = widget->maximum - widget->minimum;
    // An empty range has one position; dividing by it would hand NaN to the host.
    if (!(span != 0.0f)) return 0.0f;
    // Inverse of denormalize: -6 in -12..12 gives (-6 + 12) / 24 = 0.25.
    return (value - widget->minimum) / span;
}

void ParameterEditorInterface::stepUp(int which, bool notify) {
    if (ValueWidget* widget = getValueWidget(which)) widget->stepUp(notify);
}

void ParameterEditorInterface::stepDown(int which, bool notify) {
    if (ValueWidget* widget = getValueWidget(which)) widget->stepDown(notify);
}

void ParameterEditorInterface::fineStepUp(int which, bool notify) {
    if (ValueWidget* widget = getValueWidget(which)) widget->fineStepUp(notify);
}

void ParameterEditorInterface::fineStepDown(int which, bool notify) {
    if (ValueWidget* widget = getValueWidget(which)) widget->fineStepDown(notify);
}

// setUnitTexts and setFormatScales call this after changing the format; the editor announces its
// current value with no value positions.
void ParameterEditorInterface::resendValue(int which) {
    if (ValueWidget* widget = getValueWidget(which))
        widget->announceValue(ValueWidget::noValue, ValueWidget::noValue);
}

// Without a map callback, or for an invalid axis, the value is returned unchanged.
float ParameterEditorInterface::mapValue(int which, float value) {
    if (!validAxis(which) || !axes[which].mapCallback) return value;
    return axes[which].mapCallback(*this, value);
}

// A callback wins. Without one, curve mode 1 searches numerically for the input whose mapped value
// is closest, and any other mode returns the value as it is.
float ParameterEditorInterface::unmapValue(int which, float value) {
    if (!validAxis(which)) return value;
    Axis& a = axes[which];
    if (a.unmapCallback) return a.unmapCallback(*this, value);
    if (a.curveMode == 1) return findClosestInput(which, value);
    return value;
}

// Tries inputs on the fine-step grid from minimum up to, but not including, maximum + fineStep /
// 2, so maximum itself is a candidate. Example: range 0..1 with fineStep 0.25 gives a limit of
// 1.125 and ceil(4.5) = 5 candidates: 0, 0.25, 0.5, 0.75 and 1. Each candidate is mapped, and the
// first one with the smallest distance to target wins.
float ParameterEditorInterface::findClosestInput(int which, float target) {
    ValueWidget* widget = getValueWidget(which);
    if (widget == nullptr) return target;
    const float fine = widget->fineStep;
    const float low = widget->minimum;
    const float limit = widget->maximum + fine / 2.0f;
    // An empty or inverted range has only the minimum to offer.
    if (limit <= low) return low;
    // A grid that is not a positive, finite step would never reach the limit.
    if (!(fine > 0.0f) || !std::isfinite(fine) || !std::isfinite(limit) || !std::isfinite(low)) return target;
    // The grid's candidates, or kMaxSearchCandidates evenly spread over the range when it has more.
    const double range = static_cast<double>(limit) - low;
    const double wanted = std::ceil(range / fine);
    int64_t count = static_cast<int64_t>(wanted);
    double stride = fine;
    // Example: range 0..10000 with fineStep 0.001 wants about ten million candidates, so one
    // million are taken at a stride of about 0.01.
    if (wanted > static_cast<double>(kMaxSearchCandidates)) {
        count = kMaxSearchCandidates;
        stride = range / static_cast<double>(count);
    }
    // Any finite distance beats the start value. If every mapped value is NaN, the result stays at
    // minimum.
    float best = 1e9f;
    float result = low;
    for (int64_t i = 0; i < count; ++i) {
        const float candidate = static_cast<float>(low + stride * static_cast<double>(i));
        if (!(candidate < limit)) break;
        const float distance = std::fabs(target - mapValue(which, candidate));
        if (distance < best) {
            best = distance;
            result = candidate;
        }
    }
    return result;
}

// --- Formatting ---

void ParameterEditorInterface::formatValue(int which, char* buffer, int size, float value) {
    // Nothing is written for an invalid axis, a null buffer or a size below 1. A callback gets a
    // buffer that starts empty, and its last byte is forced to a terminator, so even an
    // unterminated callback result stays inside size.
    if (!validAxis(which) || buffer == nullptr || size <= 0) return;
    Axis& a = axes[which];
    if (a.formatCallback) {
        buffer[0] = '\0';
        a.formatCallback(buffer, size, value);
        buffer[size - 1] = '\0';
    } else {
        a.format.print(buffer, size, value);
    }
    // The formatted text is kept as valueText, which shownAxisText falls back to when the axis has
    // no display.
    a.valueText.assign(buffer);
}

void ParameterEditorInterface::refreshValueText(int which) {
    ValueWidget* widget = getValueWidget(which);
    if (widget == nullptr) return;
    // One more byte than the display's limit, for the terminator.
    char buffer[kMaxValueText + 1];
    formatValue(which, buffer, static_cast<int>(sizeof buffer), widget->getValue());
    if (axes[which].display != nullptr)
        axes[which].display->setText(buffer, kMaxValueText, true, true, "SmallFont");
}

TextHolder ParameterEditorInterface::getAxisDescription(int which) {
    // Axis X goes through the virtual getDescription, so a subclass's own description (such as the
    // knob's printed value) is used; the other axes use the shown text.
    if (which == kAxisX) return getDescription();
    return shownAxisText(which);
}

TextHolder ParameterEditorInterface::shownAxisText(int which) const {
    if (!validAxis(which)) return TextHolder();
    const Axis& a = axes[which];
    // While text entry runs, the display reports its saved text, not the "-".
    if (a.display != nullptr) return a.display->getShownText();
    return a.valueText;
}

void ParameterEditorInterface::setUnitTexts(int which, const TextHolder& positive, const TextHolder& zero,
                                            const TextHolder& negative) {
    if (!validAxis(which)) return;
    axes[which].format.setTexts(positive, zero, negative);
    resendValue(which);
}

void ParameterEditorInterface::setFormatScales(int which, float positive, float negative) {
    if (!validAxis(which)) return;
    axes[which].format.setScales(positive, negative);
    resendValue(which);
}

void ParameterEditorInterface::setAssignmentWidget(int which, Widget* widget) {
    // Setting the same widget again is ignored, so the panel is not added twice as its listener; a
    // null widget just clears the axis.
    if (!validAxis(which) || axes[which].assignmentWidget == widget) return;
    axes[which].assignmentWidget = widget;
    if (widget != nullptr) widget->addListener(this);
}

// The message pointer is not used. Two events go out in a fixed order, each carrying the axis's
// assignment widget as data.
void ParameterEditorInterface::announce(int which, const void*) {
    if (!validAxis(which)) return;
    throwEvent(actionAssignmentAnnounce, 0, 0, nullptr, axes[which].assignmentWidget);
    throwEvent(actionAssignmentAnnounceAfter, 0, 0, nullptr, axes[which].assignmentWidget);
}

// --- Gestures ---

void ParameterEditorInterface::onValueChanged(int which, const ActionEvent& event) {
    if (!validAxis(which)) return;
    Axis& a = axes[which];
    // changeText swaps the tooltip's text without restarting its fade.
    if (a.tooltip != nullptr) a.tooltip->changeText(getAxisDescription(which).getText());
    throwAxisEvent(actionParameterChanged, which, mapValue(which, event.x));
}

void ParameterEditorInterface::onEditBegin(int which) {
    if (!validAxis(which)) return;
    Axis& a = axes[which];
    // While editing is set, neither pointer-left nor a value set releases the tooltip, so it stays
    // opaque through a drag.
    a.editing = true;
    if (a.tooltip != nullptr) {
        a.tooltip->setText(getAxisDescription(which).getText());
        a.tooltip->hold();
    }
    throwAxisEvent(actionParameterEditBegin, which, mapValue(which, getValue(which)));
}

void ParameterEditorInterface::onEditEnd(int which) {
    if (!validAxis(which)) return;
    Axis& a = axes[which];
    a.editing = false;
    if (a.tooltip != nullptr) {
        a.tooltip->setText(getAxisDescription(which).getText());
        // If the pointer is still over the value editor while tooltipOnMouseover is set, the
        // tooltip stays held and the later pointer-left event releases it.
        const bool stillHovered =
            tooltipOnMouseover && a.valueWidget != nullptr && a.valueWidget->isPointerInside();
        if (!stillHovered) a.tooltip->release();
    }
    throwAxisEvent(actionParameterEditEnd, which, mapValue(which, getValue(which)));
}

void ParameterEditorInterface::onValueSet(int which, const ActionEvent& event) {
    // No axis check is made here; actionPerformed only calls this with an axis found from the
    // sender.
    Axis& a = axes[which];
    ActionEvent changed = event;
    ValueWidget* widget = a.valueWidget;
    // With wrapEnds, reaching one end jumps one unit inside the other end. Example: range 0..360
    // at 360 becomes 1, and at 0 it becomes 359. The editor is set without notify, and the wrapped
    // value is what gets formatted and sent on.
    if (a.wrapEnds && widget != nullptr) {
        if (widget->getValue() == widget->maximum) {
            changed.x = widget->minimum + 1.0f;
            widget->setValue(false, changed.x);
        } else if (widget->getValue() == widget->minimum) {
            changed.x = widget->maximum - 1.0f;
            widget->setValue(false, changed.x);
        }
    }
    char buffer[kMaxValueText + 1];
    formatValue(which, buffer, static_cast<int>(sizeof buffer), changed.x);
    if (a.display != nullptr) a.display->setText(buffer, kMaxValueText, true, true, "SmallFont");
    onValueChanged(which, changed);
    // After a step or a host change, the tooltip restarts with the new text and is released
    // straight away, unless a drag or the pointer is holding it, so it fades on its own.
    if (tooltipOnValueChanged && a.tooltip != nullptr) {
        a.tooltip->setText(getAxisDescription(which).getText());
        if (!a.editing && (widget == nullptr || !widget->isPointerInside())) a.tooltip->release();
    }
    updateStepHighlights();
}

// Only axes with a display, a value editor and both step buttons are handled. An active display
// lights both buttons. Otherwise a button is active only while the value sits exactly at its end:
// down at minimum, up at maximum.
void ParameterEditorInterface::updateStepHighlights() {
    for (Axis& a : axes) {
        if (a.display == nullptr || a.valueWidget == nullptr || a.stepDownButton == nullptr ||
            a.stepUpButton == nullptr)
            continue;
        if (a.display->isActive()) {
            a.stepDownButton->activate();
            a.stepUpButton->activate();
            continue;
        }
        const float current = a.valueWidget->getValue();
        if (current == a.valueWidget->minimum)
            a.stepDownButton->activate();
        else
            a.stepDownButton->deactivate();
        if (current == a.valueWidget->maximum)
            a.stepUpButton->activate();
        else
            a.stepUpButton->deactivate();
    }
}

void ParameterEditorInterface::dispatchButton(const ActionEvent& event, bool fine) {
    const ActionThrower* sender = event.sender;
    if (sender == nullptr) return;
    // An event from valueButtonX is re-sent as if it came from the panel: axis X's tooltip and
    // actionParameterChanged take event.x as the value, and then the event is forwarded.
    if (valueButtonX != nullptr && static_cast<const ActionThrower*>(valueButtonX) == sender) {
        ActionEvent relayed = event;
        relayed.sender = this;
        onValueChanged(kAxisX, relayed);
        forwardEvent(relayed);
        return;
    }
    for (int i = 0; i < kAxisCount; ++i) {
        Axis& a = axes[i];
        const bool down =
            a.stepDownButton != nullptr && static_cast<const ActionThrower*>(a.stepDownButton) == sender;
        const bool up =
            a.stepUpButton != nullptr && static_cast<const ActionThrower*>(a.stepUpButton) == sender;
        if (!down && !up) continue;
        // Stops at the first axis that owns the button; if that axis has no value editor, nothing
        // steps.
        if (a.valueWidget == nullptr) return;
        if (down)
            fine ? a.valueWidget->fineStepDown(true) : a.valueWidget->stepDown(true);
        else
            fine ? a.valueWidget->fineStepUp(true) : a.valueWidget->stepUp(true);
        return;
    }
}

void ParameterEditorInterface::actionPerformed(const ActionEvent& event) {
    const int fromValueWidget = axisOfValueWidget(event.sender);
    switch (event.type) {
        case actionValueDragBegin:
            if (fromValueWidget >= 0) onEditBegin(fromValueWidget);
            return;
        case actionValueDragEnd:
            if (fromValueWidget >= 0) onEditEnd(fromValueWidget);
            return;
        case actionValueReset:
            if (fromValueWidget >= 0) {
                // Kind first, then index, unlike the other parameter events.
                throwEvent(actionParameterReset, static_cast<int32_t>(getKind(fromValueWidget)),
                           static_cast<int32_t>(getIndex(fromValueWidget)));
            }
            return;
        case actionValueSet:
            // actionValueSet from any other sender only refreshes the step highlights.
            if (fromValueWidget >= 0)
                onValueSet(fromValueWidget, event);
            else
                updateStepHighlights();
            return;
        case actionButtonClicked:
            // stepOnPress decides whether a press or a completed click steps; a secondary click
            // always takes a fine step.
            if (!stepOnPress) dispatchButton(event, false);
            return;
        case actionButtonPressed:
            if (stepOnPress) dispatchButton(event, false);
            return;
        case actionButtonSecondaryClicked:
            dispatchButton(event, true);
            return;
        case actionPointerEntered:
            // With tooltipOnMouseover set, entering a value editor shows and holds its axis's
            // tooltip, and leaving releases it unless a drag is running.
            if (tooltipOnMouseover && fromValueWidget >= 0 && axes[fromValueWidget].tooltip != nullptr) {
                axes[fromValueWidget].tooltip->setText(getAxisDescription(fromValueWidget).getText());
                axes[fromValueWidget].tooltip->hold();
            }
            return;
        case actionPointerLeft:
            if (tooltipOnMouseover && fromValueWidget >= 0 && axes[fromValueWidget].tooltip != nullptr &&
                !axes[fromValueWidget].editing) {
                axes[fromValueWidget].tooltip->setText(getAxisDescription(fromValueWidget).getText());
                axes[fromValueWidget].tooltip->release();
            }
            return;
        case actionHelpShow:
            // actionHelpShow from an axis's value editor or display is treated as a double click,
            // with the pointer position in a and b.
            if (fromValueWidget >= 0 || axisOfDisplay(event.sender) >= 0) onDoubleClick(event.a, event.b);
            return;
        case actionHelpHide:
            // A secondary double click on a value editor opens its assignment widget when the axis
            // has one; from a display, or from an axis without one, it goes to
            // onSecondaryDoubleClick.
            if (fromValueWidget >= 0 && axes[fromValueWidget].assignmentWidget != nullptr) {
                Widget* assignment = axes[fromValueWidget].assignmentWidget;
                assignment->show(true);
                throwEvent(actionAssignmentOpened, 0, 0, nullptr, assignment);
                throwEvent(actionAssignmentOpenedAfter, 0, 0, nullptr, assignment);
            } else if (fromValueWidget >= 0 || axisOfDisplay(event.sender) >= 0) {
                onSecondaryDoubleClick(event.a, event.b);
            }
            return;
        case actionAssignmentMessage: {
            const int fromAssignment = axisOfAssignmentWidget(event.sender);
            if (fromAssignment >= 0) {
                // The message is announced first, then the assignment widget is redrawn.
                announce(fromAssignment, event.data);
                axes[fromAssignment].assignmentWidget->invalidate(-1);
            }
            return;
        }
        case actionRedrawRect:
            Container::actionPerformed(event);
            // After the usual handling, a redraw request from a display also redraws the whole
            // panel.
            if (axisOfDisplay(event.sender) >= 0) invalidate(-1);
            return;
        default:
            Container::actionPerformed(event);
            return;
    }
}

// --- Parameter calls ---

void ParameterEditorInterface::setParameter(uint32_t kind, uint32_t index, bool notify, float value) {
    // Indices 1 and 2 of editorControlParameter begin or end text entry. A value of exactly -1
    // means every axis with a display; otherwise only axes whose index equals the rounded value
    // take part, so 3.4 gives truncateToInt(3.9) = 3.
    if (kind == editorControlParameter && (index == 1 || index == 2)) {
        const int32_t named = truncateToInt(value + 0.5f);
        for (Axis& a : axes) {
            if (a.display == nullptr) continue;
            if (value != -1.0f && a.index != static_cast<uint32_t>(named)) continue;
            if (index == 1)
                a.display->beginTextEntry();
            else
                a.display->endTextEntry();
        }
    }
    // The first axis with a value editor and a matching kind and index takes the value;
    // kNoParameter never matches. The value is unmapped first and then denormalised when
    // normalizedParameter is set.
    for (int i = 0; i < kAxisCount; ++i) {
        Axis& a = axes[i];
        if (a.valueWidget == nullptr || a.kind != kind || a.index != index || a.index == kNoParameter)
            continue;
        float v = unmapValue(i, value);
        if (normalizedParameter) v = denormalize(i, v);
        a.valueWidget->setValue(notify, v);
        break;
    }
    // The call is always passed on afterwards, whether or not an axis took it.
    ParameterDistributorContainer::setParameter(kind, index, notify, value);
}

void ParameterEditorInterface::getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) {
    for (int i = 0; i < kAxisCount; ++i) {
        Axis& a = axes[i];
        if (a.valueWidget == nullptr || a.kind != kind || a.index != index || a.index == kNoParameter)
            continue;
        float current = a.valueWidget->getValue();
        // A host value that has not yet reached axis X's editor (no GUI tick yet, or the window is
        // closed) is reported instead. Example: a pending 0.75 on -12..12 reads as 6 before
        // mapping.
        if (i == kAxisX && automationParameter != nullptr && automationParameter->hasPendingHostValue())
            current = denormalize(i, automationParameter->getAutomatedValue());
        float v = mapValue(i, current);
        if (normalizedParameter) v = normalize(i, v);
        value = v;
        valid = true;
        return;
    }
    // When no axis matches, the container answers.
    ParameterDistributorContainer::getParameter(kind, index, value, valid);
}

} // namespace TESK
