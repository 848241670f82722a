/*
 * Implements instances on top of ClassRegistry: every message is resolved again through the class
 * chain at call time, instance variables are reached through offsets the registry recorded, and
 * the last release ends the object with a dealloc message.
 */
#include "platform/runtime/RuntimeObject.h"

#include "platform/runtime/ClassRegistry.h"

namespace TESK {

RuntimeObject::RuntimeObject(RuntimeClass* cls)
    : isa(cls), storage(cls != nullptr ? cls->instanceSize : 0, 0) {}

void RuntimeObject::release() {
    // Counts start at 1, so an object that was never retained is deallocated by its first release.
    if (--references > 0) return;
    send("dealloc");
    delete this;
}

intptr_t RuntimeObject::send(const char* selector, void* argument) {
    const RuntimeMethod* method = ClassRegistry::findMethod(isa, selector);
    return method != nullptr ? method->implementation(this, argument) : 0;
}

intptr_t RuntimeObject::sendSuper(const RuntimeClass* cls, const char* selector, void* argument) {
    if (cls == nullptr) return 0;
    // Lookup starts above cls rather than at isa, so a method reaches its parent's body even when
    // the receiver belongs to a further subclass.
    const RuntimeMethod* method = ClassRegistry::findMethod(cls->superclass, selector);
    return method != nullptr ? method->implementation(this, argument) : 0;
}

bool RuntimeObject::respondsTo(const char* selector) const {
    return ClassRegistry::respondsTo(isa, selector);
}

const RuntimeIvar* RuntimeObject::find(const char* name, size_t size) const {
    const RuntimeIvar* ivar = ClassRegistry::findIvar(isa, name);
    // Refuses variables smaller than T and reads that would run past the storage.
    if (ivar == nullptr || ivar->size < size || ivar->offset + size > storage.size()) return nullptr;
    return ivar;
}

} // namespace TESK
