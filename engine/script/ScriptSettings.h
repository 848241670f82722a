#pragma once

#include "core/text/TextHolder.h"

#include <array>
#include <cstdint>

namespace TESK {

// The settings a script gives the engine that outlive the run that set them: a later run that no longer
// sets one keeps the last value. Starts with the engine's construction defaults.
//
// The identity is read once, when the host-facing plug-in object is built from the first run; later runs
// change only these stored values. GUI thread, under the script lock.
struct ScriptSettings {
    // Identity ("SetVSTSettings").
    TextHolder pluginName{"VST Plugin Name"};
    TextHolder shortName{"ShortName"}; // also the label of the input and output pins
    TextHolder vendor{"VST Vendor Name"};
    int32_t vendorVersion = 1;
    int32_t uniqueId = 0x4D594944; // "MYID"
    bool isSynth = false;          // category "synth" instead of "effect"

    // "SetAUSettings" and "SetRemoveOldAU": kept, read by nothing.
    std::array<TextHolder, 5> auSettings{TextHolder("My Company: AU Plugin Name"),
                                         TextHolder("AU version of my plugin"), TextHolder("0x010000"),
                                         TextHolder("aCME"), TextHolder("MYID")};
    bool auFlag = false;
    bool removeOldAU = false;

    // Audio frames per processing block: a power of two from 1 to 512.
    int32_t framesPerUpdate = 64;

    // Copied into the parameter editors and value widgets that later lines create.
    bool resetOnDoubleClick = false;
    bool stepOnClick = true;
    bool tooltipOnMouseover = false;
    bool tooltipOnValueChanged = false;
};

} // namespace TESK
