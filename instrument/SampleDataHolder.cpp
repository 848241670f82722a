/*
 * Holds one sample zone: its settings, its own copy of a WAV image, and the reads that play from
 * that copy. Settings live in a table of fields reached through hashes of their names.
 * setParameter and getParameter consult the container first and then the field. The constructor
 * registers the settings in row order for the editor unless zones are lightweight. Loading a wave,
 * from bytes or from a file by path, copies the image, takes the format, sample note and loop
 * points from its header, and points sampleData into the copy. The read methods choose
 * interpolation frames, fold positions into the loop and decode samples to floats; writeFrame
 * encodes the other way.
 */
#include "instrument/SampleDataHolder.h"

#include "core/hash/NameHash.h"
#include "core/os/OSApi.h"
#include "instrument/ApproxMath.h"
#include "instrument/ZoneClipboard.h"
#include "instrument/ZoneSwitches.h"
#include "widgets/controls/DebugParameterEditor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

namespace TESK {

// When true, registerParameter adds no editor rows and no editor buttons are built; fields stay
// reachable through findSetting all the same.
bool lightweightZones = true;
// When true, a wave without a sample note gets 60 instead of a pitch estimate.
bool skipPitchAnalysis = true;
// When true, setting the path with notify loads the file; otherwise the path is only remembered.
bool loadWaveOnPathSet = true;

namespace {

// Each entry's accessor returns a pointer to its member, so the table reaches fields by position,
// including those inside envelope.
#define ZONE_FIELD(member) [](SampleDataHolder& z) { return &z.member; }

// The parameter index of a setting is the hash of its name here, so renaming an entry changes the
// index under which setParameter and getParameter find it.
const SampleDataHolder::SettingInfo settingTable[SampleDataHolder::kSettingCount] = {
    {"Sample Note", 39, 0, 127, 1, 0.01f, 62, ZONE_FIELD(sampleNote)},
    {"Low Key", 2, 0, 127, 1, 1, 50, ZONE_FIELD(lowKey)},
    {"High Key", 1, 0, 127, 1, 1, 80, ZONE_FIELD(highKey)},
    {"Low Velocity", 4, 0, 127, 1, 1, 0, ZONE_FIELD(lowVelocity)},
    {"High Velocity", 3, 0, 127, 1, 1, 127, ZONE_FIELD(highVelocity)},
    {"Fixed tuning", 41, 0, 1, 1, 1, 0, ZONE_FIELD(fixedTuning)},
    {"Loop Start Point", 42, 0, 4.41e7f, 1000, 1, 0, ZONE_FIELD(loopStartPoint)},
    {"Loop End Point", 43, 0, 4.41e7f, 1000, 1, 0, ZONE_FIELD(loopEndPoint)},
    {"Loop Speed", 5, 0.05f, 10, 0.001f, 0.00001f, 1, ZONE_FIELD(loopSpeed)},
    {"Gain", 40, -60, 60, 1, 0.01f, 0, ZONE_FIELD(gain)},
    {"Loudness", 6, -1000, 1000, 0.001f, 0.00001f, 0, ZONE_FIELD(loudness)},
    {"Crossfade Up", 44, -60, 5, 0.1f, 0.01f, 0, ZONE_FIELD(crossfadeUp)},
    {"Crossfade Down", 45, -60, 5, 0.1f, 0.01f, 0, ZONE_FIELD(crossfadeDown)},
    {"Raw Crossfade Up", 46, 0, 10, 0.1f, 0.01f, 0, ZONE_FIELD(rawCrossfadeUp)},
    {"Raw Crossfade Down", 47, 0, 10, 0.1f, 0.01f, 0, ZONE_FIELD(rawCrossfadeDown)},
    {"Attack Velocity", 35, 0, 50, 0.01f, 0.01f, 0, ZONE_FIELD(attackVelocity)},
    {"Attack Coefficient", 36, 0, 50, 0.01f, 0.01f, 1, ZONE_FIELD(attackCoefficient)},
    {"Monophonic", 7, 0, 100, 1, 1, 0, ZONE_FIELD(monophonic)},
    {"MP Release Time", 8, 0, 50, 0.01f, 0.001f, 0.85f, ZONE_FIELD(mpReleaseTime)},
    {"MP Release Time (Velocity)", 9, 0, 50, 0.01f, 0.001f, 0, ZONE_FIELD(mpReleaseTimeVelocity)},
    {"MP Release Curvature", 10, 0, 50, 0.01f, 0.01f, 0.25f, ZONE_FIELD(mpReleaseCurvature)},
    {"Legato Limit Release", 11, 0, 50, 0.01f, 0.01f, 0.25f, ZONE_FIELD(legatoLimitRelease)},
    {"Legato Limit Attack", 12, 0, 50, 0.01f, 0.01f, 0.25f, ZONE_FIELD(legatoLimitAttack)},
    {"Min Portamento Time", 14, 0, 10, 0.01f, 0.01f, 0, ZONE_FIELD(minPortamentoTime)},
    {"Max Portamento Time", 15, 0, 10, 0.01f, 0.01f, 0.05f, ZONE_FIELD(maxPortamentoTime)},
    {"MP Start Time", 16, 0, 10, 0.01f, 0.001f, 0, ZONE_FIELD(mpStartTime)},
    {"MP Portamento Start Time", 17, 0, 10, 0.01f, 0.001f, 0, ZONE_FIELD(mpPortamentoStartTime)},
    {"MP Min Attack Time", 18, 0, 10, 0.01f, 0.001f, 0.1f, ZONE_FIELD(mpMinAttackTime)},
    {"MP Max Attack Time", 19, 0, 10, 0.01f, 0.001f, 0.1f, ZONE_FIELD(mpMaxAttackTime)},
    {"MP Attack Curvature", 20, 0, 10, 0.01f, 0.01f, 1, ZONE_FIELD(mpAttackCurvature)},
    {"MP Attack Coefficient", 21, 0, 50, 0.01f, 0.01f, 1, ZONE_FIELD(mpAttackCoefficient)},
    {"Portamento Velocity Limit", 22, 0, 127, 1, 1, 127, ZONE_FIELD(portamentoVelocityLimit)},
    {"Portamento Curve", 23, 0.01f, 10, 0.01f, 0.01f, 1, ZONE_FIELD(portamentoCurve)},
    {"MP Release Delay", 24, 0, 1, 0.01f, 0.001f, 0, ZONE_FIELD(mpReleaseDelay)},
    {"MP Alt. Start Time", 25, 0, 20, 0.01f, 0.0001f, 0, ZONE_FIELD(mpAltStartTime)},
    {"MP Legato Start Time", 26, 0, 20, 0.01f, 0.0001f, 0, ZONE_FIELD(mpLegatoStartTime)},
    {"Legato Velocity Limit", 27, 0, 127, 1, 1, 127, ZONE_FIELD(legatoVelocityLimit)},
    {"Default Start Time", 48, 0, 20, 0.1f, 0.001f, 0, ZONE_FIELD(defaultStartTime)},
    {"Parameter Speed", 13, 0, 1, 0.001f, 0.001f, 0.05f, ZONE_FIELD(parameterSpeed)},
    {"Start Time Velocity Dependence", 37, 0, 50, 0.01f, 0.01f, 0, ZONE_FIELD(startTimeVelocityDependence)},
    {"Noisy Sample", 49, 0, 1, 1, 1, 0, ZONE_FIELD(noisySample)},
    {"Attack Time", 28, 0, 50, 0.01f, 0.001f, 0, ZONE_FIELD(envelope.attackTime)},
    {"Decay Time", 29, 0, 50, 0.01f, 0.01f, 1.5f, ZONE_FIELD(envelope.decayTime)},
    {"Sustain Level", 30, 0, 1, 0.01f, 0.01f, 1, ZONE_FIELD(envelope.sustainLevel)},
    {"Release Time", 31, 0.01f, 50, 0.01f, 0.01f, 0.75f, ZONE_FIELD(envelope.releaseTime)},
    {"Attack Curvature", 32, 0.01f, 100, 0.1f, 0.01f, 3, ZONE_FIELD(envelope.attackCurvature)},
    {"Decay Curvature", 33, 0.01f, 100, 0.1f, 0.01f, 0.5f, ZONE_FIELD(envelope.decayCurvature)},
    {"Release Curvature", 34, 0.01f, 100, 0.1f, 0.01f, 2, ZONE_FIELD(envelope.releaseCurvature)},
    {"Hold For Loop", 38, 0, 1, 1, 1, 0, ZONE_FIELD(envelope.holdForLoop)},
    {"Q", 50, 0.01f, 12, 0.05f, 0.01f, 0.15f, ZONE_FIELD(q)},
    {"Min Dynamics", 52, -200, 200, 1, 0.1f, -70, ZONE_FIELD(minDynamics)},
    {"Velocity Range", 55, 0, 1, 0.01f, 0.01f, 0.7f, ZONE_FIELD(velocityRange)},
    {"Max Dynamics", 51, -200, 200, 1, 0.1f, 25, ZONE_FIELD(maxDynamics)},
    {"Pitch", 53, 0.01f, 16, 0.05f, 0.001f, 1, ZONE_FIELD(pitch)},
    {"Bypass BDF", 56, 0, 1, 1, 1, 0, ZONE_FIELD(bypassBdf)},
    {"Dynamics", 54, 0.01f, 16, 0.05f, 0.01f, 1, ZONE_FIELD(dynamics)},
    {"LP Factor Max", 57, 0, 1, 0.01f, 0.01f, 0, ZONE_FIELD(lpFactorMax)},
    {"LP Curve", 58, 0.01f, 20, 0.01f, 0.01f, 1, ZONE_FIELD(lpCurve)},
    {"Frequency Q Factor", 59, 0, 0.5f, 0.0001f, 0.0001f, 0, ZONE_FIELD(frequencyQFactor)},
};

#undef ZONE_FIELD

// The process-wide registry: each name hashed once, and parameter index -> position in the table.
struct SettingRegistry {
    // The name hash for each table position.
    std::array<uint32_t, SampleDataHolder::kSettingCount> indices{};
    // Hash to table position, for findSetting.
    std::map<uint32_t, int> positions;
    // Table positions sorted by row: the order in which the constructor registers rows.
    std::array<int, SampleDataHolder::kSettingCount> rowOrder{};

