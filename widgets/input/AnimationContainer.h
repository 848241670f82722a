#pragma once

#include "core/params/ParameterDistributorContainer.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Drives a list of floats that belong to others (positions, alphas, ...) between two presets: their values
// in the hidden and in the shown state. Its own visibility is that state: show and hide only switch it (no
// events, no redraw), and each later update moves every float towards the preset of the state at a
// constant speed of |shown - hidden| / duration per second, so a transition covers the whole distance in
// its duration even when it starts halfway. Only a container on an animation list (or updated by its owner)
// animates.
//
// Entry i of the driven list goes with element i of the four preset lists; addValue and removeValue keep
// them in step, and an update reads only as many entries as the shortest list holds, so lists an owner
// filled unevenly never read past an end. The floats must outlive the container or be removed first. GUI
// thread only.
class AnimationContainer : public ParameterDistributorContainer {
public:
    explicit AnimationContainer(const Rect& rect);
    ~AnimationContainer() override;

    // Durations in seconds for the whole way; 0 or less jumps.
    void addValue(float* value, float hiddenValue, float shownValue, float showDuration, float hideDuration);
    // Takes every entry of the float out of the lists.
    void removeValue(const float* value);

    // now: the caller's clock in ms; the first update after construction puts every float at its target.
    void update(int32_t framesPerSecond, uint64_t now) override;
    bool isVisible() override;
    void hide(bool notify) override;
    void show(bool notify) override;
    // Switches state and puts every float at its preset at once.
    virtual void snapHidden();
    virtual void snapShown();

    std::vector<float*> drivenValues;
    std::vector<float> hiddenValues;
    std::vector<float> shownValues;
    std::vector<float> showDurations;
    std::vector<float> hideDurations;
    bool shown = true;
    uint64_t lastUpdateTime = 0;

private:
    size_t entryCount() const;
};

} // namespace TESK
