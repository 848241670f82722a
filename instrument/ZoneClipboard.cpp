/*
 * Holds the zone editor's two clipboards as function-local statics and fills them once from one
 * zone's values. Each name in the two tables is hashed with nameHash into the index under which
 * the zone is asked for the value and the clipboard stores it, always with kind kSettingKind. The
 * settings clipboard receives the first table, and the full one receives both tables. Filling
 * happens only while the settings clipboard holds no values, so the first zone passed in decides
 * what both store.
 */
#include "instrument/ZoneClipboard.h"

#include "core/hash/NameHash.h"
#include "instrument/SampleDataHolder.h"

namespace TESK {
namespace {

// The texts are hashed into indices, so any change to a spelling changes which setting the
// clipboards read and store.
const char* const settingsNames[] = {"Attack Time",
                                     "Decay Time",
                                     "Sustain Level",
                                     "Release Time",
                                     "Attack Curvature",
                                     "Decay Curvature",
                                     "Release Curvature",
                                     "Attack Velocity",
                                     "Attack Coefficient",
                                     "Hold For Loop",
                                     "MP Release Time",
                                     "MP Release Time (Velocity)",
                                     "MP Release Curvature",
                                     "Legato Limit Release",
                                     "Legato Limit Attack",
                                     "Min Portamento Time",
                                     "Max Portamento Time",
                                     "Parameter Speed",
                                     "MP Attack Coefficient",
                                     "Portamento Velocity Limit",
                                     "MP Release Delay",
                                     "Legato Velocity Limit",
                                     "Portamento Curve",
                                     "Q",
                                     "Max Dynamics",
                                     "Min Dynamics",
                                     "Pitch",
                                     "Dynamics",
                                     "Velocity Range",
                                     "Start Time Velocity Dependence",
                                     "Frequency Q Factor",
                                     "MP Min Attack Time",
                                     "MP Max Attack Time",
                                     "MP Attack Curvature",
                                     "LP Factor Max",
                                     "LP Curve",
                                     "Noisy Sample"};

// These go into the full clipboard only.
const char* const rangeNames[] = {"Low Key", "High Key", "Low Velocity", "High Velocity", "Fixed tuning"};

// Reads the zone's current value under the hashed name and registers it in the given clipboard
// under the same kind and index.
void registerFrom(ParameterCollector& clipboard, SampleDataHolder& zone, const char* name) {
    const uint32_t index = nameHash(name);
    float value = 0.0f;
    bool valid = false;
    zone.getParameter(SampleDataHolder::kSettingKind, index, value, valid);
    clipboard.registerValue(SampleDataHolder::kSettingKind, index, value);
}

} // namespace

// Built on first call, so the clipboard exists whenever it is asked for, whatever the order in
// which statics are initialised.
ParameterCollector& zoneSettingsClipboard() {
    static ParameterCollector clipboard;
    return clipboard;
}

ParameterCollector& zoneFullClipboard() {
    static ParameterCollector clipboard;
    return clipboard;
}

void fillZoneClipboards(SampleDataHolder& zone) {
    ParameterCollector& settings = zoneSettingsClipboard();
    // The settings clipboard alone stands for both: the two are filled together below, so once it
    // holds values the full one does too.
    if (!settings.getLocalValues().empty()) return;
    ParameterCollector& full = zoneFullClipboard();
    // Each settings name is read from the zone once for each clipboard, in the same pass.
    for (const char* name : settingsNames) {
        registerFrom(settings, zone, name);
        registerFrom(full, zone, name);
    }
    for (const char* name : rangeNames) registerFrom(full, zone, name);
}

} // namespace TESK
