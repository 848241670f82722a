#pragma once

#include <array>
#include <cstdint>

namespace TESK {

// The 158 characters of a font registered without a character list (the old form of the font pack), in
// glyph order: blank, a-z, A-Z, ",;.:-_'*+?", "1234567890", '!', '"', '#', 0xA4, "%&/()[]{}<>|~", '`', '@',
// "$=", 0x9E, 0x9F, 0xC0-0xD6, 0xD8-0xF6, 0xF8-0xFF. Backends take it when registerFont gets no characters.
constexpr int32_t kFixedCharacterCount = 158;

namespace detail {
constexpr std::array<char, kFixedCharacterCount> makeFixedCharacterSet() {
    std::array<char, kFixedCharacterCount> set{};
    int n = 0;
    auto add = [&](const char* text) {
        for (const char* c = text; *c != 0; ++c) set[static_cast<size_t>(n++)] = *c;
    };
    auto addRange = [&](int first, int last) {
        for (int c = first; c <= last; ++c) set[static_cast<size_t>(n++)] = static_cast<char>(c);
    };
    add(" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ,;.:-_'*+?1234567890!\"#");
    addRange(0xA4, 0xA4);
    add("%&/()[]{}<>|~`@$=");
    addRange(0x9E, 0x9F);
    addRange(0xC0, 0xD6);
    addRange(0xD8, 0xF6);
    addRange(0xF8, 0xFF);
    return set;
}
} // namespace detail

inline constexpr std::array<char, kFixedCharacterCount> kFixedCharacterSet = detail::makeFixedCharacterSet();

} // namespace TESK
