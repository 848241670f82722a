#pragma once

namespace TESK {

class ScriptInterpreter;

// The script commands that create parameter editors and make their parameters saved state and host
// parameters:
//
//   "ParameterEditorInterface"(name, left, top, right, bottom, min, max, step, default, pixelsPerStep,
//                              fineStep, positiveFormat, zeroText, negativeFormat)
//   "KnobEditor"(bitmap, x, y, name, min, max, step, fineStep, default, tooltipOffset, tooltipContent,
//                knobOffsetExpression, smoothing, endless, scale, pixelsPerStep)
//   "SetKnobEditorMinMaxAngle"(min, max), "RestoreKnobEditorMinMaxAngle"(anything)
//   "AddSliderDisplay"(x, y, width, height, thumbBitmap, horizontal, curve [, reversed])
//   "SaveParameter"(name)
//   "AutomateParameter"(name, hostName, label, displayFormat)
//
// A default of "?" draws one value in [min, max) from the C library's rand(). Editors join the run's
// pending widgets and editors (with their parameter names: expressions, "SaveParameter" and
// "AutomateParameter" find them by it, the first of a name winning); they take the value-widget settings
// in force ("SetValueWidgetStepOnClick", "SetResetOnDoubleClick", the tooltip flags), the run's dirty index
// and, for knobs, the run's letter spacing and knob angles. "AddSliderDisplay" attaches to the last editor.
// "SaveParameter" and "AutomateParameter" reach the plug-in instance that runs the script and do nothing
// without one. A wrong argument count, or a name no editor has, leaves the line without effect. At the end
// of a run with "SetNormalizeOnSave" on, every editor of the run takes normalised parameter values.
//
// GUI thread, during a run; the widgets are the pending build's until it is installed (the build holds the
// references).
void registerEditorCommands(ScriptInterpreter& script);

} // namespace TESK
