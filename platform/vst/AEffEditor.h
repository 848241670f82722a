#pragma once

#include "platform/vst/VstAbi.h"

namespace TESK {

class AudioEffect;

// Base of a plug-in's editor as the host sees it: the host asks for its size, opens it inside a window of
// its own (on Linux an X11 window id passed as a pointer), lets it idle and closes it. A subclass overrides
// the four operations; the defaults describe an editor that shows nothing. The effect that owns the editor
// (AudioEffect::setEditor) deletes it; the editor only points back at the effect. Called on the host's
// GUI/dispatcher thread only.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Stores the address of the editor's size record in *rect; the record must stay valid while the editor
    // lives. Returns false when there is no size to give.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // Opens the editor inside the host's window; true when it opened.
    virtual bool open(void* parentWindow) {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    // Called by the host from its GUI loop while the editor is open.
    virtual void idle() {}

    AudioEffect* getEffect() const { return effect; }
    void* getSystemWindow() const { return systemWindow; }

protected:
    AudioEffect* effect = nullptr; // the owning effect; not owned
    void* systemWindow = nullptr;  // the host's parent window while open, else null
};

} // namespace TESK
