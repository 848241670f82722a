#pragma once

namespace TESK {

// The fonts of the font pack "Fonts.dat" every bundle carries, as tesk-fontpack makes them. Start-up
// registers them before any script line runs, so the checker takes their names as known; the engine's widgets
// ask for these names by default.
struct FontPackFont {
    const char* name;
    int pixelSize;  // FreeType's pixels per em
    int lineHeight; // rows of every glyph box, and the font height the engine reports
    int baseline;   // rows above the baseline
};

// "SmallFont" for readouts and labels, "LargeFont" for titles.
inline constexpr FontPackFont kFontPackFonts[] = {
    {"SmallFont", 9, 11, 9},
    {"LargeFont", 14, 18, 14},
};

} // namespace TESK
