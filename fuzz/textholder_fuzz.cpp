// Feeds arbitrary bytes to the TextHolder operations that take outside text: script lines, settings files
// and paths. Every copy-out goes into a buffer of exactly the size it is given, so the sanitizers see any
// write or read beyond it.
#include "core/text/TextHolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using TESK::TextHolder;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkInvariant(const TextHolder& text) {
    check(text.getLength() >= 1 && text.getLength() <= TextHolder::kMaxTextLength + 1);
    check(std::strlen(text.getText()) + 1 == static_cast<size_t>(text.getLength()));
}

void exerciseCopyOuts(const TextHolder& text, int size) {
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(size > 0 ? size : 1));
    text.copyTo(buffer.get(), size);
    text.copyBytes(buffer.get(), size);
    // A count of 0 means the whole text, into a buffer the caller sized for it.
    if (size > 0) text.copyRaw(buffer.get(), size);
    text.copyWithoutSpaces(buffer.get(), size);
    std::memset(buffer.get(), 0, static_cast<size_t>(size > 0 ? size : 1));
    text.copyWithoutSpacesRaw(buffer.get(), size);
    text.copyWithoutNewlineEscapes(buffer.get(), size);
    text.copyToPadded(buffer.get(), size);
    text.copyExtension(buffer.get(), size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Header: separator length, a character, two small numbers; the rest is the text.
    const size_t separatorLength = data[0] % 5;
    const char character = static_cast<char>(data[1]);
    const int first = static_cast<int8_t>(data[2]);
    const int second = static_cast<int8_t>(data[3]);
    const char* bytes = reinterpret_cast<const char*>(data + 4);
    const int count = static_cast<int>(size - 4);

    // A file held in memory, line by line, as the settings and script readers take it.
    int position = 0;
    std::vector<TextHolder> lines;
    while (position < count) {
        TextHolder line;
        const int consumed = line.readLine(bytes + position, count - position);
        checkInvariant(line);
        // A call that consumed nothing would make a reader loop forever.
        check(consumed > 0 && consumed <= count - position);
        position += consumed;
        lines.push_back(line);
    }

    const std::string whole(bytes, static_cast<size_t>(count));
    TextHolder text(whole.c_str());
    checkInvariant(text);
    const TextHolder separator(whole.substr(0, std::min(separatorLength, whole.size())).c_str());

    for (const auto& line : lines) {
        for (const auto& piece : line.splitAtText(separator)) checkInvariant(piece);
        for (const auto& piece : line.splitAtChar(character)) checkInvariant(piece);
        for (const auto& piece : line.splitBracketed('(', ')')) checkInvariant(piece);
        checkInvariant(line.trimmed());
        (void)line.toFloat();
        (void)line.toInt();
        (void)line.findClosing('(', ')', first);
        (void)line.findNth(separator, second & 7);
        (void)line.find(separator.getText(), (first & 1) != 0);
        (void)line.indexOfNth(character, second & 7);
        (void)line.lastIndexOfNth(character, second & 7);
        checkInvariant(line.substring(first, second));
        checkInvariant(line.withoutExtension());
        checkInvariant(line.extension());
        checkInvariant(line.fileName());
        checkInvariant(line.directory());
        checkInvariant(line.replaceAll(separator, TextHolder(&character, 1), second));
        check(!(line < line) && line == line && line <= line);
        exerciseCopyOuts(line, first);
        exerciseCopyOuts(line, second + 130);
    }

    TextHolder edited = text;
    edited.trim();
    edited.stripTrailingDigits();
    edited.stripTrailingSlashes();
    edited.replaceChar(character, static_cast<char>(second));
    edited.append(text.getText());
    edited.appendText(edited);
    edited.format("%s|%d", text.getText(), first);
    checkInvariant(edited);

    int32_t widths[256];
    for (int i = 0; i < 256; ++i) widths[i] = (i * 7919) % 23 - 3;
    (void)text.measureWidth(widths, second);
    return 0;
}
