#pragma once

#include <vector>

namespace TESK {

// Tells an owner whether any of a list of its float parameters changed since it last looked, so that costly
// set-up runs only after a change. The watched floats must outlive the watch (they are normally fields of
// the same owner).
//
// add() allocates (construction time); watchParametersChanged() does not and may run on the audio thread.
struct ParameterWatch {
    // Watches *parameter, starting from its current value.
    void add(float* parameter);

    std::vector<float*> watched;
    std::vector<float> lastValues; // value of each watched float when last looked at
};

// The same as watch.add(parameter), in the form the reverb engines call.
inline void addWatchedParameter(ParameterWatch& watch, float* parameter) {
    watch.add(parameter);
}

// Whether any watched float differs from its value at the last look; refreshes every stored value. A NaN on
// either side counts as no change. False for an empty watch.
bool watchParametersChanged(ParameterWatch& watch);

} // namespace TESK
