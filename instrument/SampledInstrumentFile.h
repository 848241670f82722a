#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

class SampledInstrument;

// The instrument file: a whole sampled instrument as one file of bytes. All words are 32-bit little-endian:
//   event word (not examined when read), body size (8 + the bytes of every record), type tag
//   nameHash("kSampledInstrument20110330"), zone count,
//   then per zone: data kind, data key nameHash("SampleDataHolderWaveData"), image length L, the zone's wave
//   image as loaded (L bytes), and the zone's state blob.
// SampledInstrument::save writes it; the two readers below build a new instrument from it.
//
// Reading checks every word against the bytes it was given: a file cut short, a record or a state blob
// reaching past the end, or a blob the zone refuses makes the whole file refused (null, consumed 0, a log
// line), so nothing is read outside the bytes and no record is looked for at a guessed place.
//
// Paths named inside a file never send the reader elsewhere on the disk: a path is looked up by its file
// name only, in the folder of the instrument file itself, and only for a zone that came without a recording
// of its own; an embedded recording is never replaced by a file. Bytes that come from no file (no path
// given) have no folder: their paths are recorded, never loaded.
//
// GUI thread (or any one thread that owns the instrument); allocates the instrument, its zones and their
// copies of the images; logs. Not for the audio thread.

// The body size a reader accepts at most, and the zone counts for which it reads records.
inline constexpr int32_t kMaxInstrumentBodySize = 0x40000000;
inline constexpr int32_t kMaxInstrumentZones = 99999;
// nameHash("kSampledInstrument20110330")
inline constexpr uint32_t kSampledInstrumentTag = 0x6ED8849E;

// The file SampledInstrument::save writes, built in memory: every zone that holds an image and a state
// blob, in list order. False, with `image` emptied, when the instrument is null or the file would be one
// that no reader accepts (a body above kMaxInstrumentBodySize or more than kMaxInstrumentZones zones).
bool writeSampledInstrument(SampledInstrument* instrument, std::vector<uint8_t>& image);

// A new instrument (reference count 0, polyphony 0) from `length` bytes of an instrument file, or null when
// the bytes are refused. `consumed` (may be null) receives the bytes used up to the end of the last record
// read, 16 when no record was read, 0 when refused. `filePath` is where the bytes came from: paths inside
// are looked up in its folder; empty for bytes from elsewhere.
SampledInstrument* loadSampledInstrument(const uint8_t* image, int32_t length, int32_t* consumed,
                                         const TextHolder& filePath = TextHolder());

// The same for a file read through the OS layer; null when it cannot be read or is empty.
SampledInstrument* loadSampledInstrumentFile(const TextHolder& path);

} // namespace TESK
