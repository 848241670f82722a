#pragma once

namespace TESK {

class ScriptCommandTable;

// The script commands that place the passive widgets of an editor, each appended to the run's pending
// widget list and shown when the rebuilt script is installed (positions are the instance root's):
//
//   "BitmapWidget"(name, x, y, opacity, scale, rotation)
//   "MultiBitmapWidget"(name, x, y, opacity, scale, rotation, frame, frameBaseName, frameCount)
//   "RectangleWidget"(left, top, right, bottom, red, green, blue, alpha)
//   "TextBox"(left, top, right, bottom, red, green, blue, alpha, text, font, scale, rotation, letterSpacing)
//   "DebugRectangle"(anything): a red outline over the widget the run created last
//
// Opacity, scale, rotation, frame, the colour components and the text scale are expressions, bound at
// graphics rate to the widget's fields (in argument order) and watched, so the widget redraws when one of
// them changes. The widgets take the run's dirty index as their redraw index ("DebugRectangle" keeps 0).
// "MultiBitmapWidget" names its frames frameBaseName + "1" ... frameBaseName + frameCount and needs a count
// of 1 to 999; the first name sets the widget's size. A wrong argument count or frame count ignores the
// line. GUI thread, during a run; the widgets are the pending build's until it is installed.
void registerShapeWidgetCommands(ScriptCommandTable& table);

} // namespace TESK
