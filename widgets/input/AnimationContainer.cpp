/*
 * Moves floats owned elsewhere between a hidden and a shown preset, following a visibility flag.
 * addValue and removeValue keep the five parallel lists aligned, and every loop stops at
 * entryCount, the shortest list's length. show and hide only flip the flag. Each update turns the
 * milliseconds since the previous one into seconds and steps every float towards the flag's
 * preset, then calls Widget::update. snapShown and snapHidden set the flag and write the presets
 * at once.
 */
#include "widgets/input/AnimationContainer.h"

#include <algorithm>

namespace TESK {

AnimationContainer::AnimationContainer(const Rect& rect) : ParameterDistributorContainer(rect, nullptr) {}

AnimationContainer::~AnimationContainer() = default;

void AnimationContainer::addValue(float* value, float hiddenValue, float shownValue, float showDuration,
                                  float hideDuration) {
    // A null pointer adds nothing, so entries added here are never null.
    if (value == nullptr) return;
    const size_t n = entryCount();
    // An owner may have filled the lists unevenly: cut them to the entries that are whole first.
    drivenValues.resize(n);
    hiddenValues.resize(n);
    shownValues.resize(n);
    showDurations.resize(n);
    hideDurations.resize(n);
    drivenValues.push_back(value);
    hiddenValues.push_back(hiddenValue);
    shownValues.push_back(shownValue);
    showDurations.push_back(showDuration);
    hideDurations.push_back(hideDuration);
}

void AnimationContainer::removeValue(const float* value) {
    // Walks backwards, so erasing entry i never shifts an entry not yet checked. Every entry
    // holding the pointer goes, not only the first.
    for (size_t i = entryCount(); i-- > 0;) {
        if (drivenValues[i] != value) continue;
        drivenValues.erase(drivenValues.begin() + static_cast<std::ptrdiff_t>(i));
        hiddenValues.erase(hiddenValues.begin() + static_cast<std::ptrdiff_t>(i));
        shownValues.erase(shownValues.begin() + static_cast<std::ptrdiff_t>(i));
        showDurations.erase(showDurations.begin() + static_cast<std::ptrdiff_t>(i));
        hideDurations.erase(hideDurations.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

size_t AnimationContainer::entryCount() const {
    return std::min({drivenValues.size(), hiddenValues.size(), shownValues.size(), showDurations.size(),
                     hideDurations.size()});
}

void AnimationContainer::update(int32_t framesPerSecond, uint64_t now) {
    // Unsigned millisecond difference. lastUpdateTime starts at 0, so the first update treats the
    // whole clock value as elapsed and every float reaches its target.
    const uint64_t dt = now - lastUpdateTime;
    const float s = static_cast<float>(dt) * 0.001f;
    lastUpdateTime = now;
    // Two updates with the same now move nothing, but the base update still runs.
    if (s > 0.0f) {
        for (size_t i = 0; i < entryCount(); ++i) {
            float* value = drivenValues[i];
            if (value == nullptr) continue;
            const float target = shown ? shownValues[i] : hiddenValues[i];
            const float other = shown ? hiddenValues[i] : shownValues[i];
            if (*value == target) continue;
            const float duration = shown ? showDurations[i] : hideDurations[i];
            // A NaN duration also jumps.
            if (!(duration > 0.0f)) {
                *value = target;
                continue;
            }
            // Speed is the full distance over the duration. Hidden 0, shown 1, duration 0.5 s and
            // 100 ms elapsed give a step of 0.2, so 0.3 moves to 0.5. The min or max stops the
            // float at the target.
            const float step = (s / duration) * (target - other);
            *value = step > 0.0f ? std::min(target, *value + step) : std::max(target, *value + step);
        }
    }
    Widget::update(framesPerSecond, now);
}

bool AnimationContainer::isVisible() {
    return shown;
}

void AnimationContainer::hide(bool) {
    shown = false;
}

void AnimationContainer::show(bool) {
    shown = true;
}

void AnimationContainer::snapHidden() {
    shown = false;
    for (size_t i = 0; i < entryCount(); ++i)
        if (drivenValues[i] != nullptr) *drivenValues[i] = hiddenValues[i];
}

void AnimationContainer::snapShown() {
    shown = true;
    for (size_t i = 0; i < entryCount(); ++i)
        if (drivenValues[i] != nullptr) *drivenValues[i] = shownValues[i];
}

} // namespace TESK
