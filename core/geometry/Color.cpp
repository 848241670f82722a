/*
 * Converts the GUI colour between float components and hue, saturation and value, packs it into a
 * 32-bit word, and blends, tints and rotates it. interpolate and rotateHue rebuild the hue fields
 * from the components with updateHsv and finish with updateRgb, so the components carry the colour
 * between calls. set and randomHue go the other way, writing HSV and deriving the components.
 * Clamping to bytes happens in toRGBA32.
 */
#include "core/geometry/Color.h"
#include "dsp/blocks/GlobalRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TESK {

namespace {

// Brings a hue into 0..360 (360 itself stays) by whole turns. Hues far out of range are reduced with fmod
// first, so a huge or infinite hue cannot keep the loop running; in the usual range the subtraction is
// exactly the repeated one.
float wrapHue(float hue) {
    // An infinity would never leave the loops below and NaN would pass through them; both become
    // 0.
    if (!std::isfinite(hue)) return 0.0f;
    if (hue > 360.0f * 64.0f || hue < -360.0f * 64.0f) hue = std::fmod(hue, 360.0f);
    while (hue > 360.0f) hue -= 360.0f;
    while (hue < 0.0f) hue += 360.0f;
    // Example: 370 becomes 10 and -30 becomes 330, but 720 stops at 360 because only hues above
    // 360 are reduced.
    return hue;
}

// One packed byte: cut to an integer and held inside 0..255 so it cannot spill into its neighbour.
uint32_t packedByte(float component) {
    // The negated test also sends NaN to 0.
    if (!(component > 0.0f)) return 0;
    if (component >= 255.0f) return 255;
    return static_cast<uint32_t>(component);
}

} // namespace

Color Color::randomHue(float saturation, float value, float alpha) {
    Color color;
    // rand() reaches 2^31 - 1; the product needs more than an int.
    color.hue = static_cast<float>(static_cast<double>(std::rand()) * 360.0 / 2147483648.0);
    color.saturation = saturation;
    color.value = value;
    color.alpha = alpha;
    color.updateRgb();
    return color;
}

void Color::set(float newHue, float newSaturation, float newValue, float newAlpha) {
    hue = newHue;
    saturation = newSaturation;
    value = newValue;
    alpha = newAlpha;
    updateRgb();
}

uint32_t Color::toRGBA32() const {
    return (packedByte(red + 0.5f) << 24) | (packedByte(green + 0.5f) << 16) |
           (packedByte(blue + 0.5f) << 8) | packedByte(alpha);
}

void Color::fromRGBA32(uint32_t word) {
    red = static_cast<float>((word >> 24) & 0xFF);
    green = static_cast<float>((word >> 16) & 0xFF);
    blue = static_cast<float>((word >> 8) & 0xFF);
    alpha = static_cast<float>(word & 0xFF);
}

void Color::updateHsv() {
    const float r = static_cast<float>(red * (1.0 / 255.0));
    const float g = static_cast<float>(green * (1.0 / 255.0));
    const float b = static_cast<float>(blue * (1.0 / 255.0));
    const float maximum = std::max({r, g, b});
    value = maximum;
    // Black returns here with saturation 0; it and any grey below keep the previous hue field.
    if (maximum == 0.0f) {
        saturation = 0.0f;
        return;
    }
    const float delta = maximum - std::min({r, g, b});
    saturation = delta / maximum;
    if (delta == 0.0f) return;
    // Example (255, 128, 0): red is the maximum, delta is 1, the sector is about 0.502 and the hue
    // about 30.1. For (255, 0, 128) the sector is about -0.502 and the hue wraps to about 329.9.
    float sector;
    if (r == maximum) {
        sector = (g - b) / delta;
    } else if (g == maximum) {
        sector = (b - r) / delta + 2.0f;
    } else {
        sector = (r - g) / delta + 4.0f;
    }
    hue = sector * 60.0f;
    if (hue < 0.0f) hue += 360.0f;
}

