/*
 * Checks a script without converting or writing anything. It reads the file's bytes and lists the
 * lines the engine would run. It then builds the plug-in in memory, with standard output silenced
 * and the process-wide OS and graphics layers in place. A second, observed run records how many
 * bindings exist before each line, and an end hook captures binding texts, names and the effect
 * chain. Each accepted line then passes through keyword, handler, trailing-text, argument-count,
 * expression, file and resource-name checks in script order. The report closes with a summary of
 * settings, parameters and effect paths.
 */
#include "tools/convert/check/ScriptChecker.h"

#include "core/os/MacOS.h"
#include "dsp/effects/EffectBase.h"
#include "engine/instance/AutomationParameter.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/script/ScriptLineReader.h"
#include "engine/script/ScriptPaths.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "graphics/GraphicsAPI.h"
#include "tools/convert/check/ArgumentCounts.h"
#include "tools/convert/check/ExpressionLint.h"
#include "tools/convert/check/FontImageCheck.h"
#include "tools/convert/check/ResourceNames.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TESK {

namespace {

// One line the engine will run: its 1-based physical line number and the text the reader returned
// for it.
struct AcceptedLine {
    int32_t number;
    std::string text;
};

// The lines the engine will run, with their line numbers: the same reader rules, one physical line at a
// time.
std::vector<AcceptedLine> acceptedLines(const std::vector<uint8_t>& bytes) {
    // Numbers count every physical line, including blank and rejected ones, so findings point at
    // the line as seen in an editor.
    std::vector<AcceptedLine> lines;
    size_t start = 0;
    int32_t number = 0;
    // Lines are split on '\n' alone, and each piece goes to its own ScriptLineReader so one reader
    // call matches one physical line.
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        ++number;
        ScriptLineReader reader(bytes.data() + start, end - start);
        TextHolder text;
        const std::string raw(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                              bytes.begin() + static_cast<std::ptrdiff_t>(end));
        if (reader.next(text)) {
            lines.push_back({number, text.getText()});
        } else {
            // A line the reader does not return is tested for "RETURN" or "return" after trimming.
            // Such a line ends the script, and nothing after it is listed.
            const TextHolder trimmed = TextHolder(raw.c_str()).trimmed();
            if (trimmed.view() == "RETURN" || trimmed.view() == "return") break;
        }
        // Skips the newline. A last line without one ends the loop when end reaches the size.
        start = end + 1;
    }
    return lines;
}

// Levenshtein distance kept in one row. diagonal holds the previous row's value at j-1 before it
// is overwritten. For example, "Varible" and "Variable" are 1 apart.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The word a line starts with, and the known keyword nearest to it (empty when none is near).
std::string nearestKeyword(std::string_view word) {
    std::string best;
    // The threshold is max(2, length/3) + 1, and only strictly smaller distances count. A 7-letter
    // word accepts distances up to 2, and a 12-letter word up to 4.
    size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
    for (std::string_view keyword : ScriptCommandTable::keywords()) {
        // A case-only difference returns at once. Otherwise ties keep the earliest keyword in
        // table order, since only a strictly smaller distance replaces best.
        if (lower(keyword) == lower(word)) return std::string(keyword);
        const size_t d = editDistance(word, keyword);
        if (d < bestDistance) {
            bestDistance = d;
            best = std::string(keyword);
        }
    }
    return best;
}