    SettingRegistry() {
        for (int i = 0; i < SampleDataHolder::kSettingCount; ++i) {
            indices[size_t(i)] = nameHash(settingTable[i].name);
            positions[indices[size_t(i)]] = i;
            rowOrder[size_t(i)] = i;
        }
        std::sort(rowOrder.begin(), rowOrder.end(),
                  [](int a, int b) { return settingTable[a].row < settingTable[b].row; });
    }
};

// Built on first use; C++ makes the initialisation of a function-local static happen once, even
// with several threads.
const SettingRegistry& registry() {
    static const SettingRegistry instance;
    return instance;
}

// A frame number from a float setting, truncated; NaN and values beyond any image give a bound instead of
// undefined behaviour.
int64_t toFrame(float value) {
    // NaN fails the comparison and becomes 0; very negative values become INT64_MIN / 2. The
    // half-range bounds leave room for the sums and differences that the loop arithmetic forms
    // from these frames.
    if (!(value > -4.0e18f)) return value != value ? 0 : INT64_MIN / 2;
    if (value > 4.0e18f) return INT64_MAX / 2;
    return static_cast<int64_t>(value);
}

// C++ % keeps the sign of a, so -3 with m = 5 gives r = -3, returned as 2; m must be positive.
int64_t positiveModulo(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Catmull-Rom cubic: gives y0 at x = 0 and y1 at x = 1, with slopes taken from the neighbours ym1
// and y2.
float cubic(float ym1, float y0, float y1, float y2, float x) {
    const float c0 = y0;
    const float c1 = (y1 - ym1) * 0.5f;
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * x + c2) * x + c1) * x + c0;
}

constexpr float kFloatSampleLimit = 16.0f;

// One sample of the format at p.
float decodeSample(WaveSampleFormat format, const uint8_t* p) {
    switch (format) {
        case WaveSampleFormat::unsigned8:
            // 128 decodes to 0, 0 to -1 and 255 to about 0.992.
            return static_cast<float>(p[0]) * (1.0f / 128.0f) - 1.0f;
        case WaveSampleFormat::signed16:
            return static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
        case WaveSampleFormat::signed24: {
            // The three bytes fill the top of a 32-bit word and the signed shift by 8 extends the
            // sign; bytes 00 00 80 give -8388608, i.e. -1.0.
            const int32_t v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) |
                                                   (uint32_t(p[2]) << 24)) >>
                              8;
            return static_cast<float>(v) * (1.0f / 8388608.0f);
        }
        case WaveSampleFormat::signed32: {
            const int32_t v = static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) |
                                                   (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
            return static_cast<float>(v) * (1.0f / 2147483648.0f);
        }
        case WaveSampleFormat::float32: {
            uint32_t bits;
            std::memcpy(&bits, p, 4);
            const float v = std::bit_cast<float>(bits);
            // NaN and infinities play as silence, and magnitudes stop at +24 dB over full scale: huge finite
            // values would overflow the interpolation into NaN on their way to the filters.
            return std::isfinite(v) ? std::clamp(v, -kFloatSampleLimit, kFloatSampleLimit) : 0.0f;
        }
        // Unknown or absent formats play as silence.
        default:
            return 0.0f;
    }
}

} // namespace

