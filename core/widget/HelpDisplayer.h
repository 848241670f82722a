#pragma once

#include "core/widget/DoubleClickHandler.h"

namespace TESK {

// A DoubleClickHandler whose primary double click asks the object to show its help (displayHelp). Every
// Widget is one and routes displayHelp to Widget::showHelp. GUI thread only.
class HelpDisplayer : public DoubleClickHandler {
public:
    void onDoubleClick(int x, int y) override;
    // Shows the object's help; nothing here.
    virtual void displayHelp();
};

} // namespace TESK
