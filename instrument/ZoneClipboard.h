#pragma once

#include "core/params/ParameterCollector.h"

namespace TESK {

class SampleDataHolder;

// The two process-wide clipboards of the zone editor: the settings clipboard (37 envelope, mono, filter
// and dynamics settings) and the full one (those plus the key and velocity ranges and "Fixed tuning").
// They live from first use to the end of the process. GUI thread only.
ParameterCollector& zoneSettingsClipboard();
ParameterCollector& zoneFullClipboard();

// Registers the clipboards' names with the zone's current values when the settings clipboard is still empty
// (so the first zone built fills them with the defaults); later zones leave them alone.
void fillZoneClipboards(SampleDataHolder& zone);

} // namespace TESK