// No range check: position must lie in 0 .. kSettingCount - 1.
const SampleDataHolder::SettingInfo& SampleDataHolder::setting(int position) {
    return settingTable[position];
}

// -1 for an index that no setting's name hashes to.
int SampleDataHolder::findSetting(uint32_t index) {
    const auto& positions = registry().positions;
    const auto found = positions.find(index);
    return found != positions.end() ? found->second : -1;
}

// Sizes the view, offsets its layout, registers the path data block, then each setting in row
// order, starting a new editor column after certain rows.
SampleDataHolder::SampleDataHolder() : ParameterDistributorSaveContainer(Rect(), nullptr) {
    setRect(Rect(0.0f, 0.0f, kViewWidth, kViewHeight));
    layoutRect.offset(2.0f, 15.0f);
    registerDataBlock(kDataKind, kPathIndex);
    for (int position : registry().rowOrder) {
        const SettingInfo& info = settingTable[position];
        registerParameter(info);
        // The last rows of the first five columns.
        if (info.row == 6 || info.row == 17 || info.row == 27 || info.row == 38 || info.row == 49)
            startEditorColumn();
    }
    // Editor buttons exist only for zones that are not lightweight.
    if (!lightweightZones) buildEditorButtons();
    fillZoneClipboards(*this);
}

