#pragma once

#include <string>

namespace TESK {

// What the offline host can tell about a plug-in bundle from outside, for a user whose plug-in does not
// start: a script-built module looks for its script (the first ".tvm" file) in the bundle's
// Contents/Resources folder, two levels above the module file.
struct BundleDiagnosis {
    // Why a module of a bundle would give no plug-in: no resource folder, no script, an empty or unreadable
    // one. Empty when the bundle looks sound (the reason is then inside the script or the module).
    static std::string refusalReason(const std::string& modulePath);
    // A note worth printing even when the plug-in starts (several scripts: only one is used). Empty if none.
    static std::string note(const std::string& modulePath);
};

} // namespace TESK
