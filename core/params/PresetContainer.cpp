/*
 * Keeps a saved state as an ordered list of packages and turns it into, or back from, one byte
 * run. writeAll sums each package's head and payload before writing anything. It answers only the
 * size when out is null, and writes all packages or none. readAll empties the list, then calls
 * PresetPackage::read at each position until a package cannot be taken. The order of packages is
 * kept both ways.
 */
#include "core/params/PresetContainer.h"

#include "core/params/ParameterDistributorSaveContainer.h"

namespace TESK {

namespace {

// Largest package (head included) that readAll keeps: a package with a payload just below the reader's own
// limit ends the reading instead.
constexpr int32_t kMaxAcceptedPackageSize = 0x4000000;

} // namespace

PresetContainer::~PresetContainer() = default;

void PresetContainer::clear() {
    packageList.clear();
}

void PresetContainer::addPackage(const PresetPackage& package) {
    packageList.push_back(package);
}

void PresetContainer::addPackageBytes(const void* bytes, int32_t length) {
    PresetPackage package;
    package.set(kNoPackageTag, bytes, length);
    packageList.push_back(std::move(package));
}

void PresetContainer::addSaveContainer(uint32_t tag, ParameterDistributorSaveContainer& container) {
    PresetPackage package;
    package.fromSaveContainer(tag, container);
    packageList.push_back(std::move(package));
}

void PresetContainer::addVersion(uint32_t version) {
    PresetPackage package;
    package.setVersion(version);
    packageList.push_back(std::move(package));
}

void PresetContainer::addNameHashVersion(const TextHolder& text) {
    PresetPackage package;
    package.setNameHashVersion(text);
    packageList.push_back(std::move(package));
}

int32_t PresetContainer::findVersion() const {
    for (const PresetPackage& package : packageList)
        if (package.getTag() == kVersionPackageTag) return package.getVersion();
    // Matches the -2 that PresetPackage::getVersion answers for a package that is not a version
    // package.
    return -2;
}

uint32_t PresetContainer::writeAll(uint8_t* out, uint32_t capacity) const {
    uint64_t total = 0;
    for (const PresetPackage& package : packageList)
        total += static_cast<uint64_t>(package.getLength()) + kPackageHeadSize;
    // The sum is kept in 64 bits so that many large packages cannot wrap past the uint32 answer.
    if (total > 0xFFFFFFFFu) return 0;
    if (out == nullptr) return static_cast<uint32_t>(total);
    // All or nothing: a list that does not fit leaves out untouched, so a partial chunk is never
    // produced.
    if (total > capacity) return 0;
    uint64_t position = 0;
    for (const PresetPackage& package : packageList) {
        // The size equals what write needs and the capacity was checked above, so write never
        // refuses here.
        const int32_t size = package.getLength() + kPackageHeadSize;
        package.write(out + position, size);
        position += static_cast<uint64_t>(size);
    }
    return static_cast<uint32_t>(total);
}

uint32_t PresetContainer::readAll(const uint8_t* bytes, int32_t length) {
    // The list is emptied first, so null or unreadable input leaves no packages from an earlier
    // read.
    clear();
    if (bytes == nullptr) return 0;
    int32_t position = 0;
    while (position < length) {
        PresetPackage package;
        const int32_t taken = package.read(bytes + position, length - position);
        // Example: a payload of 0x3FFFFFF bytes is taken as 0x400000B bytes, which is above
        // 0x4000000, so the reading ends there.
        if (taken < 1 || taken > kMaxAcceptedPackageSize) break;
        // Foreign packages are stepped over but not kept.
        if (package.getTag() != kNoPackageTag) packageList.push_back(std::move(package));
        position += taken;
    }
    // Only kept packages are counted, so skipped foreign packages make the answer smaller than the
    // bytes consumed.
    uint32_t held = 0;
    for (const PresetPackage& package : packageList)
        held += static_cast<uint32_t>(package.getLength()) + kPackageHeadSize;
    return held;
}

} // namespace TESK
