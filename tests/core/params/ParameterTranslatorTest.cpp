/*
 * Checks the free translation functions with and without an installed parameterTranslator. With
 * none installed, writing keeps only two kinds and reading keeps all, always leaving kind and
 * index unchanged. With a translator installed, mapOut's refusal falls back to those defaults,
 * while mapIn's refusal stands. The tests rely on a translator's destructor clearing the global
 * pointer only when that translator is the one installed.
 */
#include "core/params/ParameterTranslator.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

struct Answer {
    bool result;
    uint32_t kind, index;
};

Answer out(uint32_t kind, uint32_t index) {
    // Sentinel outputs show whether a call wrote through the pointers.
    Answer answer{false, 0xAAAAAAAAu, 0xBBBBBBBBu};
    answer.result = translateParameterOut(kind, index, &answer.kind, &answer.index);
    return answer;
}

Answer in(uint32_t kind, uint32_t index) {
    Answer answer{false, 0xAAAAAAAAu, 0xBBBBBBBBu};
    answer.result = translateParameterIn(kind, index, &answer.kind, &answer.index);
    return answer;
}

TEST(ParameterTranslator, DefaultsWithoutATranslator) {
    ASSERT_EQ(parameterTranslator, nullptr);
    struct Case {
        uint32_t kind;
        bool kept;
    };
    // Only the first two kinds are kept on the way out; the rest are refused but still copied
    // through unchanged.
    const Case cases[] = {
        {0xEF9D8E66u, true}, {0x4936F678u, true}, {0x77288CA2u, false}, {0x12u, false}, {0u, false}};
    for (const Case& c : cases) {
        const Answer written = out(c.kind, 7);
        EXPECT_EQ(written.result, c.kept) << std::hex << c.kind;
        EXPECT_EQ(written.kind, c.kind);
        EXPECT_EQ(written.index, 7u);
        const Answer read = in(c.kind, 7);
        EXPECT_TRUE(read.result);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.index, 7u);
        // The kind-only functions mark a dropped kind with 0xFFFFFFFF.
        EXPECT_EQ(translateKindOut(c.kind), c.kept ? c.kind : 0xFFFFFFFFu);
        EXPECT_EQ(translateKindIn(c.kind), c.kept ? c.kind : 0xFFFFFFFFu);
    }
    // Null output pointers are allowed.
    EXPECT_TRUE(translateParameterOut(0xEF9D8E66u, 1, nullptr, nullptr));
    EXPECT_TRUE(translateParameterIn(0x12u, 1, nullptr, nullptr));
}

// Renames one named parameter in both directions and refuses every other read.
class RenamingTranslator : public ParameterTranslator {
public:
    bool mapOut(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex) override {
        // Any index other than 1 declines, so the default rules decide.
        if (index != 1) return false;
        *outKind = kind;
        *outIndex = 100;
        return true;
    }
    bool mapIn(uint32_t, uint32_t index, uint32_t*, uint32_t* outIndex) override {
        if (index != 100) return false;
        *outIndex = 1; // the kind is left as the caller preset it
        return true;
    }
    uint32_t mapKindOut(uint32_t kind) override { return kind + 1; }
};

TEST(ParameterTranslator, InstalledTranslatorDecidesAndFallsBack) {
    {
        RenamingTranslator translator;
        parameterTranslator = &translator;
        const Answer renamed = out(0x12u, 1);
        EXPECT_TRUE(renamed.result);
        EXPECT_EQ(renamed.index, 100u);
        // mapOut answering false falls back to the defaults.
        EXPECT_FALSE(out(0x12u, 2).result);
        EXPECT_TRUE(out(0xEF9D8E66u, 2).result);
        const Answer back = in(0x12u, 100);
        EXPECT_TRUE(back.result);
        EXPECT_EQ(back.kind, 0xAAAAAAAAu);
        EXPECT_EQ(back.index, 1u);
        // Unlike writing, a refused read does not fall back: the default would have accepted this
        // kind.
        EXPECT_FALSE(in(0xEF9D8E66u, 5).result);
        EXPECT_EQ(translateKindOut(0x12u), 0x13u);
        // mapKindIn is not overridden, so reading the kind passes it unchanged.
        EXPECT_EQ(translateKindIn(0x12u), 0x12u);
        {
            RenamingTranslator other; // not installed: its end leaves the pointer alone
        }
        EXPECT_EQ(parameterTranslator, &translator);
    }
    // Leaving the block destroyed the installed translator, and that reset the global pointer.
    EXPECT_EQ(parameterTranslator, nullptr);
}

} // namespace
} // namespace TESK
