/*
 * Checks, for each reverb core used through ReverbBase, which of the five common setters change
 * what the core keeps. Each case builds a fresh core and reads a Kept snapshot with a reader that
 * casts to the concrete type. It then calls all five setters, reads again, and compares which
 * fields moved against the case's flags. It also expects modulationAmount to stay 0 after all the
 * setters.
 */
#include "reverb/cores/ClassicFDNCores.h"
#include "reverb/cores/CombReverb4.h"
#include "reverb/cores/CombReverb8.h"
#include "reverb/cores/EfficientFDN4.h"
#include "reverb/cores/EfficientFDNBase.h"
#include "reverb/cores/LexiconReverb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace TESK::test {
namespace {

// What a core keeps of each common setting, read back after the setters ran through the ReverbBase
// interface.
struct Kept {
    float decay, spread, rate, damping, tone;
};

struct CoreCase {
    std::string name;
    std::function<std::unique_ptr<ReverbBase>()> make;
    std::function<Kept(const ReverbBase&)> read;
    // Which of the common setters the core acts on, in the order of Kept.
    bool decay, spread, rate, damping, tone;
};

template <class Core> std::function<std::unique_ptr<ReverbBase>()> maker() {
    return [] { return std::make_unique<Core>(); };
}

TEST(ReverbBaseTest, EachCoreActsOnTheCommonSettersItOverridesAndIgnoresTheRest) {
    auto efficient = [](const ReverbBase& b) {
        // The cast is unchecked, so this reader must be paired with a make that builds an
        // EfficientFDNBase or a type derived from it.
        const auto& c = static_cast<const EfficientFDNBase&>(b);
        // Spread is read as the last line's offset, so a setter that moved only earlier lines
        // would count as ignored.
        return Kept{c.decayTime, c.lineOffset.back(), c.sampleRate, c.damping, c.toneDamping};
    };
    auto simple = [](const ReverbBase& b) {
        const auto& c = static_cast<const SimpleLineCore&>(b);
        return Kept{c.decayTime, c.bank.lines.back().offsetSeconds, c.sampleRate, c.damping, c.toneDamping};
    };
    // The flags follow Kept's order: decay, spread, rate, damping, tone.
    const CoreCase cases[] = {
        {"EfficientFDNBase", [] { return std::make_unique<EfficientFDNBase>(4); }, efficient, true, true,
         true, false, false},
        {"EfficientFDN4", maker<EfficientFDN4>(), efficient, true, true, true, false, false},
        {"FDN8", maker<FDN8>(), simple, true, true, true, true, true},
        {"CombReverb4", maker<CombReverb4>(), simple, true, true, true, true, true},
        {"CombReverb8", maker<CombReverb8>(), simple, true, true, true, true, true},
        {"LexiconReverb", maker<LexiconReverb>(),
         [](const ReverbBase& b) {
             const auto& c = static_cast<const LexiconReverb&>(b);
             // Spread, damping and tone are constant 0 here, so their flags must be false.
             return Kept{c.decayTime, 0.0f, c.sampleRate, 0.0f, 0.0f};
         },
         true, false, true, false, false},
    };
    for (const CoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ReverbBase> core = c.make();
        // A change is found by inequality, so if a core already held a 2.5 s decay, its decay
        // would read as untouched.
        const Kept before = c.read(*core);
        core->setDecayTime(true, 2.5f);
        core->setDelaySpread(true, 0.0125f);
        core->setSampleRate(true, 32000.0f);
        core->setDamping(true, 0.25f);
        core->setToneDamping(true, 0.75f);
        const Kept after = c.read(*core);
        EXPECT_EQ(after.decay != before.decay, c.decay);
        EXPECT_EQ(after.spread != before.spread, c.spread);
        EXPECT_EQ(after.rate != before.rate, c.rate);
        EXPECT_EQ(after.damping != before.damping, c.damping);
        EXPECT_EQ(after.tone != before.tone, c.tone);
        EXPECT_EQ(core->modulationAmount, 0.0f);
    }
}

} // namespace
} // namespace TESK::test
