#include "tools/convert/check/ResourceNames.h"

#include "tools/fontpack/FontPackFonts.h"

namespace TESK {

namespace {

enum class NameKind { font, bitmap };

struct NameArgument {
    std::string_view keyword;
    NameKind kind;
    size_t index;
    bool emptyKeepsDefault; // an empty argument leaves the widget's own name in place
};

// The arguments the commands hand to the graphics layer as names. Not the tooltip content of "KnobEditor"
// (argument 10): it is a value format unless a bitmap of that name is registered, so neither reading is
// wrong. The frames of "MultiBitmapWidget" are named from its arguments 7 and 8 (see take).
constexpr NameArgument kNameArguments[] = {
    {"SetTooltipFont", NameKind::font, 0, false},
    {"SetTooltipAppearance", NameKind::font, 0, true},
    {"TextBox", NameKind::font, 9, false},
    {"KnobEditor", NameKind::bitmap, 0, false},
    {"AddSliderDisplay", NameKind::bitmap, 4, false},
    {"AddStepUpButton", NameKind::bitmap, 4, false},
    {"AddStepUpButton", NameKind::bitmap, 5, false},
    {"AddStepUpButton", NameKind::bitmap, 6, false},
    {"AddStepDownButton", NameKind::bitmap, 4, false},
    {"AddStepDownButton", NameKind::bitmap, 5, false},
    {"AddStepDownButton", NameKind::bitmap, 6, false},
    {"BitmapWidget", NameKind::bitmap, 0, false},
    {"MultiBitmapWidget", NameKind::bitmap, 0, false},
};

// The engine makes no widget for another frame count.
constexpr int32_t kMaxFrames = 999;
// Frame names listed one by one in a finding; the rest are counted.
constexpr size_t kListedFrames = 3;

std::string fontPackList() {
    std::string list;
    for (const FontPackFont& font : kFontPackFonts)
        list += (list.empty() ? "" : ", ") + std::string(font.name);
    return list;
}

std::string unknownFont(const std::string& name) {
    return "font '" + name + "' is neither in the font pack (" + fontPackList() +
           ") nor registered by a 'RegisterFont' line before this one: nothing is drawn in it";
}

std::string unknownBitmap(const std::string& name) {
    return "bitmap '" + name +
           "' is not registered by a 'RegisterBitmap' line before this one: nothing is drawn for it";
}

} // namespace

ResourceNames::ResourceNames() {
    for (const FontPackFont& font : kFontPackFonts) fonts.emplace(font.name);
}

std::vector<std::string> ResourceNames::take(std::string_view keyword,
                                             const std::vector<TextHolder>& arguments) {
    std::vector<std::string> findings;
    std::set<std::string> named; // a name given twice on one line is reported once
    for (const NameArgument& use : kNameArguments) {
        if (use.keyword != keyword || use.index >= arguments.size()) continue;
        const std::string name = arguments[use.index].getText();
        if ((name.empty() && use.emptyKeepsDefault) || !named.insert(name).second) continue;
        if (use.kind == NameKind::font && fonts.count(name) == 0) findings.push_back(unknownFont(name));
        if (use.kind == NameKind::bitmap && bitmaps.count(name) == 0) findings.push_back(unknownBitmap(name));
    }
    if (keyword == "MultiBitmapWidget" && arguments.size() == 9) {
        const int32_t count = arguments[8].toInt();
        std::vector<std::string> missing;
        for (int32_t frame = 1; count <= kMaxFrames && frame <= count; ++frame) {
            const std::string name = std::string(arguments[7].getText()) + std::to_string(frame);
            if (bitmaps.count(name) == 0) missing.push_back(name);
        }
        if (missing.size() == 1) {
            findings.push_back("frame " + unknownBitmap(missing[0]));
        } else if (!missing.empty()) {
            std::string list;
            for (size_t i = 0; i < missing.size() && i < kListedFrames; ++i)
                list += (i == 0 ? "'" : ", '") + missing[i] + "'";
            if (missing.size() > kListedFrames)
                list += " and " + std::to_string(missing.size() - kListedFrames) + " more";
            findings.push_back("frame bitmaps " + list +
                               " are not registered by 'RegisterBitmap' lines before this one: nothing is "
                               "drawn for those frames");
        }
    }
    if (keyword == "RegisterFont" && arguments.size() == 10) fonts.emplace(arguments[1].getText());
    if (keyword == "RegisterBitmap" && arguments.size() == 2) bitmaps.emplace(arguments[1].getText());
    return findings;
}

} // namespace TESK
