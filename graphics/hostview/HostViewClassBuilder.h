#pragma once

#include "platform/runtime/RuntimeClass.h"

#include <cstdint>
#include <string>

namespace TESK {

// What makes one host-view variant: its superclass and the methods it does not share with the others.
struct HostViewVariant {
    RuntimeClass* superclass = nullptr;
    MethodImp viewDidMoveToWindow = nullptr;
    MethodImp drawRect = nullptr;
    MethodImp reshape = nullptr;
    const char* initialiser = nullptr; // selector
    MethodImp initialise = nullptr;
    const char* initialiserTypes = nullptr;
};

// Builds a host-view class at run time: under the first name "uniqueClass%llx" from the millisecond clock
// upwards that no class has, with the methods in their fixed order (the shared ones of HostViewMethods and
// the variant's own), each overriding one registered with the superclass's type encoding, then the two
// instance variables animationTimer and pPluginInterface (8 bytes, 8-byte aligned), then registered.
//
// GUI thread only; the class lives until the process ends.
class HostViewClassBuilder {
public:
    static RuntimeClass* build(const HostViewVariant& variant, uint64_t clockMs);
    // The class name for clock value n.
    static std::string uniqueName(uint64_t n);
};

} // namespace TESK
