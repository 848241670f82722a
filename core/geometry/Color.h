#pragma once

#include <cstdint>

namespace TESK {

// The GUI's colour: red, green, blue and alpha as floats, nominally 0 to 255 (255 = opaque), with a hue
// (degrees), saturation and value (0 to 1) kept alongside. The hue fields are brought up to date only by
// updateHsv and the operations that call it; updateRgb turns them back into components.
//
// Components may leave 0..255 (the constructor clamps only above, the HSV conversion produces up to 255.5,
// modulate adds 0.5); toRGBA32 clamps each byte when packing. Plain value, any thread, no allocation.
class Color {
public:
    // Each component limited to at most 255 (no lower limit); hue, saturation and value 0.
    constexpr Color(float red = 0.0f, float green = 0.0f, float blue = 0.0f, float alpha = 255.0f)
        : red(red > 255.0f ? 255.0f : red), green(green > 255.0f ? 255.0f : green),
          blue(blue > 255.0f ? 255.0f : blue), alpha(alpha > 255.0f ? 255.0f : alpha) {}
    constexpr Color(const Color&) = default;
    constexpr Color& operator=(const Color&) = default;
    constexpr virtual ~Color() {}

    // A colour of random hue from the C library's rand(), which the OS layer seeds at start.
    static Color randomHue(float saturation, float value, float alpha);

    // Stores the four, then updateRgb.
    void set(float hue, float saturation, float value, float alpha);
    // 0xRRGGBBAA: red, green and blue rounded, alpha cut; each byte clamped to 0..255.
    uint32_t toRGBA32() const;
    // Components from 0xRRGGBBAA; hue, saturation and value untouched.
    void fromRGBA32(uint32_t word);
    // Components to hue, saturation and value; a grey or black keeps its previous hue.
    void updateHsv();
    // Hue, saturation and value to components (x 255.5; a grey gets value x 255 + 0.5); alpha untouched.
    void updateRgb();
    // Moves a fraction t towards other through HSV, taking the shorter (shortestPath) or the longer arc
    // of the hue circle; t <= 0 changes nothing, t >= 1 copies other's components.
    void interpolate(const Color& other, bool shortestPath, float t);
    // Each component becomes this x other / 255 + 0.5.
    void modulate(const Color& other);
    void rotateHue(float degrees);
    // Red, green, blue (and alpha when withAlpha) from the process-wide random generator.
    void randomRgb(bool withAlpha);

    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    float red;
    float green;
    float blue;
    float alpha;
};

inline constexpr Color kColorBlack{0, 0, 0, 255};
inline constexpr Color kColorRed{255, 0, 0, 255};
inline constexpr Color kColorGreen{0, 255, 0, 255};
inline constexpr Color kColorBlue{0, 0, 255, 255};
inline constexpr Color kColorWhite{255, 255, 255, 255};
inline constexpr Color kColorLimeGreen{137, 189, 64, 255};
inline constexpr Color kColorOrange{234, 159, 67, 255};
inline constexpr Color kColorRoyalBlue{88, 112, 214, 255};
inline constexpr Color kColorNavyBlue{49, 68, 152, 255};
inline constexpr Color kColorDarkGrey{110, 110, 110, 255};
inline constexpr Color kColorTeal{75, 189, 170, 255};
inline constexpr Color kColorYellow{255, 255, 0, 255};
inline constexpr Color kColorMidGrey{150, 150, 150, 255};
inline constexpr Color kColorLightGrey{224, 224, 224, 255};

} // namespace TESK
