#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace TESK {

// The engine's string: a byte string of 8-bit characters with a hard limit of 49999 characters, path
// helpers for the file and script code, and the split and search operations the settings reader and the
// script interpreter use. Maps keyed by text use operator< as their order, which compares bytes as signed
// values: bytes 0x80-0xFF sort before the terminator and before every ASCII character.
//
// Threads: one object is used by one thread at a time; distinct objects are independent.
// Cost: assigning a text that fits in the buffer already held reuses it; otherwise one allocation of the
// new size. The empty text holds no heap buffer, so default-constructed, cleared and empty-text copies never
// allocate (event records copied on the audio side depend on that). Appending rebuilds the whole text.
// Overlong sources are cut at 49999 characters without a report; numbers that do not parse give 0.
//
// Numbers are parsed and printed in the "C" locale whatever the process locale is, so "0.5" stays 0.5 in a
// host that called setlocale with a decimal comma.
class TextHolder {
public:
    static constexpr int kMaxTextLength = 49999;

    TextHolder() = default;
    // Takes at most maxLength characters of text (stopping at its NUL); null means the empty text.
    TextHolder(const char* text, int maxLength = kMaxTextLength);
    TextHolder(const TextHolder& other);
    TextHolder(TextHolder&& other) noexcept;
    TextHolder& operator=(const TextHolder& other);
    TextHolder& operator=(TextHolder&& other) noexcept;
    TextHolder& operator=(const char* text);
    virtual ~TextHolder();

    // The one path by which text enters: at most min(maxLength, 49999) characters, stopping at a NUL.
    // text may point into this object's own buffer.
    void assign(const char* text, int maxLength = kMaxTextLength);
    // Replaces the text with at most 1023 printed characters.
    void format(const char* printfFormat, ...) __attribute__((format(printf, 2, 3)));
    void clear() { assign(nullptr, 0); }

    // The characters, always NUL-terminated; valid until the next change of this object.
    const char* getText() const { return buffer; }
    // Bytes including the terminator: 1 for the empty text.
    int getLength() const { return length; }
    int getCharCount() const { return length - 1; }
    bool isEmpty() const { return length <= 1; }
    std::string_view view() const { return std::string_view(buffer, static_cast<size_t>(length - 1)); }

    // Appending; the 49999 limit applies to the result. A null text changes nothing.
    void append(const char* text);
    void appendText(const TextHolder& other);
    // The format must hold exactly one conversion matching the value (an int conversion for appendInt, a
    // floating one for appendFloat); formats that come from scripts must be checked by the caller.
    void appendInt(int value, const char* printfFormat);
    void appendFloat(const char* printfFormat, float value);

    // Byte-wise comparison of signed bytes, terminators included.
    bool operator==(const TextHolder& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const TextHolder& other) const { return !(*this == other); }
    bool operator<(const TextHolder& other) const;
    bool operator>(const TextHolder& other) const;
    bool operator<=(const TextHolder& other) const { return !(*this > other); }
    bool operator>=(const TextHolder& other) const { return !(*this < other); }

    // Copy-outs into a caller's buffer of `size` bytes (the size counts the terminator). None writes or
    // reads beyond min(size, getLength()) bytes; a size of 0 or less writes nothing.
    // Characters, then a NUL.
    void copyTo(char* destination, int size) const;
    // Characters only, no terminator.
    void copyBytes(char* destination, int size) const;
    // min(count, getLength()) bytes as they are (terminator included when it falls inside); 0 means all.
    void copyRaw(char* destination, int count) const;
    // Skips blanks (0x20); ends with a NUL.
    void copyWithoutSpaces(char* destination, int size) const;
    // Skips blanks; writes no terminator (the caller clears the buffer first).
    void copyWithoutSpacesRaw(char* destination, int size) const;
    // Drops each backslash + "n" pair; writes no terminator.
    void copyWithoutNewlineEscapes(char* destination, int size) const;
    // The text without its extension (empty when it holds no "."), NUL-terminated.
    void copyToPadded(char* destination, int size) const;
    // Clears `size` bytes, then copies the characters after the last "."; nothing for a text without ".".
    void copyExtension(char* destination, int size) const;

    // Search: 0-based byte positions, -1 when not found.
    int find(const char* needle, bool fromRight = false) const;
    // Start of the n-th (from 0) occurrence; occurrences may overlap; an empty needle is never found.
    int findNth(const TextHolder& needle, int n) const;
    int indexOfNth(char character, int n) const;
    // Counted from the last character towards the first.
    int lastIndexOfNth(char character, int n) const;
    // Index of the close character that brings a counter starting at depth to 0.
    int findClosing(char open, char close, int depth) const;

    // New texts; the receiver is unchanged.
    // count -1 (or more than the rest) takes everything to the end; another negative count or a start
    // outside the text gives the empty text.
    TextHolder substring(int start, int count) const;
    // Without leading and trailing tab, line feed, carriage return and blank.
    TextHolder trimmed() const;
    // Replaces the first occurrence, searched from the start each time, until none is left or `count`
    // replacements were made (count > 0). With count <= 0 a replacement that contains the pattern would
    // never end: such a call replaces each occurrence of the original text once, left to right.
    TextHolder replaceAll(const TextHolder& pattern, const TextHolder& replacement, int count) const;

    // In place.
    void trim();
    // Every `from` byte becomes `to`; answers how many. A `to` of NUL cuts the text at the first one.
    int replaceChar(char from, char to);
    // Cut trailing digits, blanks and tabs (the first character is never examined).
    void stripTrailingDigits();
    // Cut trailing "/" and backslashes (the first character is never examined).
    void stripTrailingSlashes();

    // Path helpers; separators "/" and backslash, extension separator ".".
    TextHolder withoutExtension() const;
    TextHolder extension() const;
    TextHolder fileName() const;
    TextHolder directory() const;

    // Pieces between separators (at most 10000 separators are looked at). A leading separator yields no
    // empty first piece; a trailing one yields an empty last piece; no separator yields the whole text.
    std::vector<TextHolder> splitAtText(const TextHolder& separator) const;
    std::vector<TextHolder> splitAtChar(char separator) const;
    // Always three texts: up to and including the first open character, the inside, and from the matching
    // close character to the end; three empty texts when there is no matching pair.
    std::vector<TextHolder> splitBracketed(char open, char close) const;

    // Takes one line from `count` bytes of a file held in memory: the bytes before the first CR or LF
    // (stopping early at a NUL). Answers the bytes consumed: the line, then every following CR, then every
    // following LF, then every following NUL.
    int readLine(const char* bytes, int count);

    // atof / atoi rules (leading white space, optional sign, longest numeric prefix, 0 when none) in the
    // "C" locale. toInt clamps values beyond the int range to it.
    float toFloat() const;
    int toInt() const;

    // Sum of widths[character] (indexed by the unsigned byte, 256 entries, the terminator's entry
    // included) plus `spacing` after every character whose width is positive.
    int measureWidth(const int32_t* widths, int spacing) const;

private:
    int32_t length = 1;
    char* buffer = emptyText;
    int32_t capacity = 0; // bytes owned by buffer; 0: buffer is the shared empty text, never written

    static char emptyText[1];
};

} // namespace TESK
