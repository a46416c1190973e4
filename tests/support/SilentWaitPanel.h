#pragma once
// A wait panel that shows nothing and is never cancelled: for tests that count where panels open.
#include "foundation/WaitPanelUnit.h"

#include <string>

class TSilentWaitPanel : public IWaitPanel
{
public:
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int) override {}
    bool cancelled() const override { return false; }
};
