#pragma once

#include "core/params/ParameterDistributorSaveContainer.h"
#include "core/text/TextHolder.h"
#include "instrument/EnvelopeFollower.h"
#include "instrument/WaveImageReader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

class Button;
class DebugParameterEditor;
class GraphicsAPI;

// One zone of a sampled instrument: a recorded sound (a RIFF WAVE image held in memory), the key and
// velocity ranges it plays in, its loop and 59 named playback settings. Every setting is a float addressed
// as (kSettingKind, nameHash(name)), so zones are edited, copied, saved and restored through the parameter
// routing; the path and the whole wave image are data blocks under kDataKind. The voices read the settings
// when a note starts and per block, and the frames through readFrame while they sound.
//
// The image is kept exactly as loaded (what saving writes back) plus 64 zero bytes; the format, the data
// chunk and the loop come from WaveImageReader, so a malformed file leaves a silent zone, never a read
// outside the image. Formats the reader refuses load as images without playable data.
//
// One thread at a time: built, loaded and edited on the GUI thread; its settings and frames are read by
// the voices on the audio thread while no load runs. Loading allocates the image; reading frames does not.
// Destroyed through its reference count (the instrument retains it while it is in its list).
//
// The zone is also its own editor view (SampleDataHolderView.cpp): unless lightweightZones is on, a grid of
// 59 rows in six columns and five buttons ("X", "P. all", "Paste", "Copy", "LoopSpd") along the top; for
// every zone the keys 'c', 'p', 'P' and 'x', and drawings of the wave path, the envelope ("ADSR") and the
// velocity-dependent filter ("BDF"). Copy and paste go through the two process-wide clipboards of
// ZoneClipboard.h. The view spans kViewWidth x kViewHeight so that every row, button and panel lies inside
// it (a container clips its children and its hit tests to its own rectangle).
class SampleDataHolder : public ParameterDistributorSaveContainer {
public:
    static constexpr uint32_t kSettingKind = 0xEF9D8E66;
    static constexpr uint32_t kDataKind = 0x4936F678;
    static constexpr uint32_t kPathIndex = 0x74504719;     // nameHash("SampleDataHolderPath")
    static constexpr uint32_t kWaveDataIndex = 0x8D379B0F; // nameHash("SampleDataHolderWaveData")
    static constexpr int kSettingCount = 59;
    static constexpr int32_t kImagePadding = 64; // zero bytes after the image
    // The view: six columns of 120 from x = 2 (the last ends at 720), and the filter panel's full 170 units
    // from y = 169, each with a margin of 2.
    static constexpr float kViewWidth = 722.0f;
    static constexpr float kViewHeight = 341.0f;

    // One named setting: its editor limits and default, and where a zone keeps it.
    struct SettingInfo {
        const char* name;
        int32_t row; // place in the editor's registration order, from 1
        float minimum, maximum, step, fineStep, defaultValue;
        float* (*field)(SampleDataHolder& zone);
    };
    // The 59 settings in field order.
    static const SettingInfo& setting(int position);
    // Position of the setting with that parameter index, -1 for none. Names are hashed once per process.
    static int findSetting(uint32_t index);

    // Two channels of one interpolated frame; a mono zone gives the same value on both.
    struct Frame {
        float left;
        float right;
    };

    SampleDataHolder();
    ~SampleDataHolder() override;

