/*
 * Works out from a module's path where its bundle keeps the script, and says in a sentence why the
 * module would give no plug-in, or that several scripts compete. Both calls share the folder and
 * listing helpers. refusalReason checks the folder, then whether any script exists, then whether
 * the first one can be read, then whether it is empty, and returns the first failure. File-system
 * errors become these answers, never exceptions.
 */
#include "tools/host/BundleDiagnosis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace TESK {

namespace {

namespace fs = std::filesystem;

fs::path resourceFolder(const std::string& modulePath) {
    std::error_code ignored;
    // Errors are ignored here. A module at X.vst/Contents/MacOS/X gives X.vst/Contents/Resources.
    const fs::path module = fs::weakly_canonical(fs::path(modulePath), ignored);
    return module.parent_path().parent_path() / "Resources";
}

// The scripts in the folder, in the order the folder lists them (the order the engine takes).
std::vector<fs::path> scripts(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // The loop stops at the first error, so a missing or unreadable folder yields an empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".tvm") found.push_back(it->path());
    return found;
}

} // namespace

std::string BundleDiagnosis::refusalReason(const std::string& modulePath) {
    const fs::path folder = resourceFolder(modulePath);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return "the module is not inside a plug-in bundle: there is no " + folder.string() +
               " folder for its script";
    const std::vector<fs::path> found = scripts(folder);
    if (found.empty())
        return "there is no script in " + folder.string() + " (the plug-in's script is a .tvm file made by " +
               "tesk-convert)";
    const fs::path& script = found.front();
    std::ifstream file(script, std::ios::binary);
    if (!file) return "the script " + script.string() + " cannot be read";
    // peek reads one byte, so an empty script is told apart without reading the whole file.
    if (file.peek() == std::ifstream::traits_type::eof())
        return "the script " + script.string() + " is empty";
    return "";
}

std::string BundleDiagnosis::note(const std::string& modulePath) {
    const std::vector<fs::path> found = scripts(resourceFolder(modulePath));
    if (found.size() < 2) return "";
    return std::to_string(found.size()) + " scripts in " + found.front().parent_path().string() +
           ": the engine uses only the first one the folder lists, " + found.front().filename().string();
}

} // namespace TESK
