/*
 * Routes a primary double click to displayHelp, which does nothing here.
 */
#include "core/widget/HelpDisplayer.h"

namespace TESK {

void HelpDisplayer::onDoubleClick(int, int) {
    displayHelp();
}

void HelpDisplayer::displayHelp() {}

} // namespace TESK