    // Routed to the children first (the editor rows), then the named setting, when the index names one,
    // takes the value as given: ranges are editor limits only (the voices play amounts held inside them).
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override;
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override;
    // The path block records the path and, with notification, loads the file (loadWaveOnPathSet) or records
    // it as the wave path; the wave data block with notification loads the bytes as the image.
    void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                          bool notify) override;
    // The wave data block answers the image as loaded; the path block the wave path, or the stored path
    // while no file was loaded, terminator counted.
    void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                          bool& valid) override;

    // Replaces the image with a copy of the bytes and reads its format, data, unity note and loop. Null or
    // empty bytes leave the zone without sound.
    void loadWaveImage(const uint8_t* bytes, int32_t length);
    // The file's bytes through the OS layer; wavePath records the path whether or not it could be read.
    void loadWaveFile(const TextHolder& path);
    // Key and velocity ranges, "Fixed tuning", the loop, "Loop Speed", the envelope settings and the wave
    // path of another zone; not its image, unity note or other settings.
    void copySettings(const SampleDataHolder& other);
    // Shows the bound value again in every editor row (index -1) or in the row of that index.
    void refreshRows(int64_t index);
    // The next editor row starts a new column, 120 units to the right, at the top.
    void startEditorColumn();
    // Throws actionZoneRemoved (data = this zone) to the listeners, the owning instrument, after taking the
    // "X" button away. The zone stays alive until the throw has returned.
    void requestRemove();

    // The five buttons' clicks act; a row's change redraws the view; everything goes on to the listeners.
    void actionPerformed(const ActionEvent& event) override;
    // Wave path, envelope panel and filter panel, then the rows and buttons over them.
    void draw(Widget* root, const Rect& clip) override;
    // Over the zone: 'c' copies into both clipboards, 'p' pastes the settings, 'P' the settings with the
    // ranges and tuning, 'x' asks for removal. Other keys go to the rows.
    bool keyPressed(Point& position, int8_t character, Widget* root) override;
    // Keeps a retained zone alive while a click on its "X" button makes the owner release it.
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;

    // Frame n, n + 1 and the fraction between them, four-point cubic interpolation. Positions past the loop
    // end read inside the loop, so a voice never has to wrap its position; without a loop, positions past
    // the last frame but one, and negative ones, read 0.
    Frame readFrame(int64_t frame, int64_t nextFrame, float fraction) const;
    // Only the left channel, given on both outputs.
    Frame readFrameMono(int64_t frame, int64_t nextFrame, float fraction) const;
    // The read path of a streamed voice: inside the data as readFrame, otherwise linear between frames
    // taken from the ring `buffer` of bufferSize bytes.
    Frame readFrameWrapped(int64_t frame, int64_t nextFrame, const uint8_t* buffer, float fraction,
                           int32_t bufferSize) const;
    // Writes one frame in this zone's format into a buffer laid out like its data (values in [-1, 1)).
    void writeFrame(int64_t frame, uint8_t* buffer, float left, float right) const;
    // Resets "Loop Speed" to 1 unless the loop repeats within 0.8 .. 1.25 times the unity note's frequency.
    void computeLoopSpeed(bool suppress);
    // Fundamental frequency in Hz at the point `where` (0 .. 1) of the recording, by a difference curve
    // with a harmonic correction. Allocates its working arrays; not for the audio thread.
    float estimatePitch(float where) const;
    // A weighted level in dB of the mean absolute value. Allocates; not for the audio thread.
    float measureLoudness() const;

    // Whole frames in the data; 0 without playable data.
    int64_t frameCount() const { return sampleData != nullptr ? dataSize / frameSize : 0; }
    // Loop start and end as whole frames; the zone has a loop when 0 <= start < end <= frameCount.
    int64_t loopStartFrame() const;
    int64_t loopEndFrame() const;
    bool hasLoop() const;
    bool isStereo() const { return secondChannelOffset != 0; }

    const uint8_t* sampleData = nullptr;  // the data chunk's contents; null when there is nothing to play
    std::unique_ptr<uint8_t[]> waveImage; // the image as loaded plus kImagePadding zero bytes
    uint32_t waveImageSize = 0;           // without the padding
    int32_t dataOffset = 0;
    int32_t dataSize = 0; // bytes, whole frames, inside the image
    bool streamed = false;
    TextHolder wavePath;   // file whose bytes were last loaded; empty when the image came as data
    TextHolder storedPath; // last text given through the path data block
    int32_t bitsPerSample = 16;
    int32_t frameSize = 4;
    int32_t secondChannelOffset = 2;
    int32_t waveSampleRate = 8000;
    WaveSampleFormat sampleFormat = WaveSampleFormat::none;

    float sampleNote = 62.0f;                      // "Sample Note"
    float lowKey = 50.0f;                          // "Low Key"
    float highKey = 80.0f;                         // "High Key"
    float lowVelocity = 0.0f;                      // "Low Velocity"
    float highVelocity = 127.0f;                   // "High Velocity"
    float fixedTuning = 0.0f;                      // "Fixed tuning"
    float loopStartPoint = 0.0f;                   // "Loop Start Point", frames
    float loopEndPoint = 0.0f;                     // "Loop End Point", frames, one past the loop
    float loopSpeed = 1.0f;                        // "Loop Speed"
    float gain = 0.0f;                             // "Gain", dB
    float loudness = 0.0f;                         // "Loudness"
    float crossfadeUp = 0.0f;                      // "Crossfade Up", dB per key
    float crossfadeDown = 0.0f;                    // "Crossfade Down"
    float rawCrossfadeUp = 0.0f;                   // "Raw Crossfade Up"
    float rawCrossfadeDown = 0.0f;                 // "Raw Crossfade Down"
    float attackVelocity = 0.0f;                   // "Attack Velocity", seconds
    float attackCoefficient = 1.0f;                // "Attack Coefficient"
    float monophonic = 0.0f;                       // "Monophonic": group number, 0 = polyphonic
    float mpReleaseTime = 0.85f;                   // "MP Release Time"
    float mpReleaseTimeVelocity = 0.0f;            // "MP Release Time (Velocity)"
    float mpReleaseCurvature = 0.25f;              // "MP Release Curvature"
    float legatoLimitRelease = 0.25f;              // "Legato Limit Release", semitones
    float legatoLimitAttack = 0.25f;               // "Legato Limit Attack", semitones
    float minPortamentoTime = 0.0f;                // "Min Portamento Time", seconds
    float maxPortamentoTime = 0.05f;               // "Max Portamento Time"
    float mpStartTime = 0.0f;                      // "MP Start Time", seconds
    float mpPortamentoStartTime = 0.0f;            // "MP Portamento Start Time"
    float mpMinAttackTime = 0.1f;                  // "MP Min Attack Time"
    float mpMaxAttackTime = 0.1f;                  // "MP Max Attack Time"
    float mpAttackCurvature = 1.0f;                // "MP Attack Curvature"
    float mpAttackCoefficient = 1.0f;              // "MP Attack Coefficient"
    float portamentoVelocityLimit = 127.0f;        // "Portamento Velocity Limit"
    float portamentoCurve = 1.0f;                  // "Portamento Curve"
    float mpReleaseDelay = 0.0f;                   // "MP Release Delay"
    float mpAltStartTime = 0.0f;                   // "MP Alt. Start Time"
    float mpLegatoStartTime = 0.0f;                // "MP Legato Start Time"
    float legatoVelocityLimit = 127.0f;            // "Legato Velocity Limit"
    float defaultStartTime = 0.0f;                 // "Default Start Time", seconds
    float parameterSpeed = 0.05f;                  // "Parameter Speed", seconds
    float startTimeVelocityDependence = 0.0f;      // "Start Time Velocity Dependence"
    float noisySample = 0.0f;                      // "Noisy Sample"
    EnvelopeFollower envelope;                     // the envelope settings and "Hold For Loop"
    Button* removeButton = nullptr;                // "X"; the buttons are null for light zones
    Button* copyButton = nullptr;                  // "Copy"
    Button* pasteButton = nullptr;                 // "Paste"
    Button* pasteAllButton = nullptr;              // "P. all"
    Button* loopSpeedButton = nullptr;             // "LoopSpd"
    Rect layoutRect{0.0f, 0.0f, 118.0f, 20.0f};    // where the next editor row goes, zone coordinates
    std::vector<DebugParameterEditor*> editorRows; // built by the zone editor view; empty for light zones
    int32_t lastVelocity = 0;
    float lastFilterFrequency = 440.0f;
    float q = 0.15f;               // "Q"
    float minDynamics = -70.0f;    // "Min Dynamics", dB
    float velocityRange = 0.7f;    // "Velocity Range"
    float maxDynamics = 25.0f;     // "Max Dynamics", dB
    float pitch = 1.0f;            // "Pitch": filter frequency over the key's
    float bypassBdf = 0.0f;        // "Bypass BDF"
    float dynamics = 1.0f;         // "Dynamics": the filter's gain compensation
    float lpFactorMax = 0.0f;      // "LP Factor Max"
    float lpCurve = 1.0f;          // "LP Curve"
    float frequencyQFactor = 0.0f; // "Frequency Q Factor"

private:
    // Unless light: adds the setting's editor row and records the setting for saving under nameHash(name).
    void registerParameter(const SettingInfo& info);
    // The row of a setting at layoutRect, which then moves down by the row's height plus 2.
    void addEditorRow(const SettingInfo& info, uint32_t index);
    void buildEditorButtons();
    // The loop rows' maximum becomes the number of frames in the data.
    void fitLoopRowsToData();
    void copyToClipboards();
    void drawEnvelopePanel(GraphicsAPI& graphics, Widget* root, const Rect& clip, const Rect& zone);
    void drawFilterPanel(GraphicsAPI& graphics, Widget* root, const Rect& clip, const Rect& zone);
    // The four frames around frame n that the interpolation reads, folded into the loop or held inside the
    // data; false when the read gives silence.
    bool interpolationFrames(int64_t n, int64_t k[4]) const;
    // One channel (byte offset inside a frame) of the interpolated read over those frames.
    float interpolate(const int64_t k[4], float fraction, int32_t channelOffset) const;
};

} // namespace TESK
