// tesk-host: renders a WAV file through a VST 2.4 plug-in module offline. See HostOptions::usage.
// Exit status: 0 done, 1 failed (the reason is on stderr), 2 bad command line.

#include "tools/host/BundleDiagnosis.h"
#include "tools/host/EditorPicture.h"
#include "tools/host/HostOptions.h"
#include "tools/host/OutputPaths.h"
#include "tools/host/PluginHost.h"
#include "tools/host/audio/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace TESK {
namespace {

// Caps both the state file readChunkFile accepts and the memory it grows to, at 256 MiB.
constexpr std::size_t kMaxChunkBytes = 256u << 20; // a state larger than this is no state

// Prints the reason with the program's prefix and returns exit status 1, so callers can return its
// result directly.
int fail(const std::string& reason) {
    std::fprintf(stderr, "tesk-host: %s\n", reason.c_str());
    return 1;
}

// Reads the whole file in 64 KiB blocks, checking the cap before each append so the vector never
// grows past kMaxChunkBytes; an empty file is refused because it would give the plug-in no state.
bool readChunkFile(const std::string& path, std::vector<std::uint8_t>& chunk, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    chunk.clear();
    std::uint8_t block[65536];
    std::size_t got;
    // fread returns 0 both at end of file and on error; ferror below tells the two apart.
    while ((got = std::fread(block, 1, sizeof(block), file.get())) > 0) {
        if (chunk.size() + got > kMaxChunkBytes) {
            error = path + " is too large for a state chunk";
            return false;
        }
        chunk.insert(chunk.end(), block, block + got);
    }
    if (std::ferror(file.get())) {
        error = "cannot read " + path;
        return false;
    }
    if (chunk.empty()) {
        error = path + " is empty";
        return false;
    }
    return true;
}

bool writeChunkFile(const std::string& path, const std::vector<std::uint8_t>& chunk, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    // fclose is checked as well as fwrite, because buffered bytes are written out at close and a
    // failure may only show there.
    const bool written = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Reads the 32-bit id most significant byte first as four characters, so 0x41424344 gives 'ABCD';
// bytes outside printable ASCII show as '?'.
std::string fourCharacterText(std::int32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

const char* categoryName(std::intptr_t category) {
    static const char* const names[] = {"unknown",     "effect",      "synth",       "analysis",
                                        "mastering",   "spatializer", "room effect", "surround effect",
                                        "restoration", "offline",     "shell",       "generator"};
    // Indexes the table by the plug-in's answer: 1 gives 'effect' and 11 'generator', while
    // negatives and 12 or more print as 'other'.
    return category >= 0 && category < 12 ? names[category] : "other";
}

// Each text request passes the interface's size for that field, and parameter values are read
// live, so the listing shows any state and settings applied before it.
void printIdentity(PluginHost& host, const std::string& modulePath) {
    const AEffect& e = host.effect();
    std::printf("Module:     %s\n", modulePath.c_str());
    std::printf("Effect:     %s\n",
                host.text(EffectOpcode::getEffectName, 0, VstTextSize::effectName).c_str());
    std::printf("Vendor:     %s\n",
                host.text(EffectOpcode::getVendorString, 0, VstTextSize::vendorString).c_str());
    std::printf("Product:    %s\n",
                host.text(EffectOpcode::getProductString, 0, VstTextSize::productString).c_str());
    std::printf("Version:    %ld\n", static_cast<long>(host.dispatch(EffectOpcode::getVendorVersion)));
    std::printf("Unique id:  '%s' (0x%08X)\n", fourCharacterText(e.uniqueID).c_str(),
                static_cast<unsigned>(e.uniqueID));
    const std::intptr_t category = host.dispatch(EffectOpcode::getPlugCategory);
    std::printf("Category:   %s (%ld)\n", categoryName(category), static_cast<long>(category));
    std::printf("Audio:      %d in, %d out, latency %d frames\n", e.numInputs, e.numOutputs, e.initialDelay);
    std::printf("Flags:     %s%s%s%s\n", (e.flags & EffectFlag::hasEditor) ? " editor" : "",
                (e.flags & EffectFlag::canReplacing) ? " replacing" : "",
                (e.flags & EffectFlag::programChunks) ? " chunks" : "",
                (e.flags & EffectFlag::isSynth) ? " synth" : "");
    std::printf("Programs:   %d\n", e.numPrograms);
    std::printf("Parameters: %d\n", e.numParams);
    for (std::int32_t i = 0; i < e.numParams; ++i) {
        const std::string name = host.text(EffectOpcode::getParamName, i, VstTextSize::paramText);
        const std::string display = host.text(EffectOpcode::getParamDisplay, i, VstTextSize::paramText);
        const std::string label = host.text(EffectOpcode::getParamLabel, i, VstTextSize::paramText);
        // The normalized value is printed with six decimals, beside the plug-in's own display text
        // and unit label.
        std::printf("  %3d  %-8s %.6f  %s %s\n", i, name.c_str(), static_cast<double>(host.getParameter(i)),
                    display.c_str(), label.c_str());
    }
}

// Converts a level to dBFS: 1.0 gives 0, 0.5 about -6.02, and silence gives negative infinity,
// which printf shows as -inf.
double decibels(double level) {
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

// Every file the run will write can be written, and none of them is the input: checked before anything is
// loaded, so a long render never ends in a file it cannot write or in a lost input.
bool checkOutputs(const HostOptions& options, std::string& error) {
    // Each path is checked for writability and against the input; an empty path means that file is
    // not written at all.
    for (const std::string* path : {&options.outputPath, &options.saveChunkPath}) {
        if (path->empty()) continue;
        if (!OutputPaths::canWrite(*path, error)) return false;
        if (!options.inputPath.empty() && OutputPaths::sameFile(*path, options.inputPath)) {
            error = "refusing to write over the input " + options.inputPath;
            return false;
        }
    }
    // Plain string equality is tried first because sameFile needs both files to exist, so two
    // identical paths to a file not yet created are still caught.
    if (!options.outputPath.empty() && !options.saveChunkPath.empty() &&
        (options.outputPath == options.saveChunkPath ||
         OutputPaths::sameFile(options.outputPath, options.saveChunkPath))) {
        error = "the output and the saved state would be the same file";
        return false;
    }
    return true;
}

// Peak of the finite samples only, matching how render measures the output's peak.
double peakOf(const AudioFile& audio) {
    double peak = 0.0;
    for (float s : audio.samples)
        if (std::isfinite(s)) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

int run(const HostOptions& options) {
    std::string error;
    // With no input, the run only loads the plug-in and applies state and parameters, then may
    // print info, draw the editor or save the state.
    const bool rendering = !options.inputPath.empty();
    // Done before any loading, so a bad output path costs no time.
    if (!checkOutputs(options, error)) return fail(error);
    AudioFile input;
    if (rendering && !AudioFile::load(options.inputPath, input, error)) return fail(error);
    const std::size_t inputFrames = input.frames();
    // The rate is chosen in this order: the command line's, else the input's, else 44100 Hz; the
    // plug-in is opened at it.
    const std::uint32_t sampleRate = options.sampleRate > 0 ? static_cast<std::uint32_t>(options.sampleRate)
                                     : rendering            ? input.sampleRate
                                                            : 44100u;

    // Before the module makes its first instance, which chooses how it draws.
    if (!options.editorPicturePath.empty()) requestSoftwareEditor();
    PluginHost host;
    // Both calls come before load, because the plug-in may ask for time, rate or block size while
    // it is created and opened.
    host.setTransport(options.tempo, options.playing);
    host.setAudioSettings(static_cast<float>(sampleRate), options.blockSize);
    if (!host.load(options.modulePath, error)) {
        // The host's load error may get a further explanation of the module path appended to it.
        const std::string reason = BundleDiagnosis::refusalReason(options.modulePath);
        return fail(reason.empty() ? error : error + ": " + reason);
    }
    const std::string bundleNote = BundleDiagnosis::note(options.modulePath);
    if (!bundleNote.empty()) std::printf("Note:       %s\n", bundleNote.c_str());

    if (!options.loadChunkPath.empty()) {
        std::vector<std::uint8_t> chunk;
        // The state chunk goes in before the individual parameters, so a parameter setting
        // overrides the value the chunk gave that parameter.
        if (!readChunkFile(options.loadChunkPath, chunk, error) || !host.setChunk(chunk, error))
            return fail(error);
    }
    for (const auto& setting : options.parameters) {
        std::int32_t index = 0;
        if (!host.findParameter(setting.key, index, error)) return fail(error);
        host.setParameter(index, setting.value);
    }
    // Printed after state and parameters are applied, so the listing shows their effect.
    if (options.printInfo) printIdentity(host, options.modulePath);

    if (!options.editorPicturePath.empty()) {
        int width = 0;
        int height = 0;
        if (!saveEditorPicture(host, options.editorPicturePath, options.guiTicks, width, height, error))
            return fail(error);
        std::printf("Editor:     %d x %d pixels after %d GUI tick(s) -> %s\n", width, height,
                    options.guiTicks, options.editorPicturePath.c_str());
    }

    if (rendering) {
        // The same choice as sampleRate when rendering.
        const std::uint32_t rate =
            options.sampleRate > 0 ? static_cast<std::uint32_t>(options.sampleRate) : input.sampleRate;
        // Tail length in frames: 1.5 s at 48000 Hz is 72000 frames, and for a stereo input 144000
        // zero samples are appended after it.
        const auto tailFrames = static_cast<std::size_t>(std::llround(options.tailSeconds * rate));
        // Summed in 64 bits and checked against the loader's limit before the resize allocates.
        if (static_cast<std::uint64_t>(input.samples.size()) +
                tailFrames * static_cast<std::uint64_t>(input.channels) >
            AudioFile::kMaxSamples)
            return fail("the input and its tail are too long to render at once");
        input.samples.resize(input.samples.size() + tailFrames * static_cast<std::size_t>(input.channels),
                             0.0f);
        AudioFile output;
        RenderReport report;
        if (!host.render(input, output, report, error)) return fail(error);
        // sameAsInput keeps the format render copied from the input.
        switch (options.outputFormat) {
            case HostOptions::OutputFormat::pcm16:
                output.format = AudioFile::Format::pcm16;
                break;
            case HostOptions::OutputFormat::pcm24:
                output.format = AudioFile::Format::pcm24;
                break;
            case HostOptions::OutputFormat::float32:
                output.format = AudioFile::Format::float32;
                break;
            case HostOptions::OutputFormat::sameAsInput:
                break;
        }
        if (!output.save(options.outputPath, error)) return fail(error);
        std::printf("Rendered:   %zu frames at %u Hz, %d channel(s), blocks of %d frames -> %s\n",
                    report.frames, sampleRate, output.channels, options.blockSize,
                    options.outputPath.c_str());
        // Compared with the input's own rate, because a different chosen rate relabels the samples
        // instead of resampling them.
        if (sampleRate != input.sampleRate)
            std::printf("Note:       the input is at %u Hz; its samples were taken at %u Hz, not resampled\n",
                        input.sampleRate, sampleRate);
        std::printf("Output:     peak %.2f dBFS, RMS %.2f dBFS, %zu non-finite sample(s)\n",
                    decibels(report.peak), decibels(report.rms), report.nonFiniteSamples);
        std::printf("CPU time:   %.6f s per second of audio\n", report.cpuSecondsPerSecond);
        // inputFrames was taken before the tail was appended, so it is the file's own length.
        if (tailFrames > 0)
            std::printf("Tail:       %zu frames of silence after the input's %zu\n", tailFrames, inputFrames);
        // Plug-in inputs wrap around the file's channels, so only a file with more channels than
        // inputs has channels go unused.
        if (input.channels > host.effect().numInputs)
            std::printf(
                "Note:       the input has %d channels; the plug-in takes %d, the rest were dropped\n",
                input.channels, host.effect().numInputs);
        // Silent output from an input with signal is only warned about; the run still succeeds.
        if (peakOf(input) > 0.0 && report.peak == 0.0)
            std::fprintf(stderr, "tesk-host: warning: the input has signal but the output is silent\n");
        if (host.effect().numOutputs > 2)
            std::printf("Note:       only the first two of %d outputs were written\n",
                        host.effect().numOutputs);
    }

    // Saved after the render, so the state is what the plug-in holds at the end of the run.
    if (!options.saveChunkPath.empty()) {
        std::vector<std::uint8_t> chunk;
        if (!host.getChunk(chunk, error) || !writeChunkFile(options.saveChunkPath, chunk, error))
            return fail(error);
        std::printf("State:      %zu bytes -> %s\n", chunk.size(), options.saveChunkPath.c_str());
    }
    // Closed explicitly before returning, though the destructor would also close it.
    host.close();
    return 0;
}

} // namespace
} // namespace TESK

int main(int argc, char** argv) {
    TESK::HostOptions options;
    std::string error;
    // Command-line errors exit with 2 and print the usage text, and help exits with 0, both before
    // anything is loaded.
    if (!TESK::HostOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "tesk-host: %s\n\n%s", error.c_str(), TESK::HostOptions::usage());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(TESK::HostOptions::usage(), stdout);
        return 0;
    }
    return TESK::run(options);
}
