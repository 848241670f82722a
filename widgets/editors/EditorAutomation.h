#pragma once

namespace TESK {

// The host automation of a parameter editor's X parameter, as the editor and the engine see it: the
// plug-in instance's host parameter implements it and sets the editor's pointer to it. A host value
// reaches the editor only on the next GUI tick, and there are none while the editor window is closed, so
// whoever needs the parameter's current value (the audio side, a saved state) asks here.
//
// Any thread: both answers read atomic values only.
class EditorAutomation {
public:
    virtual ~EditorAutomation() = default;

    // The parameter's normalised value (0..1) for the host and the audio side: the host's value while the
    // editor has not taken it yet, else the editor's own as last seen.
    virtual float getAutomatedValue() const = 0;
    // Whether a host value waits for the editor.
    virtual bool hasPendingHostValue() const = 0;
};

} // namespace TESK
