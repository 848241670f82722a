#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

// The texture names of the OpenGL backend, made by one glGenTextures call at set-up so that registering a
// bitmap or font makes none. Names are handed out in the order GL made them; a name given back has its
// image released (so its memory goes back to GL at once) and is handed out again before the fresh ones. A
// script reloaded any number of times therefore keeps the same number of live textures.
//
// GUI thread only; create, giveBack and destroy need the backend's context current. Holds 16384 names
// (64 KiB); allocates nothing after create.
class TexturePool {
public:
    static constexpr int32_t kSize = 16384;

    // Makes the names. Any names made before are forgotten (destroy first).
    void create();
    // The next free name, or 0 when every name is in use.
    uint32_t take();
    // Returns names taken before (0 entries are ignored). With imagesToo, each name's image is replaced by
    // an empty one, which frees its memory.
    void giveBack(const std::vector<uint32_t>& names, bool imagesToo);
    void giveBack(uint32_t name, bool imagesToo);
    // Deletes every name, free or in use.
    void destroy();

    int32_t freeCount() const { return static_cast<int32_t>(freeNames.size()); }
    // Names taken and not given back.
    int32_t liveCount() const { return created ? kSize - freeCount() : 0; }
    bool isCreated() const { return created; }

private:
    std::vector<uint32_t> allNames;
    std::vector<uint32_t> freeNames; // the next one at the back
    bool created = false;
};

} // namespace TESK