void Color::updateRgb() {
    // Clamps the stored fields themselves, not copies.
    saturation = std::clamp(saturation, 0.0f, 1.0f);
    value = std::clamp(value, 0.0f, 1.0f);
    if (saturation == 0.0f) {
        const float grey = static_cast<float>(value * 255.0 + 0.5);
        red = green = blue = grey;
        return;
    }
    hue = wrapHue(hue);
    // Example: hue 90, saturation 1 and value 1 give sector 1, fraction 0.5, p = 0 and q = 0.5.
    // That makes red 127.75, green 255.5 and blue 0, which toRGBA32 packs as 128, 255, 0.
    const float f = hue / 60.0f;
    const float sectorFloor = std::floor(f);
    const int sector = static_cast<int>(sectorFloor);
    const float fraction = f - sectorFloor;
    const float p = (1.0f - saturation) * value;
    const float q = (1.0f - saturation * fraction) * value;
    const float t = (1.0f - saturation * (1.0f - fraction)) * value;
    float r, g, b;
    switch (sector) {
        case 1:
            r = q, g = value, b = p;
            break;
        case 2:
            r = p, g = value, b = t;
            break;
        case 3:
            r = p, g = q, b = value;
            break;
        case 4:
            r = t, g = p, b = value;
            break;
        case 5:
            r = value, g = p, b = q;
            break;
        default: // 0, or 6 for a hue of exactly 360
            r = value, g = t, b = p;
            break;
    }
    red = r * 255.5f;
    green = g * 255.5f;
    blue = b * 255.5f;
}

void Color::interpolate(const Color& other, bool shortestPath, float t) {
    if (t <= 0.0f) return;
    // Only the components are copied; the HSV fields keep their old values.
    if (t >= 1.0f) {
        red = other.red;
        green = other.green;
        blue = other.blue;
        alpha = other.alpha;
        return;
    }
    Color target = other;
    updateHsv();
    target.updateHsv();

    // A grey or black has no hue of its own: it borrows the other's, so the blend does not sweep colours.
    const bool startHasHue = saturation != 0.0f && value != 0.0f;
    const bool targetHasHue = target.saturation != 0.0f && target.value != 0.0f;
    float startHue = startHasHue ? hue : target.hue;
    float targetHue = targetHasHue ? target.hue : hue;

    // Example: the shortest path from 350 to 10 has distance 340, so 10 becomes 370 and t = 0.5
    // gives 360, which updateRgb treats as red. The longer path from 10 to 30 lifts 10 to 370 and
    // t = 0.5 gives 200.
    const float distance = std::fabs(startHue - targetHue);
    if ((shortestPath && distance > 180.0f) || (!shortestPath && distance < 180.0f)) {
        if (startHue < targetHue) {
            startHue += 360.0f;
        } else {
            targetHue += 360.0f;
        }
    }
    const float keep = 1.0f - t;
    hue = startHue * keep + targetHue * t;
    saturation = saturation * keep + target.saturation * t;
    value = value * keep + target.value * t;
    alpha = alpha * keep + target.alpha * t;
    updateRgb();
}

void Color::modulate(const Color& other) {
    // Example: 255 times 128 gives 128.5; a white other leaves each component 0.5 higher.
    red = red * other.red / 255.0f + 0.5f;
    green = green * other.green / 255.0f + 0.5f;
    blue = blue * other.blue / 255.0f + 0.5f;
    alpha = alpha * other.alpha / 255.0f + 0.5f;
}

void Color::rotateHue(float degrees) {
    // Starts from the displayed components; a grey keeps its old hue and, with saturation 0, stays
    // grey.
    updateHsv();
    hue = wrapHue(hue + degrees);
    updateRgb();
}

void Color::randomRgb(bool withAlpha) {
    auto component = [] { return static_cast<float>((drawRandom() * 256u / 32767u) % 256u); };
    red = component();
    green = component();
    blue = component();
    if (withAlpha) alpha = component();
}

} // namespace TESK
