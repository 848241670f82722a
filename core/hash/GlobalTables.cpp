/*
 * Builds, frees and reports three process-wide sine and cosine lookup tables, and maps Latin-1
 * accented letters to plain ones so a character can be found in a glyph list by its folded form.
 * initGlobalData and releaseGlobalData pair up around the tables' lifetime, and both key on
 * globalSineTable. findCharFolded tries an exact match before falling back on foldAccent.
 */
#include "core/hash/GlobalTables.h"

#include "core/os/OSApi.h"

#include <cmath>

namespace TESK {

float* globalSineTable = nullptr;
float* globalCosineTable = nullptr;
float* globalSineTable1024 = nullptr;

void initGlobalData() {
    // A second call while the tables exist builds nothing, so the pointers already handed out stay
    // valid.
    if (globalSineTable != nullptr) return;
    logMessage("Global: Initiating global data...");
    // The step is rounded to a float first and the product formed in float, so the tables are the same on
    // every machine up to the C library's sinf/cosf.
    const float step = static_cast<float>(2.0 * M_PI / kGlobalTableSize);
    const float step1024 = static_cast<float>(2.0 * M_PI / kGlobalTableSize1024);
    float* sine = new float[kGlobalTableSize];
    float* cosine = new float[kGlobalTableSize];
    float* sine1024 = new float[kGlobalTableSize1024];
    for (int i = 0; i < kGlobalTableSize; ++i) {
        const float phase = static_cast<float>(i) * step;
        sine[i] = sinf(phase);
        cosine[i] = cosf(phase);
    }
    for (int i = 0; i < kGlobalTableSize1024; ++i) sine1024[i] = sinf(static_cast<float>(i) * step1024);
    globalCosineTable = cosine;
    globalSineTable1024 = sine1024;
    // Published last because globalSineTable is the pointer that isGlobalDataReady and both guards
    // test.
    globalSineTable = sine;
}

void releaseGlobalData() {
    if (globalSineTable == nullptr) return;
    logMessage("Global: Killing global data...");
    delete[] globalSineTable;
    delete[] globalCosineTable;
    delete[] globalSineTable1024;
    globalSineTable = nullptr;
    globalCosineTable = nullptr;
    globalSineTable1024 = nullptr;
}

bool isGlobalDataReady() {
    return globalSineTable != nullptr;
}

char foldAccent(char character) {
    const unsigned code = static_cast<unsigned char>(character);
    // Codes below 181 and from 182 to 191 come back unchanged; the unsigned cast keeps bytes above
    // 127 from turning negative.
    if (code < 181 || (code > 181 && code < 192)) return character;
    if (code == 181) return 'u';
    // Latin-1 192..255 in code order; the multiplication (215) and division (247) signs fold to x.
    static const char folded[] = "AAAAAAACEEEEIIII"  // 192-207
                                 "ENOOOOOxOUUUUYPS"  // 208-223
                                 "aaaaaaaceeeeiiii"  // 224-239
                                 "enoooooxouuuuypy"; // 240-255
    static_assert(sizeof(folded) == 64 + 1);
    // Code 233, for example, reads folded[41], the e of the third row.
    return folded[code - 192];
}

int findCharFolded(char character, int count, const char* characters) {
    if (character == 0 || characters == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        if (characters[i] == character) return i;
    }
    const char plain = foldAccent(character);
    // Folding left it unchanged, so a second search could only repeat the first one.
    if (plain == character) return -1;
    for (int i = 0; i < count; ++i) {
        if (characters[i] == plain) return i;
    }
    return -1;
}

int findCharFoldedInList(char character, const std::vector<char>& characters) {
    return findCharFolded(character, static_cast<int>(characters.size()), characters.data());
}

} // namespace TESK
