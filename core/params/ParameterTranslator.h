#pragma once

#include "core/params/ParameterAddress.h"
#include "core/widget/Widget.h"

#include <cstdint>

namespace TESK {

// The hook through which a product could rename parameter addresses (kind, index) when states are written
// and read, for example to load states of an older layout. At most one per process, reached through
// parameterTranslator; nothing in the engine installs one, so the translate functions below apply their
// defaults, and those decide which addresses a saved state can hold.
//
// A translator is a Widget so that a product can keep it in its tree; its owner creates and destroys it.
// GUI and host threads (state saving and loading); the pointer is not guarded.
class ParameterTranslator : public Widget {
public:
    explicit ParameterTranslator(const Rect& rect = Rect(), ActionListener* listener = nullptr);
    ~ParameterTranslator() override;

    // The address to write for (kind, index); false: not translated.
    virtual bool mapOut(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex);
    // The address to apply for a read (kind, index); false: not to be applied.
    virtual bool mapIn(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex);
    virtual uint32_t mapKindOut(uint32_t kind);
    virtual uint32_t mapKindIn(uint32_t kind);
};

// The installed translator, null for the whole process unless a product sets it. A translator being
// destroyed clears it when it points at that translator.
extern ParameterTranslator* parameterTranslator;

// What translateKindOut and translateKindIn answer, without a translator, for every kind but the two named
// ones (kNamedParameterKind, kNamedDataKind): the only kinds a state keeps without a translator.
constexpr uint32_t kUntranslatedKind = 0xFFFFFFFFu;

// Null out pointers are allowed (the answer is then dropped).
// The translator's answer when it has one; otherwise (kind, index) unchanged, true only for the two named
// kinds: every other address is saved as a placeholder and not restored.
bool translateParameterOut(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex);
// The translator's answer (outputs it does not write keep the caller's values); otherwise (kind, index)
// unchanged and true.
bool translateParameterIn(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex);
// The translator's kind; otherwise the kind itself for the two named kinds, 0xFFFFFFFF for any other.
uint32_t translateKindOut(uint32_t kind);
uint32_t translateKindIn(uint32_t kind);

} // namespace TESK
