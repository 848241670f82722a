#pragma once

namespace TESK {

// One pushed scale or rotation of the software backend, about a centre in drawing coordinates. A scale
// entry has cosine 1 and sine 0; a rotation entry has scale 1 on both axes.
struct TransformEntry {
    float cosine = 1.0f;
    float sine = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

} // namespace TESK
