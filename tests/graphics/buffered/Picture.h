#pragma once

#include "tests/graphics/buffered/BufferedCanvas.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace TESK {

// A canvas of the software backend made the process-wide graphics layer for its scope, so that widgets draw
// into it as they would into a window; save writes the pixels as a PNG file a person can look at, into
// TESK_PICTURE_FOLDER (which the test target defines). Links LodePNG.
struct Picture {
    Picture(float width, float height) : canvas(width, height) {
        previous = globalGraphics;
        globalGraphics = &canvas.graphics;
    }
    ~Picture() { globalGraphics = previous; }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void save(const std::string& name) {
        std::filesystem::create_directories(TESK_PICTURE_FOLDER);
        const auto* bytes = static_cast<const unsigned char*>(canvas.instance.pixelBuffer);
        std::vector<unsigned char> pixels(bytes, bytes + canvas.width() * canvas.height() * 4);
        const std::string path = std::string(TESK_PICTURE_FOLDER) + "/" + name;
        EXPECT_EQ(lodepng::encode(path, pixels, static_cast<unsigned>(canvas.width()),
                                  static_cast<unsigned>(canvas.height())),
                  0u)
            << path;
    }
    std::array<uint8_t, 3> rgb(int x, int y) const {
        const auto p = canvas.at(x, y);
        return {p[0], p[1], p[2]};
    }

    BufferedCanvas<> canvas;
    GraphicsAPI* previous;
};

} // namespace TESK
