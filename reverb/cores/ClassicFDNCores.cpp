/*
 * Constructors of the fixed-count network cores. Each builds FDNBase with its line count, writes
 * its own default lengths, then recomputes the gains for them. FDN16 also sets the lengths of its
 * two extra lines and resets its counter when cleared.
 */
#include "reverb/cores/ClassicFDNCores.h"

namespace TESK {

namespace {

template <int32_t N> void setDefaultLengths(FDNBase& core, const float (&lengths)[N]) {
    // Each length is set with true, so the gains may be recomputed per line, and the single
    // recalculate after the loop covers the final set.
    for (int32_t i = 0; i < N; ++i) core.setDelayLength(i, true, lengths[i]);
    // The base computed its gains for its own starting lengths; these are the ones the core keeps.
    core.recalculate();
}

} // namespace

FDN4::FDN4() : FDNBase(4) {
    setDefaultLengths<4>(*this, {700, 1748, 970, 897});
}

FDN8::FDN8() : FDNBase(8) {
    setDefaultLengths<8>(*this, {1499, 1542, 2141, 2441, 2998, 3759, 3775, 4391});
}

FDN12::FDN12() : FDNBase(12) {
    setDefaultLengths<12>(*this, {1009, 1964, 1277, 1250, 1026, 1902, 1211, 1150, 1176, 1494, 1538, 1819});
}

FDN16::FDN16() : FDNBase(16) {
    setDefaultLengths<16>(*this, {1447, 1498, 1537, 1570, 1654, 1688, 1921, 1969, 2028, 2175, 2279, 2344,
                                  2549, 2633, 2787, 2886});
    const int32_t extraLengths[2] = {556, 441};
    for (int32_t k = 0; k < 2; ++k) {
        // The extra lines take their lengths through samples44k followed by setLength, not through
        // setDelayLength, so the base's recalculate does not see them.
        extraLines[k].samples44k = extraLengths[k];
        extraLines[k].setLength();
    }
}

void FDN16::clear() {
    // Only the counter is reset here; the extra lines and state are left to whatever the base
    // clear does.
    counter = 0;
    FDNBase::clear();
}

} // namespace TESK
