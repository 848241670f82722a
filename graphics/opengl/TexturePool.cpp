/*
 * Keeps a fixed set of texture names made in one call, handing them out from a free list and
 * taking them back onto it.
 */
#include "graphics/opengl/TexturePool.h"

#include "graphics/opengl/GLErrorCheck.h"

#include <GL/gl.h>

namespace TESK {

void TexturePool::create() {
    allNames.assign(kSize, 0);
    glGenTextures(kSize, allNames.data());
    checkGLError("glGenTextures in Constructor");
    // Reversed so that the back of the free list, which take uses, holds the first name GL made.
    freeNames.assign(allNames.rbegin(), allNames.rend());
    created = true;
}

uint32_t TexturePool::take() {
    if (freeNames.empty()) return 0;
    const uint32_t name = freeNames.back();
    freeNames.pop_back();
    return name;
}

void TexturePool::giveBack(uint32_t name, bool imagesToo) {
    // Names given back before create or after destroy are ignored.
    if (name == 0 || !created) return;
    if (imagesToo) {
        glBindTexture(GL_TEXTURE_2D, name);
        // A 0 x 0 image replaces the old one and frees its storage.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        checkGLError("glTexImage2D in releaseTexture");
    }
    freeNames.push_back(name);
}

void TexturePool::giveBack(const std::vector<uint32_t>& names, bool imagesToo) {
    for (uint32_t name : names) giveBack(name, imagesToo);
    // Unbinds once after the loop rather than once per name.
    if (imagesToo && !names.empty()) glBindTexture(GL_TEXTURE_2D, 0);
}

void TexturePool::destroy() {
    if (!created) return;
    glDeleteTextures(kSize, allNames.data());
    allNames.clear();
    freeNames.clear();
    created = false;
}

} // namespace TESK
