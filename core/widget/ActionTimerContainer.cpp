#include "core/widget/ActionTimerContainer.h"

#include <cmath>

namespace TESK {

namespace {
// About 31700 years: keeps the conversion defined and the due time far from wrapping.
constexpr double kLongestIntervalMs = 1e15;
} // namespace

ActionTimerContainer::ActionTimerContainer() : Widget(Rect(0.0f, 0.0f, 0.0f, 0.0f), nullptr) {}

uint64_t ActionTimerContainer::intervalMs() const {
    // The product is formed in single precision, as the interval is stored, and cut: 0.7 s is 700 ms.
    const float ms = interval * 1000.0f;
    if (!(ms > 0.0f)) return 0;
    return static_cast<uint64_t>(std::fmin(static_cast<double>(ms), kLongestIntervalMs));
}

} // namespace TESK
