#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>

namespace TESK {

class GraphicsAPI;

// Fonts made from images of glyphs, for the script command "RegisterFont", and old-form fonts of the
// fixed character set. Each ends in graphics.registerFont; errors are printed on standard output (the
// font stays unregistered), as script authors read them in the host's console.
//
// The glyph detection numbers: lineHeight L, the height of a text row in the image and of every glyph;
// minimumWidth and maximumWidth bound the width of a glyph found in the image; spaceWidth and tabWidth are
// the widths of the blank and tab added when the characters lack them; fontHeight is what the font answers
// for getFontHeight. GUI thread (it registers); allocates a copy of the image and the glyph lists.

// Decodes the image file (PNG or BMP, read through the OS layer) and detects its glyphs. Prints
// "Graphics: Error registering font! Cannot load file <path>" when it cannot be decoded and "Graphics:
// Error registering font! Bitmap must have exactly 4 color components." unless it has 4 bytes per pixel.
// `ignored` is accepted for the script command's argument order.
void registerFontFromFile(GraphicsAPI& graphics, const TextHolder& path, const char* fontName,
                          const char* characters, int32_t lineHeight, int32_t ignored, int32_t minimumWidth,
                          int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight);
// The same from image bytes in memory (a resource pack record); "Cannot load data <font name>" when they
// cannot be decoded.
void registerFontFromData(GraphicsAPI& graphics, const char* fontName, const uint8_t* bytes, int32_t size,
                          const char* characters, int32_t lineHeight, int32_t ignored, int32_t minimumWidth,
                          int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight);

// Finds the glyphs of an RGBA image (width x height x 4 bytes, rows from the top) and registers the font
// (flags 19) with one glyph per character, the characters given in reading order. Text rows are runs of rows
// with some alpha; with several rows their tops are spaced lineHeight apart from the first; the tops are
// then moved up to the first empty row above the ink and the glyph boxes start one row below it. A glyph is a
// run of columns with alpha within the row's band, at least minimumWidth wide (so it may run over empty
// columns) and counted at most maximumWidth. Digits get the widest digit width. A blank and a tab are added
// when the characters lack them. False, with a line on standard output, when a top would lie above the
// image or the glyphs found do not match the characters; the pixels stay the caller's.
bool detectGlyphBoxes(GraphicsAPI& graphics, const char* fontName, const uint8_t* pixels, int32_t width,
                      int32_t height, const char* characters, int32_t lineHeight, int32_t minimumWidth,
                      int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight);
// How many glyphs with ink detectGlyphBoxes finds in the image with these numbers (the blank and tab it may
// add are not counted), so a mismatch can be told in numbers; -1 when it finds none because a top would lie
// above the image, or the image is not one it reads. Registers and prints nothing.
int32_t countDetectedGlyphs(const uint8_t* pixels, int32_t width, int32_t height, int32_t lineHeight,
                            int32_t minimumWidth);

// Registers an old-form font: a BMP image with the x positions and widths of the 158 fixed characters
// (each list 158 entries), no y positions, heights or characters; font height and reserved value from the
// image as in the font pack. Nothing unless the bytes are a usable BMP with its pixels inside size. The
// bytes stay the caller's.
void registerFixedSetFont(GraphicsAPI& graphics, const char* fontName, const uint8_t* bmpBytes, int32_t size,
                          const int32_t* xPositions, const int32_t* widths, int32_t flags);

} // namespace TESK
