#pragma once

#include <vector>

namespace TESK {

// Process-wide lookup tables and the accent folding of Latin-1 letters.
//
// The tables hold one full period starting at phase 0: entry i of the 16384-point tables is sinf/cosf of
// (i * 2pi/16384) formed in single precision, likewise for the 1024-point sine table. They exist exactly as
// long as the OS layer (its constructor builds them, its destructor frees them); the pointers are null
// otherwise. Built and freed on the thread that creates and destroys the OS layer; the audio thread's
// modulation effects only read them, which is safe because the OS layer outlives every plug-in instance.
extern float* globalSineTable;     // 16384 entries
extern float* globalCosineTable;   // 16384 entries
extern float* globalSineTable1024; // 1024 entries

constexpr int kGlobalTableSize = 16384;
constexpr int kGlobalTableSize1024 = 1024;

// Builds the three tables unless they exist (logs "Global: Initiating global data..." when it builds).
void initGlobalData();
// Frees them when they exist (logs "Global: Killing global data...") and clears the pointers.
void releaseGlobalData();
bool isGlobalDataReady();

// The plain letter for a Latin-1 accented letter (and x for the multiplication and division signs);
// every other character unchanged. Lets text drawing fall back to the plain glyph of a font.
char foldAccent(char character);

// Index of the character in the first count characters of the list; when it is not there and folding
// changes it, the index of the folded character. -1 when neither is there, and always for NUL.
int findCharFolded(char character, int count, const char* characters);
int findCharFoldedInList(char character, const std::vector<char>& characters);

} // namespace TESK
