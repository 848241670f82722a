#pragma once

namespace TESK {

class ParameterEditorInterface;

// What the script engine needs of a parameter editor, in one place: the engine keeps editors in its builds
// and reads their values on both threads.

// The value expressions read for the editor's parameter: the denormalised value of its host automation
// parameter when it has one, else the editor's own X value. Any thread; allocates and locks nothing.
float parameterEditorValue(ParameterEditorInterface* editor);
// Reference counting of an editor kept by a build (lock true, as everywhere in the engine). GUI thread.
void retainParameterEditor(ParameterEditorInterface* editor);
void releaseParameterEditor(ParameterEditorInterface* editor);

} // namespace TESK
