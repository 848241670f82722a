/*
 * Checks how the OS layer inside a loaded module finds its own bundle. probeModuleAt copies a
 * prebuilt probe library into a fake bundle tree under a temporary folder, loads it with dlopen,
 * and calls its probeBundle function to read back the resource folder and identifier it found.
 * Each test lays out a different tree: a full bundle with an info file, a bundle without one, and
 * a module outside any bundle.
 */
#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace TESK {
namespace {

using ProbeFunction = void (*)(char*, int, char*, int);

struct Probe {
    std::string resourceFolder;
    std::string identifier;
};

// Copies the probe module to `modulePath` and asks it what its OS layer found. The module stays loaded (an
// unloaded module would take its log state with it, which the leak checker reports).
Probe probeModuleAt(const std::string& modulePath) {
    std::filesystem::create_directories(std::filesystem::path(modulePath).parent_path());
    // std::filesystem::copy_file throws if the target already exists, so each module path must be
    // new; every test gets a fresh folder.
    std::filesystem::copy_file(TESK_BUNDLE_PROBE, modulePath);
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    // An empty Probe makes the expectations fail instead of calling through a null pointer.
    if (module == nullptr) return {};
    auto probe = reinterpret_cast<ProbeFunction>(dlsym(module, "probeBundle"));
    EXPECT_NE(probe, nullptr);
    if (probe == nullptr) return {};
    // Zero-filled buffers read as empty strings when the probe writes nothing into them.
    char resourceFolder[4096] = {};
    char identifier[512] = {};
    probe(resourceFolder, sizeof(resourceFolder), identifier, sizeof(identifier));
    return {resourceFolder, identifier};
}

class BundleTest : public ::testing::Test {
protected:
    // canonical removes symlinks from the temporary path, so the expected paths are built the same
    // way as the ones the module reports.
    std::string root() const { return std::filesystem::canonical(folder.path()).string(); }
    ScopedHome home;
    TemporaryFolder folder;
};

TEST_F(BundleTest, FindsResourcesAndIdentifierOfItsOwnBundle) {
    const std::string bundle = root() + "/My Effect.vst";
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    // CRLF line ends, leading spaces and a trailing space around the value: the identifier must
    // come back without them.
    writeWholeFile(bundle + "/Contents/Info.txt",
                   "Name = My Effect\r\n  BundleIdentifier = org.example.effect \r\n");
    // The module sits in Contents/x86_64-linux, and the resource folder reported is the sibling
    // Contents/Resources.
    const Probe found = probeModuleAt(bundle + "/Contents/x86_64-linux/My Effect.so");
    EXPECT_EQ(found.resourceFolder, bundle + "/Contents/Resources");
    EXPECT_EQ(found.identifier, "org.example.effect");
}

TEST_F(BundleTest, BundleWithoutInfoFileHasNoIdentifier) {
    const std::string bundle = root() + "/Bare.vst";
    // The Resources folder is reported though it was never created, and with no info file the
    // identifier is empty.
    const Probe found = probeModuleAt(bundle + "/Contents/x86_64-linux/Bare.so");
    EXPECT_EQ(found.resourceFolder, bundle + "/Contents/Resources");
    EXPECT_EQ(found.identifier, "");
}

TEST_F(BundleTest, ModuleOutsideABundleHasNoResourceFolder) {
    // No .vst folder above the module, so both results are empty.
    const Probe found = probeModuleAt(root() + "/loose/a/b/Loose.so");
    EXPECT_EQ(found.resourceFolder, "");
    EXPECT_EQ(found.identifier, "");
}

} // namespace
} // namespace TESK
