#pragma once

namespace TESK {

// Process-wide switches shared by every sample zone. Set them, if at all, before the first zone is built;
// nothing in the engine changes them.

// Zones build no editor rows or buttons and do not save their named settings: a zone's state blob then
// holds only its path. On at start.
extern bool lightweightZones;
// A wave image without a unity note is given note 60 instead of an estimate of its pitch. On at start.
extern bool skipPitchAnalysis;
// Setting a zone's path data block with notification loads the wave file at that path; off, the path is
// only recorded. On at start.
extern bool loadWaveOnPathSet;

} // namespace TESK
