// Feeds arbitrary bytes, as a host hands back a stored chunk, to the state package reader and the state blob
// reader. libFuzzer's buffer has exactly the bytes given, so the sanitizers see any read beyond them. Checks
// that what was read writes back to the same bytes and reads again the same way.
#include "core/os/Log.h"
#include "core/params/ParameterAddress.h"
#include "core/params/ParameterCollector.h"
#include "core/params/ParameterDistributorSaveContainer.h"
#include "core/params/PresetContainer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

using namespace TESK;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A leaf of the parameter tree that holds a few named values and blocks, as editors and zones do.
class Holder : public ParameterDistributorContainer {
public:
    Holder() : ParameterDistributorContainer(Rect(), nullptr) {
        for (uint32_t i = 0; i < 4; ++i) values[{kNamedParameterKind, i}] = 0.0f;
        blocks[{kNamedDataKind, 0}] = {};
        blocks[{kSecondDataKind, 0}] = {};
    }
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override {
        if (auto found = values.find({kind, index}); found != values.end()) found->second = value;
        ParameterDistributorContainer::setParameter(kind, index, notify, value);
    }
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override {
        if (auto found = values.find({kind, index}); found != values.end()) {
            value = found->second;
            valid = true;
        }
    }
    void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length, bool) override {
        check(length > 0 && bytes != nullptr);
        if (auto found = blocks.find({kind, index}); found != blocks.end()) {
            const auto* first = static_cast<const uint8_t*>(bytes);
            found->second.assign(first, first + length);
        }
    }
    void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                          bool& valid) override {
        if (auto found = blocks.find({kind, index}); found != blocks.end()) {
            bytes = found->second.data();
            length = static_cast<int32_t>(found->second.size());
            valid = true;
        }
    }

    std::map<std::pair<uint32_t, uint32_t>, float> values;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> blocks;
};

class Root : public ParameterDistributorSaveContainer {
public:
    Root() : ParameterDistributorSaveContainer(Rect(), nullptr) {}
    ~Root() override { removeAllChildren(); }
};

// Applies a blob to a small tree and to a collector; an accepted blob must lie within the bytes given.
void readBlob(const uint8_t* bytes, int32_t length) {
    Holder holder;
    Root root;
    root.addParameterChild(&holder, true);
    for (uint32_t i = 0; i < 4; ++i) root.registerValue(kNamedParameterKind, i);
    root.registerDataBlock(kNamedDataKind, 0);
    root.registerDataBlock(kSecondDataKind, 0);
    const int32_t answer = root.readState(bytes, length);
    check(answer >= 0 && answer <= length);

    // Whatever was applied saves and loads back unchanged.
    std::vector<uint8_t> saved;
    root.writeState(saved);
    Holder copyHolder;
    Root copy;
    copy.addParameterChild(&copyHolder, true);
    check(copy.readState(saved.data(), static_cast<int32_t>(saved.size())) ==
          static_cast<int32_t>(saved.size()));
    for (const auto& [address, value] : holder.values) {
        const float restored = copyHolder.values[address];
        check(std::memcmp(&restored, &value, sizeof value) == 0);
    }
    check(copyHolder.blocks[{kNamedDataKind, 0}] == holder.blocks[{kNamedDataKind, 0}]);

    ParameterCollector collector;
    collector.registerValue(kNamedParameterKind, 1, 0.0f);
    collector.registerDataBlock(kNamedDataKind, 0, "x", 1);
    const int32_t collected = collector.readState(bytes, length);
    check(collected >= 0 && collected <= length);
}

} // namespace

// Refused blobs log a line; with no log file open the lines would pile up in memory for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openLogFile(TextHolder("/dev/null"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const auto length = static_cast<int32_t>(size);

    readBlob(data, length);

    PresetContainer packages;
    const uint32_t held = packages.readAll(data, length);
    check(held <= size);
    uint32_t sum = 0;
    for (const PresetPackage& package : packages.getPackages()) {
        check(package.getTag() != kNoPackageTag && package.getLength() >= 1);
        sum += static_cast<uint32_t>(package.getLength()) + 12u;
        package.getVersion();
        if (package.getTag() == kStatePackageTag) readBlob(package.getPayload(), package.getLength());
    }
    check(sum == held);
    packages.findVersion();

    // The packages read write out and read back the same.
    std::vector<uint8_t> written(packages.writeAll(nullptr, 0));
    check(written.size() == held);
    if (!written.empty())
        check(packages.writeAll(written.data(), static_cast<uint32_t>(written.size())) == held);
    PresetContainer again;
    check(again.readAll(written.data(), static_cast<int32_t>(written.size())) == held);
    check(again.getPackageCount() == packages.getPackageCount());
    for (int i = 0; i < again.getPackageCount(); ++i) {
        const PresetPackage& a = again.getPackages()[static_cast<size_t>(i)];
        const PresetPackage& b = packages.getPackages()[static_cast<size_t>(i)];
        check(a.getTag() == b.getTag() && a.getLength() == b.getLength());
        check(std::memcmp(a.getPayload(), b.getPayload(), static_cast<size_t>(a.getLength())) == 0);
    }
    return 0;
}
