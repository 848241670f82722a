/*
 * Keeps a process-wide table of runtime classes by name. allocateClassPair creates a class,
 * addMethod and addIvar fill it until registerClassPair freezes it, and lookups walk up the
 * superclass chain. The table owns every class and never removes one, so returned pointers stay
 * valid.
 */
#include "platform/runtime/ClassRegistry.h"

#include <map>
#include <memory>

namespace TESK {

namespace {

std::map<std::string, std::unique_ptr<RuntimeClass>>& classes() {
    // A function-local static is built on first use, so it is ready even when classes are made
    // during other static initialisation.
    static std::map<std::string, std::unique_ptr<RuntimeClass>> table;
    return table;
}

} // namespace

RuntimeClass* ClassRegistry::allocateClassPair(RuntimeClass* superclass, const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    auto& table = classes();
    // A name already in use is refused with null.
    if (table.find(name) != table.end()) return nullptr;
    auto cls = std::make_unique<RuntimeClass>();
    cls->name = name;
    cls->superclass = superclass;
    // A subclass's own ivars are laid out after its superclass's.
    cls->instanceSize = superclass != nullptr ? superclass->instanceSize : 0;
    RuntimeClass* made = cls.get();
    table.emplace(name, std::move(cls));
    return made;
}

bool ClassRegistry::addMethod(RuntimeClass* cls, const char* selector, MethodImp implementation,
                              const char* types) {
    if (cls == nullptr || cls->registered || selector == nullptr || implementation == nullptr) return false;
    // A selector already on this class is refused. One inherited from a superclass may still be
    // added, and findMethod then finds this class's version first.
    for (const RuntimeMethod& method : cls->methods)
        if (method.selector == selector) return false;
    cls->methods.push_back(RuntimeMethod{selector, implementation, types != nullptr ? types : ""});
    return true;
}

bool ClassRegistry::addIvar(RuntimeClass* cls, const char* name, size_t size, size_t alignment) {
    if (cls == nullptr || cls->registered || name == nullptr || alignment == 0 ||
        (alignment & (alignment - 1)) != 0 || findIvar(cls, name) != nullptr)
        return false;
    // Rounds the current size up to the alignment, which the check above holds to a power of two.
    // Size 5 with alignment 8 gives offset 8, and a 4-byte ivar then brings the size to 12.
    const size_t offset = (cls->instanceSize + alignment - 1) & ~(alignment - 1);
    cls->ivars.push_back(RuntimeIvar{name, size, alignment, offset});
    cls->instanceSize = offset + size;
    return true;
}

void ClassRegistry::registerClassPair(RuntimeClass* cls) {
    if (cls != nullptr) cls->registered = true;
}

RuntimeClass* ClassRegistry::lookUpClass(const char* name) {
    if (name == nullptr) return nullptr;
    auto& table = classes();
    const auto found = table.find(name);
    return found != table.end() ? found->second.get() : nullptr;
}

const RuntimeMethod* ClassRegistry::findMethod(const RuntimeClass* cls, const char* selector) {
    for (; cls != nullptr; cls = cls->superclass)
        for (const RuntimeMethod& method : cls->methods)
            if (method.selector == selector) return &method;
    return nullptr;
}

bool ClassRegistry::respondsTo(const RuntimeClass* cls, const char* selector) {
    return findMethod(cls, selector) != nullptr;
}

const RuntimeIvar* ClassRegistry::findIvar(const RuntimeClass* cls, const char* name) {
    for (; cls != nullptr; cls = cls->superclass)
        for (const RuntimeIvar& ivar : cls->ivars)
            if (ivar.name == name) return &ivar;
    return nullptr;
}

} // namespace TESK
