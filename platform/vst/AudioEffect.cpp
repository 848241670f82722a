/*
 * Bridges the host's C record to C++ virtuals. The constructor points the record's function slots
 * at static entries and stores this in its object field; each entry recovers the object from the
 * record, catches everything and forwards to a virtual. The dispatcher checks the host's arguments
 * before they reach the overridable hooks, and callHost passes this effect's own record on every
 * call back. The close opcode ends in the entry deleting the object together with its record, so
 * neither may be used after it.
 */
#include "platform/vst/AudioEffect.h"

#include "platform/vst/AEffEditor.h"
#include "platform/vst/HostText.h"

#include <cmath>
#include <limits>

namespace TESK {

namespace {

AudioEffect* effectBehind(AEffect* effect) {
    // Null for a null record; otherwise the object field set by the constructor.
    return effect ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

// Rates the engine can turn into integer frame counts without overflow; anything else is a host fault.
bool isUsableSampleRate(float rate) {
    // Example: 48000 passes; NaN, 0, -44100 and 2e7 fail, and the previous rate is kept.
    return std::isfinite(rate) && rate > 0.0f && rate <= 1.0e7f;
}

} // namespace

AudioEffect::AudioEffect(AudioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms > 0 ? numPrograms : 0),
      numParams(numParams > 0 ? numParams : 0) {
    cEffect.magic = kVstEffectMagic;
    cEffect.dispatcher = &AudioEffect::dispatchEntry;
    cEffect.process = &AudioEffect::processEntry;
    cEffect.setParameter = &AudioEffect::setParameterEntry;
    cEffect.getParameter = &AudioEffect::getParameterEntry;
    // The record reports the clamped counts, not the raw arguments.
    cEffect.numPrograms = this->numPrograms;
    cEffect.numParams = this->numParams;
    // Stereo in and out until a subclass calls setNumInputs or setNumOutputs.
    cEffect.numInputs = 2;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Every entry depends on this to find the object behind the record.
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::processReplacingEntry;
    cEffect.processDoubleReplacing = &AudioEffect::processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() {
    delete editor;
}

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float opt) {
    switch (opcode) {
        case EffectOpcode::open:
            open();
            return 0;
        case EffectOpcode::close:
            close(); // the entry deletes the object afterwards
            return 1;
        case EffectOpcode::setProgram:
            // value is a pointer-width integer; the range check also makes the narrowing cast
            // lossless. With 4 programs, 4 and -1 are ignored and the host still gets 0.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<std::int32_t>(value));
            return 0;
        case EffectOpcode::getProgram:
            return getProgram();
        case EffectOpcode::setProgramName:
            if (ptr) setProgramName(static_cast<const char*>(ptr));
            return 0;
        case EffectOpcode::getProgramName:
            return fillHostText(ptr, VstTextSize::programName, [&](char* text) {
                getProgramName(text);
                return 0;
            });
        case EffectOpcode::getParamLabel:
            return fillHostText(ptr, VstTextSize::paramText, [&](char* text) {
                getParameterLabel(index, text);
                return 0;
            });
        case EffectOpcode::getParamDisplay:
            return fillHostText(ptr, VstTextSize::paramText, [&](char* text) {
                getParameterDisplay(index, text);
                return 0;
            });
        case EffectOpcode::getParamName:
            return fillHostText(ptr, VstTextSize::paramText, [&](char* text) {
                getParameterName(index, text);
                return 0;
            });
        case EffectOpcode::setSampleRate:
            // An unusable rate is dropped silently; sampleRate keeps its previous value.
            if (isUsableSampleRate(opt)) setSampleRate(opt);
            return 0;
        case EffectOpcode::setBlockSize:
            // Where intptr_t is 64 bits, the upper bound keeps the cast exact; 2^32, for example,
            // is ignored.
            if (value >= 1 && value <= std::numeric_limits<std::int32_t>::max())
                setBlockSize(static_cast<std::int32_t>(value));
            return 0;
        case EffectOpcode::mainsChanged:
            // Any nonzero value means mains on. No state is kept, so repeated notices each reach
            // the hook.
            if (value)
                resume();
            else
                suspend();
            return 0;
        case EffectOpcode::editGetRect:
            // A null ptr is refused because getRect writes through it.
            if (!editor || !ptr) return 0;
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        case EffectOpcode::editOpen:
            // Answers 0 without an editor; otherwise the editor's own answer.
            return editor && editor->open(ptr) ? 1 : 0;
        case EffectOpcode::editClose:
            if (!editor) return 0;
            editor->close();
            return 1;
        case EffectOpcode::editIdle:
            if (editor) editor->idle();
            return 0;
        case EffectOpcode::getChunk: {
            if (!ptr) return 0;
            // A nonzero index asks for one program rather than the bank; negative sizes from a
            // subclass are reported as 0.
            const std::int32_t size = getChunk(static_cast<void**>(ptr), index != 0);
            return size > 0 ? size : 0;
        }
        case EffectOpcode::setChunk:
            // Refuses negative or oversized sizes and positive sizes without data; a null pointer
            // with size 0 still reaches setChunk.
            if (value < 0 || value > std::numeric_limits<std::int32_t>::max() || (!ptr && value > 0))
                return 0;
            return setChunk(ptr, static_cast<std::int32_t>(value), index != 0);
        default:
            return 0;
    }
}

void AudioEffect::setParameterAutomated(std::int32_t index, float value) {
    // The value is stored in the plug-in before the host hears of it.
    if (index < 0 || index >= numParams) return;
    setParameter(index, value);
    callHost(HostOpcode::automate, index, 0, nullptr, value);
}

void AudioEffect::processDoubleReplacing(double** /*inputs*/, double** outputs, std::int32_t frames) {
    if (!outputs) return;
    // Clears as many channels as the record declares, skipping null channel pointers; frames is
    // never negative here because the entry drops such calls.
    for (std::int32_t channel = 0; channel < cEffect.numOutputs; ++channel)
        if (double* out = outputs[channel])
            for (std::int32_t i = 0; i < frames; ++i) out[i] = 0.0;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    // Passing the held editor again keeps it; passing null deletes the old one and clears the
    // flag.
    if (editor != newEditor) delete editor;
    editor = newEditor;
    setFlag(EffectFlag::hasEditor, editor != nullptr);
}

void AudioEffect::masterIdle() {
    callHost(HostOpcode::idle);
}

std::int32_t AudioEffect::getMasterVersion() {
    // The host's pointer-width answer is narrowed to 32 bits.
    return static_cast<std::int32_t>(callHost(HostOpcode::version));
}

std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                    float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// The entries below are what the host calls through the record. Exceptions stop here: unwinding into the
// host's C frames would abort the host.

std::intptr_t AudioEffect::dispatchEntry(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt) {
    AudioEffect* self = effectBehind(effect);
    if (!self) return 0;
    // Close runs the dispatcher, then deletes the object even when close threw, and answers 1
    // either way.
    if (opcode == EffectOpcode::close) {
        try {
            self->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) {
        }
        // The record is a member, so it goes with the object; the destructor also deletes the
        // editor.
        delete self;
        return 1;
    }
    try {
        return self->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void AudioEffect::processEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    AudioEffect* self = effectBehind(effect);
    // Negative frame counts never reach the subclass; zero does.
    if (!self || frames < 0) return;
    try {
        self->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void AudioEffect::processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                        std::int32_t frames) {
    AudioEffect* self = effectBehind(effect);
    if (!self || frames < 0) return;
    try {
        self->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void AudioEffect::processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                              std::int32_t frames) {
    AudioEffect* self = effectBehind(effect);
    if (!self || frames < 0) return;
    try {
        self->processDoubleReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void AudioEffect::setParameterEntry(AEffect* effect, std::int32_t index, float value) {
    AudioEffect* self = effectBehind(effect);
    if (!self) return;
    try {
        self->setParameter(index, value);
    } catch (...) {
    }
}

// 0 for a missing object or a throwing getter.
float AudioEffect::getParameterEntry(AEffect* effect, std::int32_t index) {
    AudioEffect* self = effectBehind(effect);
    if (!self) return 0.0f;
    try {
        return self->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

} // namespace TESK
