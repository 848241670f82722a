#pragma once

#include <cstdint>

namespace TESK {

// Events of the sampled instrument, its zones and its voices.

// The instrument added a zone; data = the zone.
inline constexpr uint32_t actionZoneAdded = 0x1E892962;
// A zone asks to be removed, and the instrument removed one; data = the zone.
inline constexpr uint32_t actionZoneRemoved = 0x4AC71E55;
// A voice became idle; no data.
inline constexpr uint32_t actionVoiceFinished = 0x76C4145B;
// A zone's editor asks to paste its clipboard into every zone; data = the clipboard. Relayed only.
inline constexpr uint32_t actionPasteToAllZones = 0x5C84C36B;

} // namespace TESK
