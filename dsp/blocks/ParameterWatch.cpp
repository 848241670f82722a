#include "dsp/blocks/ParameterWatch.h"

#include <cstddef>

namespace TESK {

void ParameterWatch::add(float* parameter) {
    watched.push_back(parameter);
    lastValues.push_back(*parameter);
}

bool watchParametersChanged(ParameterWatch& watch) {
    bool changed = false;
    for (std::size_t i = 0; i < watch.watched.size(); ++i) {
        const float value = *watch.watched[i];
        // Ordered comparisons, so a NaN never reads as a change (and so never triggers a rebuild per check).
        if (value < watch.lastValues[i] || value > watch.lastValues[i]) changed = true;
        watch.lastValues[i] = value;
    }
    return changed;
}

} // namespace TESK
