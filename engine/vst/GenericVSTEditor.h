#pragma once

#include "platform/vst/AEffEditor.h"

namespace TESK {

class AudioEffect;
class PluginInterface;

// The editor of one plug-in instance as the host sees it: it reports the editor's size and opens and closes
// the instance's window inside the window the host gives it. Created by the host adapter, which owns and
// deletes it (through the AudioEffect base); it only points at the instance, which outlives it.
//
// The size is fixed when the editor is made: the interface rectangle times the widget scale, as the script
// left them. A rebuilt script that changes either does not resize the host's window.
//
// Threads: the host's GUI thread (getRect, open, close, idle). Allocates nothing after construction.
class GenericVSTEditor : public AEffEditor {
public:
    // Registers itself with the effect (setEditor), which then owns it.
    GenericVSTEditor(AudioEffect* effect, PluginInterface* plugin);
    ~GenericVSTEditor() override;

    // Stores the address of `rect` in *out; true. Only the first call logs.
    bool getRect(ERect** out) override;
    // Opens the instance's window in the host's parent window at (rect.left, rect.top). False, with the
    // window left closed, when the graphics layer could not make it (the alert was shown by the instance).
    bool open(void* parentView) override;
    void close() override;
    // Runs the editors' run loop once: the views' window events, their timers (the instance's GUI tick at
    // the frame rate) and their redraws. Linux hosts call it from their GUI loop while the editor is open;
    // nothing of the editor moves between calls.
    void idle() override;
    // Passes the argument to the graphics layer through the instance; nothing in the engine calls it.
    virtual void forwardToPlugin(void* argument);

    PluginInterface* plugin; // not owned
    ERect rect{};            // top 0, left 0, bottom and right in pixels, within 0..32767
    bool rectLogged = false;
};

} // namespace TESK
