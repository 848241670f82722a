/*
 * Formats an int with snprintf; a null buffer or zero size is skipped.
 */
#include "core/widget/IntToText.h"

#include <cstdio>

namespace TESK {

int intToText(char* buffer, size_t size, int value) {
    if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%d", value);
    return 0;
}

} // namespace TESK