SampleDataHolder::~SampleDataHolder() = default;

void SampleDataHolder::registerParameter(const SettingInfo& info) {
    if (lightweightZones) return;
    const uint32_t index = nameHash(info.name);
    addEditorRow(info, index);
    registerValue(kSettingKind, index);
}

void SampleDataHolder::setParameter(uint32_t kind, uint32_t index, bool notify, float value) {
    // The container is set first; the field then takes the value as given, with no range check,
    // whether or not notify is set.
    ParameterDistributorContainer::setParameter(kind, index, notify, value);
    if (kind != kSettingKind) return;
    const int position = findSetting(index);
    if (position >= 0) *settingTable[position].field(*this) = value;
}

void SampleDataHolder::getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) {
    ParameterDistributorContainer::getParameter(kind, index, value, valid);
    // An answer from the container wins; the field answers only when the container had none.
    if (kind != kSettingKind || valid) return;
    const int position = findSetting(index);
    if (position < 0) return;
    value = *settingTable[position].field(*this);
    valid = true;
}

void SampleDataHolder::setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                                        bool notify) {
    if (kind == kDataKind && index == kPathIndex) {
        // The path bytes are copied as given; a length of 0 or less clears the stored path. With
        // notify, a non-empty path is loaded at once or only kept as the wave path.
        storedPath.assign(length > 0 ? static_cast<const char*>(bytes) : nullptr, length > 0 ? length : 0);
        if (length > 0 && notify) {
            if (loadWaveOnPathSet)
                loadWaveFile(storedPath);
            else
                wavePath = storedPath;
        }
    } else if (kind == kDataKind && index == kWaveDataIndex && notify) {
        // The wave image is taken only with notify; without it only the container sees the bytes.
        loadWaveImage(static_cast<const uint8_t*>(bytes), length);
    }
    // The container sees every call too, after the zone has handled it.
    ParameterDistributorContainer::setParameterData(kind, index, bytes, length, notify);
}

