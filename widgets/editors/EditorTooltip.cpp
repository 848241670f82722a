/*
 * Keeps one process-wide tooltip factory in a file-local pointer; makeEditorTooltip calls it when
 * one is set and otherwise returns null, so editors then build no tooltip.
 */
#include "widgets/editors/EditorTooltip.h"

namespace TESK {

namespace {

EditorTooltipFactory installedFactory = nullptr;

} // namespace

void setEditorTooltipFactory(EditorTooltipFactory factory) {
    installedFactory = factory;
}

EditorTooltipFactory getEditorTooltipFactory() {
    return installedFactory;
}

EditorTooltip* makeEditorTooltip(const EditorTooltipStyle& style) {
    return installedFactory != nullptr ? installedFactory(style) : nullptr;
}

} // namespace TESK
