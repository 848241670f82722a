#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

class RuntimeObject;

// A method body: the receiver and one argument (a pointer to the message's record, or null); the answer is
// a plain integer (0 for methods that return nothing, 1 for YES).
using MethodImp = intptr_t (*)(RuntimeObject* self, void* argument);

struct RuntimeMethod {
    std::string selector;
    MethodImp implementation = nullptr;
    std::string types; // type encoding as registered; empty when none was given
};

struct RuntimeIvar {
    std::string name;
    size_t size = 0;
    size_t alignment = 1;
    size_t offset = 0; // bytes into the object's instance-variable storage
};

// One class of the runtime: its name, superclass (null for a root class), methods and instance variables
// in the order they were added. Methods and variables are added only before registration.
struct RuntimeClass {
    std::string name;
    RuntimeClass* superclass = nullptr;
    std::vector<RuntimeMethod> methods;
    std::vector<RuntimeIvar> ivars;
    size_t instanceSize = 0; // bytes of instance variables, the superclass's included
    bool registered = false;
};

} // namespace TESK
