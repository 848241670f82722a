#pragma once

#include <cstdint>

namespace TESK {

// A parameter address is a pair (kind, index) of unsigned 32-bit numbers naming one float value or one data
// block somewhere in the parameter tree. Kinds not listed here belong to the classes that answer them.
// These numbers are written into host chunks and state files: never change them.

// A named float parameter; the index is the nameHash of its name. Every parameter editor a script creates
// and every named setting of a sample zone uses it.
constexpr uint32_t kNamedParameterKind = 0xEF9D8E66u;
// A named data block; the index is the nameHash of its key.
constexpr uint32_t kNamedDataKind = 0x4936F678u;
// A second data-block kind that state readers recognise.
constexpr uint32_t kSecondDataKind = 0x77288CA2u;
// The version number of a version package, as it passes through the translator.
constexpr uint32_t kVersionKind = 0xDB195D43u;
// The index of a placeholder record in a state blob: the value was not available or cannot be saved.
constexpr uint32_t kPlaceholderIndex = 0xFFFFFFFFu;

// Whether a record of this kind carries a byte count and bytes instead of a float.
constexpr bool isDataKind(uint32_t kind) {
    return kind == kNamedDataKind || kind == kSecondDataKind;
}

} // namespace TESK
