#pragma once

#include <cstdint>

namespace TESK {

// The interface of everything that holds values or data blocks at parameter addresses (kind, index): editors,
// effects, sample zones, collectors and the plug-in instance. Called on the root of a tree, the
// ParameterDistributorContainer nodes pass a call down to every object that may know the address.
//
// An object that does not hold an address ignores setters and leaves getters' outputs untouched, so a caller
// clears `valid` before asking. Every operation here does nothing. No lock: GUI thread and the host's
// dispatcher thread (state chunks), never the audio thread.
class ParameterDistributor {
public:
    virtual ~ParameterDistributor();

    // notify: whether the holder reports the change to its listeners (an editor passes it to its value
    // widget).
    virtual void setParameter(uint32_t kind, uint32_t index, bool notify, float value);
    // A holder writes value and sets valid; anyone else leaves both as they are.
    virtual void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid);
    // The holder copies what it keeps; bytes may be null when length is 0.
    virtual void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                                  bool notify);
    // The holder answers a pointer to its own bytes (not a copy: valid until it changes them), their count,
    // and sets valid; anyone else leaves all three untouched.
    virtual void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                                  bool& valid);
};

} // namespace TESK
