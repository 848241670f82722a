#pragma once

#include <cstdint>

namespace TESK {

// Action ids of the value editors, their displays and the parameter editor panels, and the ids of the
// buttons and pointer widgets that panels react to. Fixed 32-bit patterns shared by throwers and
// listeners: the host automation, the script engine and the buttons test them, so a changed value breaks
// every one of those. Widgets that throw these include this file instead of defining their own copies.

// --- Value editor (ValueWidget) ---
// Every one carries an empty text and no data; a, b, x, y as noted (-1, -1: "no position").
inline constexpr uint32_t actionValueDragBegin = 0xDAF3D06F;    // 0, 0
inline constexpr uint32_t actionValueDragEnd = 0xEEC161E2;      // -1, -1, x = value (wheel: y = before)
inline constexpr uint32_t actionValueChanged = 0xCC1CBDE7;      // -1, -1, x = value (wheel: y = before)
inline constexpr uint32_t actionValueSet = 0xC38072E7;          // -1, -1, x = new value, y = old value or 0
inline constexpr uint32_t actionValueAtMaximum = 0x26203073;    // right after actionValueSet
inline constexpr uint32_t actionValueAtMinimum = 0x8B21FE63;    // right after actionValueSet
inline constexpr uint32_t actionValueStepUp = 0x29AE3747;       // after the step changed the value
inline constexpr uint32_t actionValueStepDown = 0x8E725307;     //
inline constexpr uint32_t actionValueFineStepUp = 0x9739BE72;   //
inline constexpr uint32_t actionValueFineStepDown = 0x3CBFD0EB; //
inline constexpr uint32_t actionValueReset = 0xEE0FE8AF;        // set to the default by the user
inline constexpr uint32_t actionValueClicked = 0x26F2DAC7;      // a, b = pointer position (truncated)
inline constexpr uint32_t actionValueSecondaryClicked = 0xE6883FE4;
// Thrown by value editors and buttons when the pointer comes over them and when it leaves.
inline constexpr uint32_t actionPointerEntered = 0x13C22983;
inline constexpr uint32_t actionPointerLeft = 0x9B66E4FA;

// --- Displays (DisplayInterface) ---
inline constexpr uint32_t actionTextEntryBegan = 0xABD632D7;
inline constexpr uint32_t actionTextEntryEnded = 0x8E6CB4D3;

// --- Parameter editor panels (ParameterEditorInterface) ---
// a = parameter index, b = parameter kind, x = the mapped value, y = 0.
inline constexpr uint32_t actionParameterEditBegin = 0xC93B3B63;
inline constexpr uint32_t actionParameterChanged = 0x6CEA1661;
inline constexpr uint32_t actionParameterEditEnd = 0x9D1D8EE8;
// Note the order: a = parameter kind, b = parameter index.
inline constexpr uint32_t actionParameterReset = 0xA32893A8;
// data = the assignment widget that a secondary double click opened; the second follows the first.
inline constexpr uint32_t actionAssignmentOpened = 0xC1F558E7;
inline constexpr uint32_t actionAssignmentOpenedAfter = 0x18260753;
// Thrown in this order by the panel's announce hook; data = the axis's assignment widget.
inline constexpr uint32_t actionAssignmentAnnounce = 0xA5491BBF;
inline constexpr uint32_t actionAssignmentAnnounceAfter = 0x8EE23C50;
// Thrown by an assignment widget with a MIDI message record as data.
inline constexpr uint32_t actionAssignmentMessage = 0xFBD4E9BC;

// --- Debug parameter editor rows: a = parameter kind, b = parameter index ---
inline constexpr uint32_t actionEditorEditBegin = 0x5CCFE53E;
inline constexpr uint32_t actionEditorValueChanged = 0xACF3DA8C;
inline constexpr uint32_t actionEditorEditEnd = 0x5F290EE8;

// --- Buttons, as panels receive them from their step and value buttons ---
inline constexpr uint32_t actionButtonClicked = 0xD5D95314;
inline constexpr uint32_t actionButtonSecondaryClicked = 0x3EBBF876;
inline constexpr uint32_t actionButtonReleased = 0x7A0B4B5F;
inline constexpr uint32_t actionButtonPressed = 0x610E9832;
inline constexpr uint32_t actionButtonOn = 0x2DA0AA03;
inline constexpr uint32_t actionButtonOff = 0xFEDC165D;

// The parameter kind through which an editor's controls are reached: index 0 is a value editor's drag
// scale, indices 1 and 2 start and end a panel's text entry (the value names the axis index, -1 all).
inline constexpr uint32_t editorControlParameter = 0x668B7C50;

} // namespace TESK
