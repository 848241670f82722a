/*
 * Turns the offline host's command line into a HostOptions, checking each value's range as it is
 * read and stopping at the first bad argument with a reason. parse fills a local copy and assigns
 * it to out only on success, so out is left as it was on failure. Positional arguments are
 * gathered and judged at the end, after all options. The two number helpers accept only text that
 * is wholly one number inside inclusive bounds.
 */
#include "tools/host/HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace TESK {

namespace {

bool parseInt(const std::string& text, long low, long high, int& out) {
    if (text.empty()) return false;
    // strtol sets errno only on failure, so errno is cleared first; a stale value would reject
    // good input.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A trailing character, as in '512k', leaves end short of the terminator and fails. The range
    // is checked on the long, so the narrowing cast below cannot overflow.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool parseDouble(const std::string& text, double low, double high, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod accepts 'inf' and 'nan', and isfinite rejects both. NaN needs this check because it
    // compares false with both bounds and would pass them.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < low || value > high) return false;
    out = value;
    return true;
}

} // namespace

const char* HostOptions::usage() {
    return "usage: tesk-host [options] MODULE [INPUT OUTPUT.wav]\n"
           "Loads a VST 2.4 plug-in module as a host does and renders the audio file INPUT (WAV, AIFF, "
           "FLAC,\n"
           "Ogg, ...) through it into the WAV file OUTPUT.wav.\n"
           "\n"
           "  -b, --block-size N     frames per processing call, 1..65536 (default 512)\n"
           "  -r, --sample-rate HZ   sample rate given to the plug-in, 8000..384000 (default: that of "
           "INPUT,\n"
           "                         or 44100); INPUT is not resampled, its samples are taken at this rate\n"
           "  -p KEY=VALUE           set a parameter before rendering; KEY is an index or the parameter's\n"
           "                         name, VALUE the normalised value 0..1; may be repeated\n"
           "  --load-chunk FILE      restore the plug-in's state from FILE before the parameters are set\n"
           "  --save-chunk FILE      save the plug-in's state to FILE after rendering\n"
           "  --tempo BPM            tempo reported to the plug-in, 1..999 (default 120)\n"
           "  --stopped              report the transport as stopped (default: playing)\n"
           "  --tail SECONDS         render this much silence after INPUT, so echoes and reverb tails\n"
           "                         are kept, 0..3600 (default 0)\n"
           "  --pcm16, --pcm24, --float  output sample format (default: the nearest to INPUT's)\n"
           "  --editor-png FILE      open the editor without a display (the engine's software drawing)\n"
           "                         after the state and parameters are set, and save it as a PNG\n"
           "  --gui-ticks N          GUI ticks (at 60 a second) the editor runs before the picture,\n"
           "                         0..100000 (default 1)\n"
           "  -i, --info             print the plug-in's identity and parameters\n"
           "  -h, --help             print this help\n";
}

// A later value of the same option replaces an earlier one.
bool HostOptions::parse(int argc, const char* const* argv, HostOptions& out, std::string& error) {
    HostOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take a value read it from the next argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        // Help does not end the loop: the rest is still parsed, and a bad argument after it still
        // fails.
        if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
        } else if (arg == "-i" || arg == "--info") {
            options.printInfo = true;
        } else if (arg == "--stopped") {
            options.playing = false;
        } else if (arg == "--pcm16") {
            options.outputFormat = OutputFormat::pcm16;
        } else if (arg == "--pcm24") {
            options.outputFormat = OutputFormat::pcm24;
        } else if (arg == "--float") {
            options.outputFormat = OutputFormat::float32;
        } else if (arg == "-b" || arg == "--block-size") {
            if (!value(text)) return false;
            if (!parseInt(text, 1, 65536, options.blockSize)) {
                error = "block size must be a whole number from 1 to 65536, not '" + text + "'";
                return false;
            }
        } else if (arg == "-r" || arg == "--sample-rate") {
            if (!value(text)) return false;
            if (!parseInt(text, 8000, 384000, options.sampleRate)) {
                error = "sample rate must be a whole number from 8000 to 384000, not '" + text + "'";
                return false;
            }
        } else if (arg == "--tempo") {
            if (!value(text)) return false;
            if (!parseDouble(text, 1.0, 999.0, options.tempo)) {
                error = "tempo must be a number from 1 to 999, not '" + text + "'";
                return false;
            }
        } else if (arg == "--tail") {
            if (!value(text)) return false;
            if (!parseDouble(text, 0.0, 3600.0, options.tailSeconds)) {
                error = "tail must be a number of seconds from 0 to 3600, not '" + text + "'";
                return false;
            }
        } else if (arg == "--editor-png") {
            if (!value(options.editorPicturePath)) return false;
        } else if (arg == "--gui-ticks") {
            if (!value(text)) return false;
            if (!parseInt(text, 0, 100000, options.guiTicks)) {
                error = "GUI ticks must be a whole number from 0 to 100000, not '" + text + "'";
                return false;
            }
        } else if (arg == "--load-chunk") {
            if (!value(options.loadChunkPath)) return false;
        } else if (arg == "--save-chunk") {
            if (!value(options.saveChunkPath)) return false;
        } else if (arg == "-p") {
            if (!value(text)) return false;
            // The last '=' splits, so a key may itself contain '=': 'Mix=Dry=0.5' gives key
            // 'Mix=Dry' and value 0.5. An empty key or an empty value fails.
            const auto equals = text.rfind('=');
            double parsed = 0.0;
            if (equals == std::string::npos || equals == 0 ||
                !parseDouble(text.substr(equals + 1), 0.0, 1.0, parsed)) {
                error = "-p wants KEY=VALUE with VALUE from 0 to 1, not '" + text + "'";
                return false;
            }
            // Each -p appends, so repeated keys all stay in order; the key is not checked here.
            options.parameters.push_back({text.substr(0, equals), static_cast<float>(parsed)});
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    // Help succeeds before the positional check, so '--help' alone gives an empty module path.
    if (options.showHelp) {
        out = options;
        return true;
    }
    // Two positionals, an input without an output, are refused.
    if (positional.size() != 1 && positional.size() != 3) {
        error = positional.empty() ? "no module given"
                                   : "give the module alone, or the module, an input and an output";
        return false;
    }
    options.modulePath = positional[0];
    if (positional.size() == 3) {
        options.inputPath = positional[1];
        options.outputPath = positional[2];
    } else if (options.saveChunkPath.empty() && options.editorPicturePath.empty()) {
        options.printInfo = true;
    }
    out = options;
    return true;
}

} // namespace TESK
