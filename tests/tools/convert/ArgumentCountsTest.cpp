/*
 * Checks the converter's argument-count table against the engine. It builds a script machine from
 * a one-line script, and for each table keyword that the machine's script has a handler for,
 * expects argumentCountFor to give a count whose minimum does not exceed its maximum. The global
 * OS and graphics objects are set up before the machine and released after it.
 */
#include "tools/convert/check/ArgumentCounts.h"

#include "core/os/MacOS.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "graphics/GraphicsAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// The checker's count table must know every keyword a script-built plug-in acts on, or a wrong count on a
// new command would pass unnoticed.
TEST(ArgumentCounts, KnowsEveryKeywordThePluginActsOn) {
    OSApi* os = new MacOS();
    globalOS = os;
    os->retain(true);
    GraphicsAPI* graphics = new GraphicsAPI(60);
    globalGraphics = graphics;
    graphics->retain(true);
    {
        std::string text = "Gain1(1)\n";
        std::vector<uint8_t> bytes(text.begin(), text.end());
        // The script bytes go through the keystream in place before the machine reads them.
        ScriptKeystream::apply(bytes.data(), bytes.size());
        VirtualMachineGUI vm(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                             nullptr, 0);
        int acted = 0;
        for (std::string_view keyword : ScriptCommandTable::keywords()) {
            if (!vm.getScript().commands().hasHandler(keyword)) continue;
            ++acted;
            ArgumentCount count;
            EXPECT_TRUE(argumentCountFor(keyword, count)) << keyword;
            EXPECT_LE(count.minimum, count.maximum) << keyword;
        }
        // Requiring more than 80 acted-on keywords stops the loop from passing on almost no
        // handlers.
        EXPECT_GT(acted, 80);
        ArgumentCount count;
        // A misspelt keyword must get no count.
        EXPECT_FALSE(argumentCountFor("Gian1", count));
    }
    graphics->release(true);
    os->release(true);
}

} // namespace
} // namespace TESK