void SampleDataHolder::getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                                        bool& valid) {
    // The bytes point into the zone's own copy and stay valid until the next load replaces it.
    if (kind == kDataKind && index == kWaveDataIndex && waveImage != nullptr && waveImageSize != 0) {
        bytes = waveImage.get();
        length = static_cast<int32_t>(waveImageSize);
        valid = true;
        return;
    }
    if (kind == kDataKind && index == kPathIndex) {
        // The path of the loaded or set wave takes precedence over the stored one.
        const TextHolder& path = wavePath.isEmpty() ? storedPath : wavePath;
        bytes = path.getText();
        length = path.getLength();
        valid = true;
        return;
    }
    ParameterDistributorContainer::getParameterData(kind, index, bytes, length, valid);
}

void SampleDataHolder::loadWaveImage(const uint8_t* bytes, int32_t length) {
    // Everything is cleared first, so a load that fails at any step below leaves no sample data:
    // sampleData null and sizes 0.
    wavePath.clear();
    streamed = false;
    waveImage.reset();
    sampleData = nullptr;
    waveImageSize = 0;
    dataSize = 0;
    if (bytes == nullptr || length <= 0) return;

    waveImageSize = static_cast<uint32_t>(length);
    waveImage = std::make_unique<uint8_t[]>(size_t(length) + kImagePadding); // zeroed
    std::memcpy(waveImage.get(), bytes, size_t(length));

    // The header is parsed from the copy. Format fields are taken only when present; otherwise the
    // previous values remain.
    const WaveImageInfo info = WaveImageReader::read(waveImage.get(), length);
    if (info.hasFormat) {
        bitsPerSample = info.bitsPerSample;
        frameSize = info.frameSize;
        secondChannelOffset = info.secondChannelOffset;
        waveSampleRate = info.sampleRate;
    }
    sampleFormat = info.sampleFormat;
    // -1 marks that no sample note is known yet.
    sampleNote = -1.0f;
    // An unrecognised format ends the load with no sample data and the note left at -1.
    if (sampleFormat == WaveSampleFormat::none) return;
    if (info.hasSampler) {
        sampleNote = info.sampleNote;
        if (info.hasLoop) {
            loopStartPoint = info.loopStart;
            loopEndPoint = info.loopEnd;
        }
    }
    // A known but unplayable wave keeps sampleData null, so every read returns silence.
    if (!info.isPlayable()) return;
    dataOffset = info.dataOffset;
    dataSize = info.dataSize;
    sampleData = waveImage.get() + dataOffset;
    fitLoopRowsToData();

    if (sampleNote == -1.0f) {
        if (!skipPitchAnalysis) {
            const float f = estimatePitch(0.75f);
            // 12 log2(f / 440) + 69 is the MIDI note, and +0.5 with floor rounds it to the
            // nearest; a log2 of 1 (880 Hz) gives floor of about 81.5, i.e. 81.
            sampleNote = std::floor(12.000029f * approxLog2(f / 440.0f) + 69.5f);
        }
        // Also reached when analysis is skipped.
        if (sampleNote == -1.0f) sampleNote = 60.0f;
    }
    // Keeps the loop end within the frames the image holds.
    loopEndPoint = std::min(loopEndPoint, static_cast<float>(frameCount()));
    // No loop tail is copied into the image: the reader folds every point of its interpolation into the
    // loop, so nothing past the loop end is ever read, and the image stays what saving writes back.
    computeLoopSpeed(false);
}

// wavePath takes the path even when loading fails, so getParameterData reports it.
void SampleDataHolder::loadWaveFile(const TextHolder& path) {
    streamed = false;
    OSApi* os = globalOS;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    // With no OS or a failed load, the image is not touched and any previous sample data stays.
    if (os != nullptr && os->loadWholeFile(path, bytes, length, 0, 0, TextHolder())) {
        if (length > 0) loadWaveImage(bytes, length);
        os->releaseWholeFile(path);
    }
    wavePath = path;
}