std::string leadingWord(const std::string& line) {
    size_t end = 0;
    // Stops at '(' or any whitespace, so "Variable(x" and "Variable x" both give "Variable".
    while (end < line.size() && line[end] != '(' && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    return line.substr(0, end);
}

// What follows the ")" that closes a line's argument list, found as the engine's argument split finds it;
// the engine reads nothing of it. Empty when there is no list (the count check speaks then) or nothing after.
std::string textAfterArguments(const TextHolder& line) {
    const int open = line.indexOfNth('(', 0);
    const int close = line.findClosing('(', ')', 0);
    // Empty when either parenthesis is missing or the closing one is not after the opening one.
    if (open < 0 || close <= open) return std::string();
    return line.substring(close + 1, -1).trimmed().getText();
}

std::string countText(const ArgumentCount& count) {
    // Examples: {0, kAny} gives "at least 0", {7, 8} gives "7 to 8", and {6, 6} gives "6".
    if (count.maximum == ArgumentCount::kAny) return "at least " + std::to_string(count.minimum);
    if (count.minimum == count.maximum) return std::to_string(count.minimum);
    return std::to_string(count.minimum) + " to " + std::to_string(count.maximum);
}

bool fileExists(const TextHolder& path) {
    struct stat info {};
    // Only a regular file passes, so a directory of that name counts as missing.
    return stat(path.getText(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string fourCharacters(int32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Bytes are taken most significant first, and anything outside printable ASCII becomes
        // '?'. For example, 0x41424344 gives "ABCD".
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// Names as the engine resolves them at the end of a run: the build's variables and parameters, the
// instance's audio variables.
class CapturedNames : public ExpressionNameResolver {
public:
    int32_t findScriptVariable(const TextHolder& name) const override { return find(scriptVariables, name); }
    int32_t findAudioVariable(const TextHolder& name) const override { return find(audioVariables, name); }
    int32_t findParameter(const TextHolder& name) const override { return find(parameters, name); }

    std::vector<TextHolder> scriptVariables, audioVariables, parameters;

private:
    // Gives the position in the captured list or -1, which is the contract lintExpression tests
    // with ">= 0".
    static int32_t find(const std::vector<TextHolder>& list, const TextHolder& name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == name) return static_cast<int32_t>(i);
        return -1;
    }
};

// The engine prints a few diagnostics of its own on standard output (animation list counts, band tables);
// they are not the tool's to show, so standard output goes nowhere while the plug-in is built and taken
// down.
class QuietStandardOutput {
public:
    QuietStandardOutput() {
        // Flushing first sends text already buffered to the real standard output before the
        // descriptor is redirected.
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY);
        // Redirects only when both descriptors opened, so on any failure output stays where it
        // was.
        if (saved >= 0 && nowhere >= 0) dup2(nowhere, STDOUT_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietStandardOutput() {
        // Flushing before the restore sends text the engine buffered to the null device, not to
        // the restored output.
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStandardOutput(const QuietStandardOutput&) = delete;
    QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

private:
    int saved = -1;
};

// Both process-wide layers for the check, created and released as a host's instance would.
class Layers {
public:
    Layers() {
        // Each layer is created only if no global one exists yet. Only the layers made here are
        // released, so layers set up elsewhere are left alone.
        if (globalOS == nullptr) {
            os = new MacOS();
            globalOS = os;
            os->retain(true);
        }
        if (globalGraphics == nullptr) {
            graphics = new GraphicsAPI(60);
            globalGraphics = graphics;
            graphics->retain(true);
        }
    }
    ~Layers() {
        if (graphics != nullptr) graphics->release(true);
        if (os != nullptr) os->release(true);
    }

private:
    OSApi* os = nullptr;
    GraphicsAPI* graphics = nullptr;
};

} // namespace

ScriptChecker::Report ScriptChecker::check(const std::string& scriptPath) {
    Report report;
    std::ifstream file(scriptPath, std::ios::binary);
    // An unreadable file gives a single finding with number 0, and readable stays false.
    if (!file) {
        report.findings.push_back({0, "cannot read the script"});
        return report;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    report.readable = true;
    const std::vector<AcceptedLine> lines = acceptedLines(bytes);
    // Returns before any engine object is built, so an empty script costs no layers.
    if (lines.empty()) {
        report.findings.push_back(
            {0, "the script has no line the engine would run: no plug-in is made from it"});
        return report;
    }

    // Built from the bytes in memory, so nothing is converted or written beside the script.
    std::vector<uint8_t> scrambled(bytes);
    // The engine is given the bytes in the form ScriptKeystream::apply produces. The copy keeps
    // bytes intact for the line listing already made.
    ScriptKeystream::apply(scrambled.data(), scrambled.size());
    QuietStandardOutput quiet;
    Layers layers;
    auto vm = std::make_unique<VirtualMachineGUI>(reinterpret_cast<const char*>(scrambled.data()),
                                                  static_cast<int32_t>(scrambled.size()), nullptr, 0);
    ScriptInterpreter& script = vm->getScript();

    // The second run is watched line by line; the first one made the instance what a host would get.
    std::vector<int32_t> bindingsBefore;
    // Attached only after construction, so only the reload run is observed. Entry k lines up with
    // acceptedLines[k] only if the engine visits the same lines in the same order.
    script.setLineObserver([&](ScriptInterpreter& s, const TextHolder&) {
        bindingsBefore.push_back(s.pending.bindings.size());
    });
    std::vector<std::string> bindingTexts;
    CapturedNames names;
    std::vector<std::pair<int32_t, std::string>> chain;
    // Copies the pending build state at the end of the run, while it is still complete.
    script.addRunEndHook([&](ScriptInterpreter& s) {
        for (const TextHolder& text : s.pending.bindings.texts) bindingTexts.emplace_back(text.getText());
        names.scriptVariables = s.pending.variableNames;
        names.parameters = s.pending.parameterNames;
        for (size_t i = 0; i < s.pending.effects.size() && i < s.pending.effectPaths.size(); ++i)
            chain.emplace_back(s.pending.effectPaths[i], s.pending.effects[i]->displayName.getText());
    });
    script.scriptLoaded = false;
    vm->reloadScript();
    // Detached so that nothing run later, such as the teardown, appends entries to bindingsBefore.
    script.setLineObserver(nullptr);
    names.audioVariables = vm->getAudioVariableNames();
    // The closing total gives the last line an upper bound for its bindings.
    bindingsBefore.push_back(static_cast<int32_t>(bindingTexts.size()));

    const TextHolder folder = scriptPathFolder(TextHolder(scriptPath.c_str()));
    ResourceNames resourceNames;
    for (size_t k = 0; k < lines.size(); ++k) {
        const AcceptedLine& line = lines[k];
        const TextHolder text(line.text.c_str());
        auto say = [&](const std::string& message) { report.findings.push_back({line.number, message}); };
        // A negative index means no keyword matched the line.
        const int32_t keywordIndex = script.commands().match(text);
        if (keywordIndex < 0) {
            const std::string word = leadingWord(line.text);
            const std::string nearest = nearestKeyword(word);
            say("unknown keyword '" + word + "'" +
                (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)") + ": the line is ignored");
            continue;
        }
        const std::string_view keyword = ScriptCommandTable::keywords()[static_cast<size_t>(keywordIndex)];
        if (!script.commands().hasHandler(keyword)) {
            say("'" + std::string(keyword) +
                "' is a keyword this engine does not act on: the line is ignored");
            continue;
        }
        const std::string after = textAfterArguments(text);
        if (!after.empty()) say("text '" + after + "' after the closing parenthesis is ignored");
        const std::vector<TextHolder> arguments = splitArguments(text);
        ArgumentCount count;
        // A failed count stops this line's checks, because the engine skips the line. Keywords
        // with no known range are not count-checked.
        if (argumentCountFor(keyword, count)) {
            const int32_t given = static_cast<int32_t>(arguments.size());
            if (given < count.minimum || given > count.maximum) {
                say("'" + std::string(keyword) + "' takes " + countText(count) + " argument(s), not " +
                    std::to_string(given) + ": the line is ignored");
                continue;
            }
        }
        if (k + 1 < bindingsBefore.size()) {
            for (int32_t b = bindingsBefore[k];
                 b < bindingsBefore[k + 1] && b < static_cast<int32_t>(bindingTexts.size()); ++b) {
                const std::string& expression = bindingTexts[static_cast<size_t>(b)];
                for (const std::string& problem : lintExpression(TextHolder(expression.c_str()), names))
                    say("expression '" + expression + "': " + problem);
            }
        }
        if ((keyword == "RegisterBitmap" || keyword == "RegisterFont") && !arguments.empty()) {
            const TextHolder path = pathInsideFolder(folder, arguments[0]);
            const std::string file = arguments[0].getText();
            std::string problem;
            // An empty path from pathInsideFolder means the name leads outside the script's
            // folder.
            if (path.isEmpty())
                problem = "file '" + file + "' lies outside the script's folder and is never read";
            else if (!fileExists(path))
                problem = "file '" + file + "' is not in the script's folder";
            else if (keyword == "RegisterFont")
                problem = fontImageProblem(path, arguments);
            if (!problem.empty()) say(problem);
        }
        // Runs after the file checks on registering lines too, so a name registered here counts
        // for later lines even if its file is missing.
        for (const std::string& finding : resourceNames.take(keyword, arguments)) say(finding);
    }

    const ScriptSettings& settings = script.settings;
    report.summary.push_back("Plug-in:    " + std::string(settings.pluginName.getText()) + " (" +
                             settings.shortName.getText() + "), by " + settings.vendor.getText() +
                             ", version " + std::to_string(settings.vendorVersion) + ", id '" +
                             fourCharacters(settings.uniqueId) + "'");
    const int32_t parameterCount = vm->getParameterCount();
    report.summary.push_back("Parameters: " + std::to_string(parameterCount));
    for (int32_t i = 0; i < parameterCount; ++i) {
        const AutomationParameter* parameter = vm->getAutomationParameter(i);
        if (parameter == nullptr) continue;
        report.summary.push_back("  " + std::to_string(i) + "  " + parameter->getName() + " [" +
                                 parameter->label.getText() + "]");
    }
    // Paths 0 to 6 are listed in order, with effects joined in the order the chain captured them.
    // Path 6 is labelled as working on the sum.
    for (int32_t path = 0; path <= 6; ++path) {
        std::string effects;
        for (const auto& [p, name] : chain)
            if (p == path) effects += (effects.empty() ? "" : " -> ") + name;
        if (!effects.empty())
            report.summary.push_back("Path " + std::to_string(path) +
                                     (path == 6 ? " (on the sum): " : ":      ") + effects);
    }
    if (chain.empty())
        report.summary.push_back("Effects:    none (the plug-in passes no audio through any effect)");
    // The instance is taken down here while standard output is still silenced and both layers
    // still exist.
    vm.reset();
    return report;
}

} // namespace TESK
