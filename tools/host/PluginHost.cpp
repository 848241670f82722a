/*
 * Drives one VST 2.4 module from loading to a finished render. load opens the shared library, asks
 * VSTPluginMain for the effect record, checks it and opens the plug-in. After that, text,
 * parameter, chunk and render calls all go through the record's dispatcher or its function
 * pointers. The plug-in calls back into audioMaster, which finds the host through the static
 * active pointer and answers from the tempo, transport, rate and block-size fields and from the
 * timeInfo record that updateTimeInfo rebuilds. setTransport and setAudioSettings come before
 * load; close, also run by load and the destructor, undoes load, and the methods that dereference
 * plugin need a successful load first.
 */
#include "tools/host/PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dlfcn.h>

namespace TESK {

namespace {

// Limits on what a record may claim before the host sizes buffers from it.
constexpr std::int32_t kMaxPins = 64;
// Bounds numParams, which findParameter and the info listing loop over, calling the plug-in once
// per index.
constexpr std::int32_t kMaxParameters = 1000000;

// Process CPU time in seconds, counting every thread of the process; render takes the difference
// around each processReplacing call, so time the plug-in spends outside that call is not counted.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

// Set by the newest constructor and read by audioMaster, which has no other way to find its host;
// with two hosts alive the callback answers for the later one.
PluginHost* PluginHost::active = nullptr;

PluginHost::PluginHost() {
    active = this;
}

// Clears the pointer only when it still names this host, so destroying an older host leaves a
// newer one reachable.
PluginHost::~PluginHost() {
    close();
    if (active == this) active = nullptr;
}

// Rebuilds the time info at frame 0 with the changed-transport flag, so a plug-in asking for time
// before the first render block already sees this tempo and state.
void PluginHost::setTransport(double newTempo, bool isPlaying) {
    tempo = newTempo;
    playing = isPlaying;
    updateTimeInfo(0.0, true);
}

// Rebuilt here too, because the time info carries the sample rate; the setSampleRate and
// setBlockSize opcodes themselves are sent only from load.
void PluginHost::setAudioSettings(float rate, std::int32_t frames) {
    sampleRate = rate;
    blockSize = frames;
    updateTimeInfo(0.0, true);
}

bool PluginHost::load(const std::string& modulePath, std::string& error) {
    // Any earlier module is closed first, so one host holds at most one plug-in.
    close();
    // A bare name would send dlopen searching the library path; the user means a file here.
    const std::string path = modulePath.find('/') == std::string::npos ? "./" + modulePath : modulePath;
    // RTLD_NOW resolves every symbol at once, so a module with unresolved imports fails here with
    // dlerror's reason rather than partway through a run; RTLD_LOCAL keeps its symbols out of
    // lookups made for other modules.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = "cannot load " + modulePath + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    auto entry = reinterpret_cast<PluginEntryFunction>(dlsym(library, "VSTPluginMain"));
    if (!entry) {
        error = modulePath + " has no VSTPluginMain: not a VST 2.4 module";
        return false;
    }
    // The plug-in may call audioMaster from inside this call, which is why active and the time
    // info are already set up by this point.
    AEffect* effect = entry(&PluginHost::audioMaster);
    if (!effect) {
        error = "the plug-in refused to start (VSTPluginMain gave no effect)";
        return false;
    }
    if (effect->magic != kVstEffectMagic || !effect->dispatcher) {
        // Nothing in such a record can be trusted, not even its close: leave it and the module alone.
        library = nullptr;
        error = "VSTPluginMain gave no VST 2.4 effect record (wrong magic number)";
        return false;
    }
    // Stored before the count check so that close, on the refusal path, sends the plug-in close
    // and unloads the module.
    plugin = effect;
    // For example, 2 in, 2 out and 10 parameters pass, while 65 outputs or a negative parameter
    // count is refused before render or findParameter size anything from them.
    if (effect->numInputs < 0 || effect->numInputs > kMaxPins || effect->numOutputs < 0 ||
        effect->numOutputs > kMaxPins || effect->numParams < 0 || effect->numParams > kMaxParameters ||
        effect->numPrograms < 0) {
        error = "the plug-in's record claims implausible counts (" + std::to_string(effect->numInputs) +
                " in, " + std::to_string(effect->numOutputs) + " out, " + std::to_string(effect->numParams) +
                " parameters)";
        close();
        return false;
    }
    // Open first, then the rate in the float argument and the block size in the integer value, the
    // order a plug-in is set up in before processing.
    dispatch(EffectOpcode::open);
    dispatch(EffectOpcode::setSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(EffectOpcode::setBlockSize, 0, blockSize);
    return true;
}

// Each step tests its own pointer and both are cleared, so a call before any load, or a second
// call, does nothing.
void PluginHost::close() {
    if (plugin) dispatch(EffectOpcode::close);
    plugin = nullptr;
    if (library) dlclose(library);
    library = nullptr;
}

std::intptr_t PluginHost::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                   float opt) {
    // With no plug-in loaded, every request returns 0, which setChunk for one treats as rejection.
    return plugin ? plugin->dispatcher(plugin, opcode, index, value, ptr, opt) : 0;
}

std::string PluginHost::text(std::int32_t opcode, std::int32_t index, std::size_t capacity) {
    // Roomier than the interface asks, as hosts give, so a careless plug-in does not overwrite the stack.
    char buffer[512] = {};
    dispatch(opcode, index, 0, buffer);
    // Forces a terminator at capacity - 1 whatever the plug-in wrote, so a longer answer is cut to
    // capacity - 1 characters; a capacity above 512 is capped at the buffer's size.
    buffer[std::min(capacity, sizeof(buffer)) - 1] = '\0';
    return buffer;
}

bool PluginHost::findParameter(const std::string& key, std::int32_t& index, std::string& error) {
    const std::int32_t count = plugin->numParams;
    // Digits-only keys are indices and anything else is a name; the empty key goes to the name
    // search and matches a parameter whose name is empty.
    if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most nine digits keeps stol well within range; with 10 parameters, '9' gives index 9,
        // '010' is refused, and a ten-digit key is refused before it is converted.
        if (key.size() > 9 || std::stol(key) >= count) {
            error = "parameter index " + key + " is out of range; the plug-in has " + std::to_string(count);
            return false;
        }
        index = static_cast<std::int32_t>(std::stol(key));
        return true;
    }
    // Names are compared exactly after text cuts them to the interface's size, and the first
    // parameter with that name wins.
    for (std::int32_t i = 0; i < count; ++i) {
        if (text(EffectOpcode::getParamName, i, VstTextSize::paramText) == key) {
            index = i;
            return true;
        }
    }
    error = "the plug-in has no parameter named '" + key + "' (names are cut to 7 characters; see --info)";
    return false;
}

// Calls the record's function pointer directly, not through dispatch, so a plug-in must be loaded;
// callers pass indices from findParameter or below numParams.
void PluginHost::setParameter(std::int32_t index, float value) {
    plugin->setParameter(plugin, index, value);
}

float PluginHost::getParameter(std::int32_t index) {
    return plugin->getParameter(plugin, index);
}

bool PluginHost::setChunk(const std::vector<std::uint8_t>& chunk, std::string& error) {
    // Only a note, not a refusal: the plug-in's answer to setChunk decides the outcome.
    if (!(plugin->flags & EffectFlag::programChunks))
        std::fprintf(stderr, "tesk-host: note: the plug-in does not declare chunk state; trying anyway\n");
    std::vector<std::uint8_t> copy = chunk; // the plug-in gets a buffer it may read while we keep ours
    if (dispatch(EffectOpcode::setChunk, 0, static_cast<std::intptr_t>(copy.size()), copy.data()) == 0) {
        error = "the plug-in did not accept the state chunk";
        return false;
    }
    return true;
}

bool PluginHost::getChunk(std::vector<std::uint8_t>& chunk, std::string& error) {
    void* data = nullptr;
    // The plug-in writes a pointer to memory it owns into data and returns the size; a size of
    // zero or less, or a null pointer, is reported as no state.
    const std::intptr_t size = dispatch(EffectOpcode::getChunk, 0, 0, &data);
    if (size <= 0 || !data) {
        error = "the plug-in gave no state chunk";
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Copied into chunk at once, so the result no longer depends on the plug-in's buffer after
    // this returns.
    chunk.assign(bytes, bytes + size);
    return true;
}

void PluginHost::updateTimeInfo(double framesDone, bool first) {
    // Quarter notes elapsed at the set tempo: at 44100 Hz and 120 BPM, 88200 frames are 2 s, or 4
    // quarter notes, so the bar starts at 4; 66150 frames give 3 quarter notes and a bar start of
    // 0, always in the fixed 4/4 meter.
    const double quarterNotes = framesDone / sampleRate * tempo / 60.0;
    // Starts from a zeroed record each time, so only the fields set below, with their flags, are
    // valid.
    timeInfo = VstTimeInfo{};
    timeInfo.samplePos = framesDone;
    timeInfo.sampleRate = sampleRate;
    timeInfo.ppqPos = quarterNotes;
    timeInfo.tempo = tempo;
    timeInfo.barStartPos = std::floor(quarterNotes / 4.0) * 4.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    // transportChanged is set only when first is true: after a setting change and on the first
    // block of a render.
    timeInfo.flags = TimeInfoFlag::ppqPosValid | TimeInfoFlag::tempoValid | TimeInfoFlag::barsValid |
                     TimeInfoFlag::timeSigValid | (playing ? TimeInfoFlag::transportPlaying : 0) |
                     (first ? TimeInfoFlag::transportChanged : 0);
}

bool PluginHost::render(const AudioFile& input, AudioFile& output, RenderReport& report, std::string& error) {
    // Both refusals come before any buffer or output is touched, so output stays as it was.
    if (!plugin->processReplacing || !(plugin->flags & EffectFlag::canReplacing)) {
        error = "the plug-in cannot process in replacing mode, the only mode of VST 2.4 hosts";
        return false;
    }
    if (plugin->numOutputs == 0) {
        error = "the plug-in has no audio outputs";
        return false;
    }
    // These counts passed load's checks, so they lie in 0..kMaxPins and the casts cannot wrap.
    const std::size_t inputs = static_cast<std::size_t>(plugin->numInputs);
    const std::size_t outputs = static_cast<std::size_t>(plugin->numOutputs);
    const std::size_t frames = input.frames();
    const std::size_t fileChannels = static_cast<std::size_t>(input.channels);
    // At most a stereo file is written; a plug-in with one output gives a mono file.
    const std::size_t keptChannels = std::min<std::size_t>(outputs, 2);
    const std::size_t block = static_cast<std::size_t>(blockSize);

    // One buffer per pin; the plug-in reads and writes through these pointers.
    std::vector<std::vector<float>> inputBuffers(inputs, std::vector<float>(block)),
        outputBuffers(outputs, std::vector<float>(block));
    // One more slot than pins, left null, so each pointer array ends in a null entry and is never
    // empty, even with no inputs.
    std::vector<float*> inputPointers(inputs + 1, nullptr), outputPointers(outputs + 1, nullptr);
    for (std::size_t c = 0; c < inputs; ++c) inputPointers[c] = inputBuffers[c].data();
    for (std::size_t c = 0; c < outputs; ++c) outputPointers[c] = outputBuffers[c].data();

    // The output is labeled with the host's rate, which may differ from the input's, without any
    // resampling.
    output.sampleRate = static_cast<std::uint32_t>(sampleRate);
    output.channels = static_cast<int>(keptChannels);
    output.format = input.format;
    output.samples.assign(frames * keptChannels, 0.0f);

    // Resume and start before the first block, then stop and suspend after the last, bracketing
    // all processing.
    dispatch(EffectOpcode::mainsChanged, 0, 1);
    dispatch(EffectOpcode::startProcess);
    double cpuUsed = 0.0;
    // Blocks of blockSize frames with a shorter last one: with 512-frame blocks, 1300 frames run
    // as 512, 512 and 276.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(block, frames - done);
        // Plug-in input c reads file channel c mod fileChannels, so a mono file feeds the same
        // signal to both inputs of a stereo plug-in, and file channels beyond the plug-in's inputs
        // are not read.
        for (std::size_t c = 0; c < inputs; ++c)
            for (std::size_t i = 0; i < n; ++i)
                inputBuffers[c][i] = input.samples[(done + i) * fileChannels + c % fileChannels];
        // Cleared each block so outputs the plug-in leaves unwritten come out silent instead of
        // repeating the previous block.
        for (auto& buffer : outputBuffers) std::fill(buffer.begin(), buffer.end(), 0.0f);
        // Rebuilt before processing, so a getTime call from inside processReplacing sees this
        // block's start.
        updateTimeInfo(static_cast<double>(done), done == 0);

        const double before = cpuSeconds();
        plugin->processReplacing(plugin, inputPointers.data(), outputPointers.data(),
                                 static_cast<std::int32_t>(n));
        cpuUsed += cpuSeconds() - before;

        for (std::size_t c = 0; c < keptChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                output.samples[(done + i) * keptChannels + c] = outputBuffers[c][i];
        done += n;
    }
    dispatch(EffectOpcode::stopProcess);
    dispatch(EffectOpcode::mainsChanged, 0, 0);

    // The statistics cover the whole output, tail included; non-finite samples are counted but
    // left out of peak and RMS.
    report = RenderReport{};
    report.frames = frames;
    double sumOfSquares = 0.0;
    std::size_t finite = 0;
    for (float sample : output.samples) {
        if (!std::isfinite(sample)) {
            ++report.nonFiniteSamples;
            continue;
        }
        ++finite;
        report.peak = std::max(report.peak, std::fabs(static_cast<double>(sample)));
        sumOfSquares += static_cast<double>(sample) * sample;
    }
    // Root of the mean square over finite samples, or 0 when none are finite; samples 0.5 and -0.5
    // give 0.5.
    report.rms = finite ? std::sqrt(sumOfSquares / static_cast<double>(finite)) : 0.0;
    const double audioSeconds = static_cast<double>(frames) / sampleRate;
    // CPU seconds per second of audio: 0.5 s spent on 10 s of audio gives 0.05, and a zero-length
    // input reports 0.
    report.cpuSecondsPerSecond = audioSeconds > 0.0 ? cpuUsed / audioSeconds : 0.0;
    return true;
}

std::intptr_t PluginHost::audioMaster(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                                      float) {
    // The effect argument is ignored and the host is found through active; with no host alive,
    // every request is answered with 0.
    PluginHost* host = active;
    if (!host) return 0;
    switch (opcode) {
        case HostOpcode::version:
            return kVstInterfaceVersion;
        case HostOpcode::getTime:
            // The address of the host's own record, valid for the host's lifetime and rebuilt in
            // place before each block.
            return reinterpret_cast<std::intptr_t>(&host->timeInfo);
        case HostOpcode::getSampleRate:
            // The float rate is truncated to an integer, so 44100.0 answers 44100.
            return static_cast<std::intptr_t>(host->sampleRate);
        case HostOpcode::getBlockSize:
            return host->blockSize;
        default:
            return 0;
    }
}

} // namespace TESK
