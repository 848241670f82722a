#pragma once

#include "platform/vst/VstAbi.h"
#include "tools/host/audio/AudioFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// What one render measured of the plug-in's output.
struct RenderReport {
    std::size_t frames = 0;
    std::size_t nonFiniteSamples = 0;
    double peak = 0.0;                // largest finite magnitude
    double rms = 0.0;                 // over the finite samples
    double cpuSecondsPerSecond = 0.0; // process CPU time spent in processing, per second of audio
};

// A host for one plug-in module, driving it only through its effect record, as any VST 2.4 host does: it
// loads the module, calls VSTPluginMain with its own callback, opens the plug-in, sets it up and feeds it
// blocks. The callback answers the interface version, time info (tempo and transport flags set here), the
// sample rate and the block size, and 0 to everything else. One PluginHost at a time per process, because
// the callback reaches it through a process-wide pointer. Single thread: the audio and dispatcher calls
// come from the caller's thread.
class PluginHost {
public:
    PluginHost();
    ~PluginHost(); // closes the plug-in and unloads the module
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // What the callback answers; set before load, which the plug-in may already ask.
    void setTransport(double tempo, bool playing);
    void setAudioSettings(float sampleRate, std::int32_t blockSize);

    // Loads the module, checks the record and opens the plug-in with the sample rate and block size.
    bool load(const std::string& modulePath, std::string& error);
    // Sends close and unloads; safe to call twice.
    void close();

    const AEffect& effect() const { return *plugin; }
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f);
    // A text request (names, labels, strings): given a roomy zeroed buffer, read up to capacity bytes.
    std::string text(std::int32_t opcode, std::int32_t index, std::size_t capacity);

    // Resolves a parameter by index (digits) or by the name the plug-in gives it.
    bool findParameter(const std::string& key, std::int32_t& index, std::string& error);
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index);

    bool setChunk(const std::vector<std::uint8_t>& chunk, std::string& error);
    bool getChunk(std::vector<std::uint8_t>& chunk, std::string& error);

    // Resumes the plug-in, runs the whole input through processReplacing in blocks and suspends it. Input
    // channel c of the plug-in gets file channel c mod the file's channels; the output has the plug-in's
    // outputs, at most two, at the host's sample rate (setAudioSettings), in the input's format.
    bool render(const AudioFile& input, AudioFile& output, RenderReport& report, std::string& error);

private:
    static std::intptr_t audioMaster(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                     std::intptr_t value, void* ptr, float opt);
    void updateTimeInfo(double framesDone, bool first);

    static PluginHost* active;

    void* library = nullptr;
    AEffect* plugin = nullptr;
    VstTimeInfo timeInfo{};
    double tempo = 120.0;
    bool playing = true;
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 512;
};

} // namespace TESK
