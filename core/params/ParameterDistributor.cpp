/*
 * Default bodies of the four operations do nothing, so an object that overrides none of them holds
 * no address and leaves getters' outputs untouched.
 */
#include "core/params/ParameterDistributor.h"

namespace TESK {

ParameterDistributor::~ParameterDistributor() = default;

void ParameterDistributor::setParameter(uint32_t, uint32_t, bool, float) {}

void ParameterDistributor::getParameter(uint32_t, uint32_t, float&, bool&) {}

void ParameterDistributor::setParameterData(uint32_t, uint32_t, const void*, int32_t, bool) {}

void ParameterDistributor::getParameterData(uint32_t, uint32_t, const void*&, int32_t&, bool&) {}

} // namespace TESK
