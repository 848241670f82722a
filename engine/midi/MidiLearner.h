#pragma once

namespace TESK {

// The interface of an object that learns controller assignments from incoming MIDI. Nothing derives from
// it yet; the base answers that it is active.
class MidiLearner {
public:
    virtual bool isActive() { return true; }
    virtual ~MidiLearner() = default;
};

} // namespace TESK
