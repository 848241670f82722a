#pragma once

namespace TESK {

// The reverb core below the effect level: delay lines and their coefficients, owned as a plain member by a
// reverb effect, which drives the setters from its bound fields and runs the signal through the core's lines
// inside its own per-sample routine. A core has no name, no script parameters and no per-sample entry point.
//
// Setter convention of every core: (recalculate flag, value). The value is always stored, and a changed
// line length is written into the line's settings at once. With the flag false nothing else happens (no
// buffer is re-sized, no coefficient recomputed, nothing allocated), so an owner changing several values
// passes false to all but the last. With the flag true the affected lines are re-sized and the core's gains
// and filter coefficients recomputed. clear silences the core (lines and filter memories zeroed) and keeps
// every setting.
//
// The defaults below do nothing; each core overrides what it uses. Virtual calls from a core's own
// constructor reach that core's implementations, never a derived one's.
//
// Threads: only through the owning effect (its constructor on the GUI thread, its processing, reset and
// rate changes on the audio thread); never concurrently with itself. No lock.
class ReverbBase {
public:
    ReverbBase() = default;
    ReverbBase(const ReverbBase&) = delete;
    ReverbBase& operator=(const ReverbBase&) = delete;

    // Seconds for the network to fall by 60 dB.
    virtual void setDecayTime(bool recalculate, float seconds);
    virtual void clear();
    // Seconds added to the line lengths with alternating sign.
    virtual void setDelaySpread(bool recalculate, float seconds);
    // Samples per second.
    virtual void setSampleRate(bool recalculate, float rate);
    virtual void setDamping(bool recalculate, float amount);
    virtual void setToneDamping(bool recalculate, float amount);
    virtual ~ReverbBase();

    // Depth of line modulation for the cores that modulate their lines (only when above 0); nothing sets it.
    float modulationAmount = 0.0f;
};

} // namespace TESK