// Copies only the wave path, key and velocity ranges, tuning, loop and envelope settings. The
// image, sample data and sample note are not copied.
void SampleDataHolder::copySettings(const SampleDataHolder& other) {
    streamed = other.streamed;
    wavePath = other.wavePath;
    lowKey = other.lowKey;
    highKey = other.highKey;
    lowVelocity = other.lowVelocity;
    highVelocity = other.highVelocity;
    fixedTuning = other.fixedTuning;
    loopStartPoint = other.loopStartPoint;
    loopEndPoint = other.loopEndPoint;
    loopSpeed = other.loopSpeed;
    envelope.copySettings(other.envelope);
}

// -1 refreshes every row; otherwise only rows whose X index equals index.
void SampleDataHolder::refreshRows(int64_t index) {
    for (DebugParameterEditor* row : editorRows)
        if (index == -1 || row->getIndexX() == static_cast<uint32_t>(index)) row->refreshFromBoundValue();
}

int64_t SampleDataHolder::loopStartFrame() const {
    return toFrame(loopStartPoint);
}

int64_t SampleDataHolder::loopEndFrame() const {
    return toFrame(loopEndPoint);
}

bool SampleDataHolder::hasLoop() const {
    const int64_t start = loopStartFrame();
    // A loop needs its start at or after frame 0 and before both its end and the frame count.
    return start >= 0 && start < std::min(loopEndFrame(), frameCount());
}

// Chooses the four frames n-1 .. n+2 for the cubic. Near the loop end they wrap into the loop:
// with start 100, end 200 and n = 198, frame 200 becomes 100. When n is 0, the first point stays
// at frame 0 instead of wrapping.
bool SampleDataHolder::interpolationFrames(int64_t n, int64_t k[4]) const {
    const int64_t frames = frameCount();
    if (frames <= 0) return false;
    k[0] = n - 1;
    k[1] = n;
    k[2] = n + 1;
    k[3] = n + 2;
    const int64_t start = loopStartFrame();
    const int64_t end = std::min(loopEndFrame(), frames);
    const bool looped = start >= 0 && start < end;
    if (looped && n + 2 >= end) {
        const int64_t length = end - start;
        for (int i = 0; i < 4; ++i) k[i] = start + positiveModulo(k[i] - start, length);
        if (n == 0) k[0] = 0;
        return true;
    }
    // Without a loop, positions before the first frame or at the last frame give no frames.
    if (!looped && (n < 0 || n + 1 >= frames)) return false;
    // Frames past either edge repeat the edge frame; n = 0 reads frame 0 twice.
    for (int i = 0; i < 4; ++i) k[i] = std::clamp<int64_t>(k[i], 0, frames - 1);
    return true;
}

float SampleDataHolder::interpolate(const int64_t k[4], float x, int32_t channel) const {
    float y[4];
    // channel is a byte offset inside the frame; frameSize is the number of bytes per frame.
    for (int i = 0; i < 4; ++i) y[i] = decodeSample(sampleFormat, sampleData + k[i] * frameSize + channel);
    return cubic(y[0], y[1], y[2], y[3], x);
}

// The four frames come from frame alone, so nextFrame is not used here.
SampleDataHolder::Frame SampleDataHolder::readFrameMono(int64_t frame, int64_t, float fraction) const {
    int64_t k[4];
    if (sampleData == nullptr || !interpolationFrames(frame, k)) return {0.0f, 0.0f};
    const float v = interpolate(k, fraction, 0);
    return {v, v};
}

SampleDataHolder::Frame SampleDataHolder::readFrame(int64_t frame, int64_t nextFrame, float fraction) const {
    // A second channel offset of 0 marks a mono wave; both outputs get the same value.
    if (secondChannelOffset == 0) return readFrameMono(frame, nextFrame, fraction);
    int64_t k[4];
    if (sampleData == nullptr || !interpolationFrames(frame, k)) return {0.0f, 0.0f};
    return {interpolate(k, fraction, 0), interpolate(k, fraction, secondChannelOffset)};
}

