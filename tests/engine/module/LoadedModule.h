#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace TESK {

// The built plug-in module loaded the way hosts load it: dlopen, VSTPluginMain with a host callback, and
// from then on only the effect record. The callback answers the version, the sample rate and block size set
// here, and time info when `timeInfoFlags` is not negative; it records the automation calls. One module
// per test program (the callback reaches it through a process-wide pointer).
class LoadedModule {
public:
    explicit LoadedModule(const std::string& path) {
        active() = this;
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            entry = reinterpret_cast<PluginEntryFunction>(dlsym(library, "VSTPluginMain"));
    }
    ~LoadedModule() {
        if (library != nullptr) dlclose(library);
        active() = nullptr;
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool isLoaded() const { return entry != nullptr; }
    AEffect* createInstance() { return entry != nullptr ? entry(&LoadedModule::callback) : nullptr; }

    static intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                             void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    static std::string text(AEffect* effect, int32_t opcode, int32_t index = 0) {
        char buffer[256] = {};
        dispatch(effect, opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    static void close(AEffect* effect) { dispatch(effect, EffectOpcode::close); }
    // The chunk as the host would copy it right away; empty when none was given.
    static std::vector<uint8_t> chunk(AEffect* effect, bool program) {
        void* data = nullptr;
        const intptr_t size = dispatch(effect, EffectOpcode::getChunk, program ? 1 : 0, 0, &data);
        if (size <= 0 || data == nullptr) return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    static intptr_t restore(AEffect* effect, std::vector<uint8_t> bytes, bool program) {
        return dispatch(effect, EffectOpcode::setChunk, program ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                        bytes.data());
    }

    float sampleRate = 48000.0f;
    int32_t blockSize = 512;
    int32_t timeInfoFlags = -1; // negative: the host has no time info
    VstTimeInfo timeInfo{};
    std::vector<int32_t> automatedIndices; // begin edit, automate and end edit, in order

private:
    static LoadedModule*& active() {
        static LoadedModule* module = nullptr;
        return module;
    }
    static intptr_t callback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float) {
        LoadedModule* self = active();
        if (self == nullptr) return 0;
        switch (opcode) {
            case HostOpcode::version:
                return kVstInterfaceVersion;
            case HostOpcode::getSampleRate:
                return static_cast<intptr_t>(self->sampleRate);
            case HostOpcode::getBlockSize:
                return self->blockSize;
            case HostOpcode::getTime:
                if (self->timeInfoFlags < 0) return 0;
                self->timeInfo.flags = self->timeInfoFlags;
                return reinterpret_cast<intptr_t>(&self->timeInfo);
            case HostOpcode::automate:
            case HostOpcode::beginEdit:
            case HostOpcode::endEdit:
                self->automatedIndices.push_back(index);
                return 1;
            default:
                return 0;
        }
    }

    void* library = nullptr;
    PluginEntryFunction entry = nullptr;
};

} // namespace TESK
