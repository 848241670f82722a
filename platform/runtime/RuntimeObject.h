#pragma once

#include "platform/runtime/RuntimeClass.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace TESK {

// An instance of a run-time class: its class, the storage of its instance variables, and a reference
// count. Messages go through send (looked up from the object's class) and sendSuper (from the superclass
// of the class whose method is running). release sends "dealloc" when the count reaches 0 and then deletes
// the object; a class's dealloc must end with the superclass's.
//
// GUI thread only. The storage is allocated once, with the object.
class RuntimeObject {
public:
    explicit RuntimeObject(RuntimeClass* cls);
    virtual ~RuntimeObject() = default;
    RuntimeObject(const RuntimeObject&) = delete;
    RuntimeObject& operator=(const RuntimeObject&) = delete;

    RuntimeClass* getClass() const { return isa; }
    void retain() { ++references; }
    // Deletes the object (after "dealloc") when this was the last reference.
    void release();
    int32_t retainCount() const { return references; }

    // The answer of the method for selector; 0 when the class has none.
    intptr_t send(const char* selector, void* argument = nullptr);
    // The method of cls's superclass chain for selector (cls: the class whose method calls it).
    intptr_t sendSuper(const RuntimeClass* cls, const char* selector, void* argument = nullptr);
    bool respondsTo(const char* selector) const;

    // Instance variables by name; reading an unknown name gives a zero value, writing it does nothing.
    template <class T> T getIvar(const char* name) const {
        T value{};
        if (const RuntimeIvar* ivar = find(name, sizeof(T)))
            std::memcpy(&value, &storage[ivar->offset], sizeof(T));
        return value;
    }
    template <class T> void setIvar(const char* name, T value) {
        if (const RuntimeIvar* ivar = find(name, sizeof(T)))
            std::memcpy(&storage[ivar->offset], &value, sizeof(T));
    }

private:
    const RuntimeIvar* find(const char* name, size_t size) const;

    RuntimeClass* isa;
    std::vector<unsigned char> storage;
    int32_t references = 1;
};

} // namespace TESK
