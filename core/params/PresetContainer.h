#pragma once

#include "core/params/PresetPackage.h"

#include <cstdint>
#include <vector>

namespace TESK {

class ParameterDistributorSaveContainer;

// A saved state as an ordered list of packages, with the writer and reader of the chunk format (packages
// one after another, no gaps). The plug-in instance rebuilds one for every chunk the host asks for (a
// version package, then the state package) and replaces it with every chunk it is given.
//
// Reading is bounded by the length given; it stops at the first package that cannot be read (a length
// outside 1..0x3FFFFFF or beyond the bytes left, a refused marker or tag, the tag 0xFFFFFFFF) and keeps the
// packages before it. Packages with a foreign marker are stepped over. One thread at a time.
class PresetContainer {
public:
    PresetContainer() = default;
    PresetContainer(const PresetContainer&) = default;
    PresetContainer& operator=(const PresetContainer&) = default;
    virtual ~PresetContainer();

    void clear();
    // Appends a copy.
    void addPackage(const PresetPackage& package);
    // Appends a package with the tag 0xFFFFFFFF and a copy of the bytes (written, but it ends any reading).
    void addPackageBytes(const void* bytes, int32_t length);
    // Appends the container's state blob under the tag.
    void addSaveContainer(uint32_t tag, ParameterDistributorSaveContainer& container);
    void addVersion(uint32_t version);
    void addNameHashVersion(const TextHolder& text);
    // The version of the first version package; -2 when there is none.
    int32_t findVersion() const;

    // The byte size of all packages (0 for none). With out not null, also writes them there when they fit
    // in capacity bytes; when they do not fit, writes nothing and answers 0.
    uint32_t writeAll(uint8_t* out, uint32_t capacity) const;
    // Replaces the list by the packages read from length bytes; answers the byte size of the packages now
    // held (payloads + 12 each).
    uint32_t readAll(const uint8_t* bytes, int32_t length);

    const std::vector<PresetPackage>& getPackages() const { return packageList; }
    int getPackageCount() const { return static_cast<int>(packageList.size()); }

private:
    std::vector<PresetPackage> packageList;
};

} // namespace TESK
