#include "engine/instance/AutomationParameter.h"

namespace TESK {

AutomationParameter::AutomationParameter(int32_t hostIndex, uint32_t kind, uint32_t index,
                                         const TextHolder& name, const TextHolder& label,
                                         const TextHolder& displayFormat)
    : Widget(Rect(), nullptr), hostIndex(hostIndex), kind(kind), index(index), label(label),
      displayFormat(displayFormat) {
    setName(name.getText());
}

AutomationParameter::~AutomationParameter() = default;

void AutomationParameter::setHostValue(float newValue) {
    // Equal or unordered (NaN on either side): nothing to hand on.
    if (newValue < value || newValue > value) {
        value = newValue;
        pending = true;
    }
}

float AutomationParameter::getHostValue() {
    return value;
}

void AutomationParameter::idleTick() {
    if (pending) pending = false;
}

void AutomationParameter::update(int32_t, uint64_t) {
    idleTick();
}

} // namespace TESK
