#pragma once

#include "widgets/controls/OscilloscopeView.h"

#include <atomic>

namespace TESK {

class ScriptCommandTable;
class VirtualMachineGUI;

// Where the oscilloscope views of a script read their trace: the instance's four published channels, and
// the flag that makes its audio side capture them. Both belong to the instance and outlive its widgets.
struct OscilloscopeHookup {
    OscilloscopeView::Channels display = nullptr;
    std::atomic<bool>* captureFlag = nullptr;
};

// The script commands that attach controls to the last parameter editor of the run, and the oscilloscope:
//
//   "AddTooltip"(x, y, width, height): the editor's value bubble, placed relative to the editor; only for an
//       editor with an X value editor and no tooltip yet (a knob brings its own). It shows the value at
//       once, fades in 0.15 s after an edit and is shown while the pointer is over the editor.
//   "AddStepUpButton" / "AddStepDownButton"(x, y, width, height, normal, hover, pressed): a bitmap button
//       relative to the editor whose primary click steps the editor's X value up or down by one step.
//   "OscilloscopeView"(pair, channel, left, top, right, bottom, r, g, b, a, lineWidth, gain): a trace of
//       one captured channel, redrawn at every GUI tick; it switches the instance's capture on for good.
//
// The editor keeps a reference to the tooltip, button and step action it receives, so they live as long as
// it does; tooltips and buttons also join the run's widgets (children of the instance root). A wrong
// argument count, or a line that needs a last editor when there is none, does nothing.
//
// Registering also makes the editors build their own tooltips (a knob's) as TooltipWidgets. GUI thread,
// before the script runs.
void registerControlCommands(ScriptCommandTable& table, const OscilloscopeHookup& oscilloscope);
// The same with the instance's oscilloscope capture.
void registerControlCommands(VirtualMachineGUI& instance);

} // namespace TESK
