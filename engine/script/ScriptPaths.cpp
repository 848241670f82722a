/*
 * Finds separators and the extension dot with TextHolder's last-index searches and builds each
 * result by cutting a copy of the path; pathInsideFolder checks the relative path one component at
 * a time before it joins the two.
 */
#include "engine/script/ScriptPaths.h"

#include <algorithm>

namespace TESK {

namespace {

bool isSeparator(char character) {
    return character == '/' || character == '\\';
}

int lastSeparator(const TextHolder& path) {
    // Each search gives -1 when its separator is absent; the max picks whichever kind comes last,
    // so "a/b\c" gives 3.
    return std::max(path.lastIndexOfNth('/', 0), path.lastIndexOfNth('\\', 0));
}

// Position of the extension's ".", -1 when the last component has none.
int extensionDot(const TextHolder& path) {
    const int dot = path.lastIndexOfNth('.', 0);
    // A dot at or before the last separator belongs to a folder: "dir.x/file" has its dot at 3 and
    // its separator at 5, so -1.
    return dot > lastSeparator(path) ? dot : -1;
}

} // namespace

TextHolder scriptPathExtension(const TextHolder& path) {
    const int dot = extensionDot(path);
    return dot < 0 ? TextHolder() : path.substring(dot + 1, -1);
}

TextHolder scriptPathWithoutExtension(const TextHolder& path) {
    const int dot = extensionDot(path);
    // The constructor keeps the first `dot` characters: "a/b.txt" has its dot at 3 and gives
    // "a/b".
    return dot < 0 ? path : TextHolder(path.getText(), dot);
}

TextHolder scriptPathFolder(const TextHolder& path) {
    const int separator = lastSeparator(path);
    if (separator < 0) return TextHolder(".");
    // For "/x" the separator is at 0, and the empty prefix would lose the root.
    if (separator == 0) return TextHolder("/");
    return TextHolder(path.getText(), separator);
}

TextHolder pathInsideFolder(const TextHolder& folder, const TextHolder& relative) {
    const std::string_view text = relative.view();
    if (text.empty() || isSeparator(text[0])) return TextHolder();
    size_t componentStart = 0;
    // i runs up to text.size() so that the last component, which has no separator after it, is
    // checked too: "a/.." is refused at i = 4.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i])) continue;
        if (text.substr(componentStart, i - componentStart) == "..") return TextHolder();
        componentStart = i + 1;
    }
    // An empty folder counts as ".", which also keeps the last-character read below inside the
    // text: "" and "x" give "./x".
    TextHolder inside(folder.isEmpty() ? TextHolder(".") : folder);
    // A folder that already ends in a separator gets none added, so "/" and "x" give "/x".
    if (!isSeparator(inside.getText()[inside.getCharCount() - 1])) inside.append("/");
    inside.appendText(relative);
    return inside;
}

} // namespace TESK
