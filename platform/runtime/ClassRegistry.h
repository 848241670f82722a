#pragma once

#include "platform/runtime/RuntimeClass.h"

namespace TESK {

// The process-wide table of run-time classes, by unique name. A class is allocated from a superclass and a
// name nobody has taken, given methods and instance variables, then registered; from then on it is found
// by name and never removed (classes live until the process ends).
//
// GUI thread only (the host's thread that opens editors); no lock. Each class is one allocation.
class ClassRegistry {
public:
    // A new class under `name` deriving from superclass (may be null), or null when the name is taken.
    static RuntimeClass* allocateClassPair(RuntimeClass* superclass, const char* name);
    // False after registration or when the class already has the selector itself.
    static bool addMethod(RuntimeClass* cls, const char* selector, MethodImp implementation,
                          const char* types);
    // size bytes at the next multiple of alignment (a power of two); false after registration or for a taken
    // name.
    static bool addIvar(RuntimeClass* cls, const char* name, size_t size, size_t alignment);
    static void registerClassPair(RuntimeClass* cls);
    // A registered or allocated class by name; null when there is none.
    static RuntimeClass* lookUpClass(const char* name);
    // The method for selector in cls or its superclasses; null when none answers it.
    static const RuntimeMethod* findMethod(const RuntimeClass* cls, const char* selector);
    // Whether instances of cls answer selector.
    static bool respondsTo(const RuntimeClass* cls, const char* selector);
    // The variable of that name in cls or its superclasses; null when none.
    static const RuntimeIvar* findIvar(const RuntimeClass* cls, const char* name);
};

} // namespace TESK