SampleDataHolder::Frame SampleDataHolder::readFrameWrapped(int64_t frame, int64_t nextFrame,
                                                           const uint8_t* buffer, float fraction,
                                                           int32_t bufferSize) const {
    // Inside the sample, the cubic read is used. Otherwise the caller's buffer is read with linear
    // interpolation at wrapped positions.
    const int64_t frames = frameCount();
    if (frame >= 0 && nextFrame >= 0 && frame < frames && nextFrame < frames)
        return readFrame(frame, nextFrame, fraction);
    const int32_t sampleBytes = WaveImageReader::bytesPerSample(sampleFormat);
    if (buffer == nullptr || bufferSize <= 0 || sampleBytes == 0) return {0.0f, 0.0f};
    // The offset equals index x frameSize modulo bufferSize, reduced step by step; with bufferSize
    // 1000 and frameSize 4, index 260 gives 40. A sample that would cross the buffer end reads as
    // 0.
    auto sampleAt = [&](int64_t index, int32_t channel) {
        // index * frameSize may pass the int64 range for a position far into a loop: reduce first.
        const int64_t offset =
            positiveModulo(positiveModulo(index, bufferSize) * frameSize, bufferSize) + channel;
        return offset + sampleBytes > bufferSize ? 0.0f : decodeSample(sampleFormat, buffer + offset);
    };
    // fraction weights nextFrame and 1 - fraction weights frame.
    const float left = sampleAt(nextFrame, 0) * fraction + sampleAt(frame, 0) * (1.0f - fraction);
    if (secondChannelOffset == 0) return {left, left};
    const float right = sampleAt(nextFrame, secondChannelOffset) * fraction +
                        sampleAt(frame, secondChannelOffset) * (1.0f - fraction);
    return {left, right};
}

// Only a negative frame is refused; the buffer must hold the whole frame at frame x frameSize.
void SampleDataHolder::writeFrame(int64_t frame, uint8_t* buffer, float left, float right) const {
    if (buffer == nullptr || frame < 0) return;
    auto put = [&](uint8_t* p, float value) {
        // Scaled once to 32-bit full scale and truncated, then the integer formats keep its top
        // bytes. For example, 0.5 gives 0x40000000, written in 16 bits as 00 40 = 16384.
        const double scaled =
            std::clamp(static_cast<double>(value) * 2147483648.0, -2147483648.0, 2147483647.0);
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(scaled));
        switch (sampleFormat) {
            case WaveSampleFormat::unsigned8:
                // -1 gives 0, 0 gives 127 and 1 gives 255.
                p[0] = static_cast<uint8_t>(std::clamp((value + 1.0f) * 127.9999f, 0.0f, 255.0f));
                break;
            case WaveSampleFormat::signed16:
                p[0] = uint8_t(v >> 16);
                p[1] = uint8_t(v >> 24);
                break;
            case WaveSampleFormat::signed24:
                p[0] = uint8_t(v >> 8);
                p[1] = uint8_t(v >> 16);
                p[2] = uint8_t(v >> 24);
                break;
            case WaveSampleFormat::signed32:
                for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
                break;
            case WaveSampleFormat::float32:
                // Float samples are written as given, without the clamp applied when decoding.
                std::memcpy(p, &value, 4);
                break;
            default:
                break;
        }
    };
    uint8_t* p = buffer + frame * frameSize;
    put(p, left);
    if (secondChannelOffset != 0) put(p + secondChannelOffset, right);
}

// loopRate is how often the loop repeats per second, and k is the note's frequency over 440 Hz. A
// loop repeating outside 0.8 .. 1.25 times the note's frequency resets loopSpeed to 1. For
// example, with note 69 at 44100 Hz, a 99-frame loop repeats at 441 Hz and keeps its speed, while
// a 199-frame loop repeats at 220.5 Hz and is reset. NaN lengths or notes fail the checks and
// change nothing.
void SampleDataHolder::computeLoopSpeed(bool suppress) {
    const float length = loopEndPoint - loopStartPoint;
    if (!(length > 0.0f) || !(sampleNote > 0.0f) || suppress) return;
    const float loopRate = static_cast<float>(waveSampleRate) / (length + 1.0f);
    const float k = approxPow2((sampleNote - 69.0f) / 12.0f);
    if (loopRate > 550.0f * k || loopRate < 352.0f * k) loopSpeed = 1.0f;
}

} // namespace TESK
