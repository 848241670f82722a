/*
 * Appends to and empties the six parallel lists together, so a position names the same binding in
 * each; a refused append changes none of them.
 */
#include "engine/script/ExpressionBindingList.h"

namespace TESK {

bool ExpressionBindingList::append(const TextHolder& text, float* target, float smoothingCoefficient,
                                   float rate, int32_t owningEffect) {
    if (isFull()) return false;
    texts.push_back(text);
    lastValues.push_back(0.0f);
    targets.push_back(target);
    smoothing.push_back(smoothingCoefficient);
    rates.push_back(rate);
    owningEffects.push_back(owningEffect);
    return true;
}

void ExpressionBindingList::clear() {
    texts.clear();
    lastValues.clear();
    targets.clear();
    smoothing.clear();
    rates.clear();
    owningEffects.clear();
}

} // namespace TESK
