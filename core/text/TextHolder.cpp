/*
 * Implements the engine's bounded byte string. Every entry of text goes through assign, which
 * measures up to the limit, reuses the held buffer when the new text fits and the buffer is not
 * far too large, and otherwise allocates one of exact size. The empty text points at the shared
 * one-byte emptyText with capacity 0, so moves, clears and empty copies skip the heap and the
 * destructor can tell owned buffers from the shared one. Number printing and parsing run under a
 * per-thread switch to the "C" locale, and the search, split and path helpers read buffer and
 * length directly and build results through substring.
 */
#include "core/text/TextHolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace TESK {

// assign never writes here, because a needed size of at least 1 always exceeds capacity 0, and
// every delete is guarded by capacity > 0.
char TextHolder::emptyText[1] = {0};

namespace {

// Hosts may switch the process locale to one with a decimal comma; scripts, settings and state always use
// the point. The "C" locale object is made once and kept for the life of the process.
locale_t classicLocale() {
    // Made on first call; a failed newlocale gives (locale_t)0, which ScopedClassicLocale takes as
    // leaving the thread's locale alone.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Switches only the calling thread to the "C" locale while it lives.
class ScopedClassicLocale {
public:
    ScopedClassicLocale() {
        const locale_t classic = classicLocale();
        // uselocale answers the thread's previous locale, which the destructor restores; when the
        // switch is skipped previous stays 0 and nothing is restored.
        if (classic != static_cast<locale_t>(0)) previous = uselocale(classic);
    }
    ~ScopedClassicLocale() {
        if (previous != static_cast<locale_t>(0)) uselocale(previous);
    }
    ScopedClassicLocale(const ScopedClassicLocale&) = delete;
    ScopedClassicLocale& operator=(const ScopedClassicLocale&) = delete;

private:
    locale_t previous = static_cast<locale_t>(0);
};

bool isTrimmedAway(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// A buffer much larger than the text it now holds is given back rather than kept for reuse.
constexpr int32_t kKeepSpareBytes = 1024;

// Stops a replacement loop that keeps producing new occurrences; far beyond anything a script does.
constexpr int kMaxReplacements = 1000000;
// Bounds the working copy of replaceAll, so a replacement longer than its pattern stops growing it
// well before kMaxReplacements is reached.
constexpr size_t kMaxReplaceWorkingBytes = 16u * TextHolder::kMaxTextLength;

} // namespace

TextHolder::TextHolder(const char* text, int maxLength) {
    assign(text, maxLength);
}

TextHolder::TextHolder(const TextHolder& other) {
    assign(other.buffer, kMaxTextLength);
}

TextHolder::TextHolder(TextHolder&& other) noexcept
    : length(other.length), buffer(other.buffer), capacity(other.capacity) {
    // The moved-from object becomes the empty text with no heap buffer, so its destructor frees
    // nothing and it can be assigned again.
    other.length = 1;
    other.buffer = emptyText;
    other.capacity = 0;
}

TextHolder& TextHolder::operator=(const TextHolder& other) {
    assign(other.buffer, kMaxTextLength);
    return *this;
}

TextHolder& TextHolder::operator=(TextHolder&& other) noexcept {
    if (this != &other) {
        // Only an owned buffer is freed; the shared emptyText has capacity 0.
        if (capacity > 0) delete[] buffer;
        length = other.length;
        buffer = other.buffer;
        capacity = other.capacity;
        other.length = 1;
        other.buffer = emptyText;
        other.capacity = 0;
    }
    return *this;
}

TextHolder& TextHolder::operator=(const char* text) {
    assign(text, kMaxTextLength);
    return *this;
}

TextHolder::~TextHolder() {
    if (capacity > 0) delete[] buffer;
}

void TextHolder::assign(const char* text, int maxLength) {
    if (text == nullptr) text = "";
    // A negative maxLength gives a negative limit, so nothing is taken and the text becomes empty.
    const int limit = std::min(maxLength, kMaxTextLength);
    int32_t n = 0;
    while (n < limit && text[n] != 0) ++n;

    const int32_t needed = n + 1;
    // Reuse needs room and, for buffers over 1024 bytes, a text of at least a quarter of the
    // buffer: a 5000-byte buffer keeps a 1500-byte text (6000 >= 5000) but is replaced for a
    // 1000-byte one (4000 < 5000).
    const bool fits = needed <= capacity && (capacity <= kKeepSpareBytes || needed * 4 >= capacity);
    if (fits) {
        // The source may lie inside this buffer (trim, strip): memmove copes with the overlap.
        std::memmove(buffer, text, static_cast<size_t>(n));
        buffer[n] = 0;
        length = needed;
        return;
    }
    // Reached with no buffer or a large one; the empty text goes back to the shared emptyText
    // rather than allocating one byte.
    if (n == 0) {
        if (capacity > 0) delete[] buffer;
        buffer = emptyText;
        capacity = 0;
        length = 1;
        return;
    }
    // Copy before freeing: the source may be part of the old buffer.
    char* fresh = new char[static_cast<size_t>(needed)];
    std::memcpy(fresh, text, static_cast<size_t>(n));
    fresh[n] = 0;
    if (capacity > 0) delete[] buffer;
    buffer = fresh;
    capacity = needed;
    length = needed;
}

void TextHolder::format(const char* printfFormat, ...) {
    // vsnprintf cuts anything beyond 1023 characters; a negative answer leaves the empty text.
    char printed[1024];
    printed[0] = 0;
    if (printfFormat != nullptr) {
        va_list arguments;
        va_start(arguments, printfFormat);
        int written;
        {
            // Only the printing runs under the "C" locale, so a float conversion prints a point
            // whatever the host set.
            ScopedClassicLocale classic;
            written = std::vsnprintf(printed, sizeof(printed), printfFormat, arguments);
        }
        va_end(arguments);
        if (written < 0) printed[0] = 0;
    }
    assign(printed, kMaxTextLength);
}

void TextHolder::append(const char* text) {
    if (text == nullptr) return;
    const int32_t oldCount = length - 1;
    // room keeps the result within kMaxTextLength: with 49990 characters held, at most 9 more are
    // taken and the rest of text is dropped.
    const int32_t room = kMaxTextLength - oldCount;
    int32_t added = 0;
    while (added < room && text[added] != 0) ++added;
    // Nothing to add, or no room left, leaves the text and its buffer untouched.
    if (added == 0) return;

    const int32_t needed = oldCount + added + 1;
    if (needed <= capacity) {
        // text may be this object's own characters; they lie before the bytes being written.
        std::memmove(buffer + oldCount, text, static_cast<size_t>(added));
        buffer[oldCount + added] = 0;
        length = needed;
        return;
    }
    // Grows to the exact size, so each append that does not fit copies the held characters into a
    // new buffer.
    char* fresh = new char[static_cast<size_t>(needed)];
    std::memcpy(fresh, buffer, static_cast<size_t>(oldCount));
    std::memcpy(fresh + oldCount, text, static_cast<size_t>(added));
    fresh[oldCount + added] = 0;
    if (capacity > 0) delete[] buffer;
    buffer = fresh;
    capacity = needed;
    length = needed;
}

void TextHolder::appendText(const TextHolder& other) {
    append(other.buffer);
}

void TextHolder::appendInt(int value, const char* printfFormat) {
    if (printfFormat == nullptr) return;
    // A printed number longer than 103 characters is cut by snprintf before it is appended.
    char printed[104];
    int written;
    {
        ScopedClassicLocale classic;
        written = std::snprintf(printed, sizeof(printed), printfFormat, value);
    }
    if (written < 0) return;
    append(printed);
}

void TextHolder::appendFloat(const char* printfFormat, float value) {
    if (printfFormat == nullptr) return;
    char printed[104];
    int written;
    {
        ScopedClassicLocale classic;
        // Widened to double, the type a variadic floating conversion reads.
        written = std::snprintf(printed, sizeof(printed), printfFormat, static_cast<double>(value));
    }
    if (written < 0) return;
    append(printed);
}

bool TextHolder::operator==(const TextHolder& other) const {
    // Equal lengths first, so memcmp covers both terminators without reading past the shorter
    // buffer.
    return length == other.length && std::memcmp(buffer, other.buffer, static_cast<size_t>(length)) == 0;
}

bool TextHolder::operator==(const char* text) const {
    return std::strcmp(buffer, text == nullptr ? "" : text) == 0;
}

bool TextHolder::operator<(const TextHolder& other) const {
    // The shorter text's terminator takes part: "a" against "a" followed by byte 0xC3 meets 0
    // against -61 at index 1, so "a" sorts after. A text holds no NUL before its end, so the final
    // length test is reached only for equal texts and answers false.
    const int32_t n = std::min(length, other.length);
    for (int32_t i = 0; i < n; ++i) {
        const auto mine = static_cast<signed char>(buffer[i]);
        const auto theirs = static_cast<signed char>(other.buffer[i]);
        if (mine != theirs) return mine < theirs;
    }
    return length < other.length;
}

bool TextHolder::operator>(const TextHolder& other) const {
    const int32_t n = std::min(length, other.length);
    for (int32_t i = 0; i < n; ++i) {
        const auto mine = static_cast<signed char>(buffer[i]);
        const auto theirs = static_cast<signed char>(other.buffer[i]);
        if (mine != theirs) return mine > theirs;
    }
    return length > other.length;
}

void TextHolder::copyTo(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    // n - 1 characters fit before the NUL: "abc" (length 4) into size 3 gives "ab".
    const int32_t n = std::min(length, size);
    std::memcpy(destination, buffer, static_cast<size_t>(n - 1));
    destination[n - 1] = 0;
}

void TextHolder::copyBytes(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    const int32_t n = std::min(length, size);
    std::memcpy(destination, buffer, static_cast<size_t>(n - 1));
}

void TextHolder::copyRaw(char* destination, int count) const {
    if (destination == nullptr || count < 0) return;
    // A count of 0 copies all length bytes, the terminator included.
    const int32_t n = count == 0 ? length : std::min(length, count);
    std::memcpy(destination, buffer, static_cast<size_t>(n));
}

void TextHolder::copyWithoutSpaces(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    // When range covers the terminator the loop ends at it. Otherwise, "a b c" into size 4 reads
    // "a b ", writes "ab", and NULs at indexes 2 and 3.
    const int32_t range = std::min(length, size);
    int32_t written = 0;
    for (int32_t i = 0; i < range; ++i) {
        const char c = buffer[i];
        if (c == 0) {
            destination[written] = 0;
            return;
        }
        if (c != ' ') destination[written++] = c;
    }
    // Cut short by the caller's size. Terminate right after what was copied too, so skipped blanks leave
    // no stale bytes inside the result.
    if (written < range) destination[written] = 0;
    destination[range - 1] = 0;
}

void TextHolder::copyWithoutSpacesRaw(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    const int32_t range = std::min(length, size);
    int32_t written = 0;
    // written never passes i, so it stays within range; nothing terminates the copy.
    for (int32_t i = 0; i < range && buffer[i] != 0; ++i) {
        if (buffer[i] != ' ') destination[written++] = buffer[i];
    }
}

void TextHolder::copyWithoutNewlineEscapes(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    const int32_t range = std::min(length, size);
    int32_t written = 0;
    for (int32_t i = 0; i < range && buffer[i] != 0; ++i) {
        // buffer[i] is not the terminator, so buffer[i + 1] is still inside the buffer.
        if (buffer[i] == '\\' && buffer[i + 1] == 'n') {
            ++i;
            continue;
        }
        destination[written++] = buffer[i];
    }
}

void TextHolder::copyToPadded(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    copyTo(destination, size);
    // copied is the terminator's index; bytes are zeroed backwards up to and including the last
    // dot: "song.wav" gives "song", and a text with no dot ends empty.
    const int32_t copied = std::min(length, size) - 1;
    int32_t i = copied;
    while (i > 0 && destination[i] != '.') destination[i--] = 0;
    destination[i] = 0;
}

void TextHolder::copyExtension(char* destination, int size) const {
    if (destination == nullptr || size <= 0) return;
    std::memset(destination, 0, static_cast<size_t>(size));
    int32_t dot = -1;
    // Index 0 is never examined, so ".wav" has no extension; for "a.wav" (length 6) the dot is at
    // 1 and 6 - 2 - 1 = 3 characters, "wav", are copied.
    for (int32_t i = length - 2; i >= 1; --i) {
        if (buffer[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot < 0) return;
    // Keep a terminator inside the caller's buffer.
    const int32_t count = std::min(length - 2 - dot, size - 1);
    std::memcpy(destination, buffer + dot + 1, static_cast<size_t>(count));
}

int TextHolder::find(const char* needle, bool fromRight) const {
    if (needle == nullptr || needle[0] == 0) return -1;
    const std::string_view text = view();
    const size_t position = fromRight ? text.rfind(needle) : text.find(needle);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

int TextHolder::findNth(const TextHolder& needle, int n) const {
    if (needle.isEmpty() || n < 0) return -1;
    const std::string_view text = view();
    const std::string_view pattern = needle.view();
    size_t from = 0;
    size_t position = std::string_view::npos;
    for (int k = 0; k <= n; ++k) {
        position = text.find(pattern, from);
        if (position == std::string_view::npos) return -1;
        // Resuming one byte after the match lets occurrences overlap: "aa" in "aaa" for n = 1 is
        // found at 1.
        from = position + 1;
    }
    return static_cast<int>(position);
}

int TextHolder::indexOfNth(char character, int n) const {
    if (n < 0) return -1;
    for (int32_t i = 0; i < length - 1; ++i) {
        // n is counted down on each match; the match where it reaches 0 before decrementing is the
        // answer.
        if (buffer[i] == character && n-- == 0) return i;
    }
    return -1;
}

int TextHolder::lastIndexOfNth(char character, int n) const {
    if (n < 0) return -1;
    for (int32_t i = length - 2; i >= 0; --i) {
        if (buffer[i] == character && n-- == 0) return i;
    }
    return -1;
}

int TextHolder::findClosing(char open, char close, int depth) const {
    // A close that takes the counter from 1 to 0 ends the search: "(a(b)c)" with depth 0 answers
    // 6, and "a)b" with depth 1 answers 1.
    int counter = depth;
    for (int32_t i = 0; i < length - 1; ++i) {
        if (buffer[i] == open) {
            ++counter;
        } else if (buffer[i] == close) {
            if (--counter == 0) return i;
        }
    }
    return -1;
}

TextHolder TextHolder::substring(int start, int count) const {
    if (start < 0 || start >= length) return TextHolder();
    // A start at the terminator is allowed but leaves rest 0 and the empty text; "hello" from 1
    // with count 10 takes rest 4, "ello".
    const int32_t rest = length - 1 - start;
    if (count == -1 || count > rest) count = rest;
    if (count <= 0) return TextHolder();
    return TextHolder(buffer + start, count);
}

TextHolder TextHolder::trimmed() const {
    int32_t first = 0;
    int32_t end = length - 1;
    while (first < end && isTrimmedAway(buffer[first])) ++first;
    while (end > first && isTrimmedAway(buffer[end - 1])) --end;
    return TextHolder(buffer + first, end - first);
}

void TextHolder::trim() {
    if (length <= 1) return;
    // A text that neither starts nor ends with white space is left as it is, with no copy.
    if (!isTrimmedAway(buffer[0]) && !isTrimmedAway(buffer[length - 2])) return;
    int32_t first = 0;
    int32_t end = length - 1;
    while (first < end && isTrimmedAway(buffer[first])) ++first;
    while (end > first && isTrimmedAway(buffer[end - 1])) --end;
    assign(buffer + first, end - first);
}

TextHolder TextHolder::replaceAll(const TextHolder& pattern, const TextHolder& replacement, int count) const {
    if (pattern.isEmpty()) return *this;
    const std::string_view patternText = pattern.view();
    const std::string_view replacementText = replacement.view();
    // Restarting at the beginning after a replacement that holds the pattern would never end.
    const bool singlePass = count <= 0 && replacementText.find(patternText) != std::string_view::npos;
    // count > 0 bounds the loop itself; otherwise kMaxReplacements does.
    const int limit = count > 0 ? count : kMaxReplacements;

    std::string working(view());
    size_t searchFrom = 0;
    for (int done = 0; done < limit && working.size() <= kMaxReplaceWorkingBytes; ++done) {
        const size_t position = working.find(patternText, searchFrom);
        if (position == std::string::npos) break;
        // With pattern "ab", replacement "a" and text "aabb": the first replace gives "aab", the
        // search restarts at 0, finds "ab" at 1 and gives "aa".
        working.replace(position, patternText.size(), replacementText);
        if (singlePass) {
            // Pattern "a", replacement "aa", text "aXa": "aaXa", resume at 2, replace at 3 giving
            // "aaXaa", resume at 5 and stop.
            searchFrom = position + replacementText.size();
        } else {
            // Searching again from the start finds nothing before here: everything earlier is unchanged
            // and held no occurrence, so only one reaching into the replacement can be new.
            searchFrom = position >= patternText.size() - 1 ? position - (patternText.size() - 1) : 0;
        }
    }
    // The constructor cuts a grown result to kMaxTextLength characters.
    return TextHolder(working.c_str());
}

int TextHolder::replaceChar(char from, char to) {
    int replaced = 0;
    for (int32_t i = 0; i < length - 1; ++i) {
        if (buffer[i] == from) {
            buffer[i] = to;
            ++replaced;
        }
    }
    // The text holds no NUL but its terminator: a NUL written into it ends the text there.
    if (replaced > 0 && to == 0) assign(buffer, kMaxTextLength);
    return replaced;
}

void TextHolder::stripTrailingDigits() {
    // The first character that is not a digit, blank or tab is kept with all before it: "Track 12"
    // becomes "Track"; "123" is left as it is, since index 0 is never examined.
    for (int32_t i = length - 2; i >= 1; --i) {
        const char c = buffer[i];
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '\t')) {
            assign(buffer, i + 1);
            return;
        }
    }
}

void TextHolder::stripTrailingSlashes() {
    // "dir//" becomes "dir"; a text of separators only is left unchanged.
    for (int32_t i = length - 2; i >= 1; --i) {
        if (!isPathSeparator(buffer[i])) {
            assign(buffer, i + 1);
            return;
        }
    }
}

TextHolder TextHolder::withoutExtension() const {
    const int dot = lastIndexOfNth('.', 0);
    return dot < 0 ? *this : substring(0, dot);
}

TextHolder TextHolder::extension() const {
    const int dot = lastIndexOfNth('.', 0);
    // With no dot the whole text is answered, not an empty one.
    return dot < 0 ? *this : substring(dot + 1, -1);
}

TextHolder TextHolder::fileName() const {
    // The larger index is the later separator of either kind: "a/b\\c.txt" splits at 3 into "a/b"
    // and "c.txt".
    const int separator = std::max(lastIndexOfNth('/', 0), lastIndexOfNth('\\', 0));
    return separator < 0 ? *this : substring(separator + 1, -1);
}

TextHolder TextHolder::directory() const {
    const int separator = std::max(lastIndexOfNth('/', 0), lastIndexOfNth('\\', 0));
    return separator < 0 ? *this : substring(0, separator);
}

std::vector<TextHolder> TextHolder::splitAtText(const TextHolder& separator) const {
    constexpr int kMaxSeparators = 10000;
    std::vector<int> positions;
    if (!separator.isEmpty()) {
        const std::string_view text = view();
        const std::string_view pattern = separator.view();
        size_t from = 0;
        while (static_cast<int>(positions.size()) < kMaxSeparators) {
            const size_t position = text.find(pattern, from);
            if (position == std::string_view::npos) break;
            positions.push_back(static_cast<int>(position));
            // Resuming one byte on records overlapping occurrences, whose pieces come out empty
            // below.
            from = position + 1;
        }
    }

    std::vector<TextHolder> pieces;
    if (positions.empty()) {
        pieces.push_back(*this);
        return pieces;
    }
    pieces.reserve(positions.size() + 1);
    // For ",a,,b," the separators are at 0, 2, 3 and 5; the one at 0 adds no first piece, giving
    // "a", "", "b", "".
    if (positions[0] != 0) pieces.push_back(substring(0, positions[0]));
    const int separatorLength = separator.getCharCount();
    for (size_t k = 0; k < positions.size(); ++k) {
        const int start = positions[k] + separatorLength;
        const int end = k + 1 < positions.size() ? positions[k + 1] : getCharCount();
        // Overlapping occurrences give an end before the start: an empty piece.
        pieces.push_back(end > start ? substring(start, end - start) : TextHolder());
    }
    return pieces;
}

std::vector<TextHolder> TextHolder::splitAtChar(char separator) const {
    // A NUL separator makes an empty text, so no position is found and the whole text comes back.
    const char separatorText[2] = {separator, 0};
    return splitAtText(TextHolder(separatorText));
}

std::vector<TextHolder> TextHolder::splitBracketed(char open, char close) const {
    std::vector<TextHolder> parts(3);
    const int openAt = indexOfNth(open, 0);
    if (openAt < 0) return parts;
    // Counted from the first open character, so a stray close before it does not hide the pair.
    int counter = 0;
    int closeAt = -1;
    for (int32_t i = openAt; i < length - 1; ++i) {
        if (buffer[i] == open) {
            ++counter;
        } else if (buffer[i] == close && --counter == 0) {
            closeAt = i;
            break;
        }
    }
    if (closeAt < 0) return parts;
    // For "f(a(b))x" the pair is at 1 and 6, giving "f(", "a(b)" and ")x".
    parts[0] = substring(0, openAt + 1);
    parts[1] = substring(openAt + 1, closeAt - openAt - 1);
    parts[2] = substring(closeAt, -1);
    return parts;
}

int TextHolder::readLine(const char* bytes, int count) {
    if (bytes == nullptr || count <= 0) {
        clear();
        return 0;
    }
    int end = 0;
    while (end < count && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    assign(bytes, end);
    int consumed = end;
    while (consumed < count && bytes[consumed] == '\r') ++consumed;
    while (consumed < count && bytes[consumed] == '\n') ++consumed;
    while (consumed < count && bytes[consumed] == 0) ++consumed;
    return consumed;
}

float TextHolder::toFloat() const {
    ScopedClassicLocale classic;
    // strtod parses in double and the result is narrowed to float.
    return static_cast<float>(std::strtod(buffer, nullptr));
}

int TextHolder::toInt() const {
    long value;
    {
        ScopedClassicLocale classic;
        value = std::strtol(buffer, nullptr, 10);
    }
    // Clamping keeps values beyond the int range, and the long that strtol gives on overflow, at
    // INT_MIN or INT_MAX.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

int TextHolder::measureWidth(const int32_t* widths, int spacing) const {
    if (widths == nullptr) return 0;
    int64_t sum = 0;
    // i runs up to the terminator, so widths[0] is added too; a 64-bit sum clamped to int keeps
    // large widths or spacing from wrapping.
    for (int32_t i = 0; i < length; ++i) {
        const int32_t width = widths[static_cast<unsigned char>(buffer[i])];
        sum += width;
        if (width > 0) sum += spacing;
    }
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

} // namespace TESK
