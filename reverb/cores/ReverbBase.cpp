/*
 * Empty default setters and clear for the core base, so each core overrides only the settings it
 * uses.
 */
#include "reverb/cores/ReverbBase.h"

namespace TESK {

void ReverbBase::setDecayTime(bool, float) {}

void ReverbBase::clear() {}

void ReverbBase::setDelaySpread(bool, float) {}

void ReverbBase::setSampleRate(bool, float) {}

void ReverbBase::setDamping(bool, float) {}

void ReverbBase::setToneDamping(bool, float) {}

ReverbBase::~ReverbBase() = default;

} // namespace TESK
