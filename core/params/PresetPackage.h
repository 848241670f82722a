#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

class ParameterDistributorSaveContainer;

// Package head words; a package is: marker, tag, int32 payload length n, then n bytes, all little-endian.
constexpr uint32_t kPackageMarker = 0xA25D3152u;
// Payload: one uint32 version number (the plug-in instance writes 52054).
constexpr uint32_t kVersionPackageTag = 0x419B825Du;
// Payload: a state blob (see ParameterDistributorSaveContainer).
constexpr uint32_t kStatePackageTag = 0x4915EAD2u;
// The tag of a new or empty package; a package read with it ends the reading.
constexpr uint32_t kNoPackageTag = 0xFFFFFFFFu;
constexpr int32_t kPackageHeadSize = 12;
// Largest payload a package reader takes.
constexpr int32_t kMaxPackagePayload = 0x3FFFFFF;

// One tagged package of a saved state (the host's chunk or a state file): a tag and an owned payload.
// Copying copies the payload. Marker and tag pass through the parameter translator as the address
// (marker, tag); the version number as (kVersionKind, version). One thread at a time.
class PresetPackage {
public:
    PresetPackage() = default;
    PresetPackage(const PresetPackage&) = default;
    PresetPackage& operator=(const PresetPackage&) = default;
    PresetPackage(PresetPackage&&) noexcept = default;
    PresetPackage& operator=(PresetPackage&&) noexcept = default;
    virtual ~PresetPackage();

    // Takes the tag and a copy of length bytes when bytes is not null and length > 0; otherwise the payload
    // is empty.
    void set(uint32_t newTag, const void* bytes, int32_t length);
    // The tag and the container's state blob, written in one pass.
    void fromSaveContainer(uint32_t newTag, ParameterDistributorSaveContainer& container);
    // The package's byte size, payload + 12. With out not null, also writes it there when it fits in
    // capacity bytes; when it does not fit, writes nothing and answers 0.
    int32_t write(uint8_t* out, int32_t capacity) const;
    // Parses one package from in, of which `available` bytes may be read; answers the bytes taken, or 0
    // when nothing more can be read there. The package is emptied first. A package whose marker is not
    // ours is skipped whole: the answer covers it while this package stays empty (tag kNoPackageTag).
    int32_t read(const uint8_t* in, int32_t available);
    // A version package holding version (through the translator).
    void setVersion(uint32_t version);
    // A version package holding the nameHash of the text given on the first call in the process; every later
    // call reuses that number whatever text it gives.
    void setNameHashVersion(const TextHolder& text);
    // The version number; -2 when this is not a version package or its payload holds fewer than 4 bytes.
    int32_t getVersion() const;

    uint32_t getTag() const { return tag; }
    int32_t getLength() const { return static_cast<int32_t>(payload.size()); }
    // Null when empty.
    const uint8_t* getPayload() const { return payload.empty() ? nullptr : payload.data(); }

private:
    std::vector<uint8_t> payload;
    uint32_t tag = kNoPackageTag;
};

} // namespace TESK
