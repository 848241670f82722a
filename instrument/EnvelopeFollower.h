#pragma once

#include <cstdint>

namespace TESK {

// The amplitude envelope of a sample voice: attack, decay to sustain, release, each stage a curve made of
// straight segments of at most 16 samples. A curvature above 1 moves fast first, below 1 slowly first. A
// zone keeps one as the record of its envelope settings; a voice copies it at each note and runs it.
//
// Audio thread (the voice's); no allocation, no lock.
class EnvelopeFollower {
public:
    static constexpr int32_t kSegment = 16; // samples between recalculations

    struct Step {
        bool active; // false once the envelope has ended
        float level;
    };

    virtual ~EnvelopeFollower() = default;

    // One sample of the envelope.
    Step step();
    // Leaves the held phase with the given release time (seconds, kept when negative) and curvature (kept
    // below 0.0001); on an envelope already released it can only shorten the remaining release.
    void release(float time, float curvature);
    // What a note-off does: leaves the held phase with the settings as they are.
    void noteOff();
    // The sample rate, the seven stage settings and "Hold For Loop" of another envelope.
    void copySettings(const EnvelopeFollower& other);

    // Samples left in the current linear segment; -1 forces a recalculation.
    int32_t countdown = -1;
    float increment = 0.0f; // per sample
    bool held = false;      // key held: attack, decay or sustain
    bool inAttack = false;
    float timeStep = 0.0f;         // seconds per sample
    float stageTime = 0.0f;        // seconds spent in the current stage
    float attackTime = 0.0f;       // "Attack Time", seconds
    float decayTime = 1.5f;        // "Decay Time", seconds
    float sustainLevel = 1.0f;     // "Sustain Level", 0 .. 1
    float releaseTime = 0.75f;     // "Release Time", seconds
    float attackCurvature = 3.0f;  // "Attack Curvature"
    float decayCurvature = 0.5f;   // "Decay Curvature"
    float releaseCurvature = 2.0f; // "Release Curvature"
    float level = 0.0f;            // 0 .. 1
    int32_t sampleRate = 44100;
    float holdForLoop = 0.0f; // "Hold For Loop", 0 or 1: after the attack the level holds until it is cleared
    bool halted = false;
    bool releaseAfterAttack = false;
};

} // namespace TESK
