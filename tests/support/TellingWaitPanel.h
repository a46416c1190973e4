#pragma once
// A wait panel that tells where its bar stands, as the program's does, so that the steps deep inside a work may borrow
// it; every position it is given goes into the log it was made with.
#include "foundation/WaitPanelUnit.h"

#include <string>
#include <vector>

class TTellingWaitPanel : public IWaitPanel
{
public:
    // max: the bar's maximum to begin with (0: no bar shown yet).
    explicit TTellingWaitPanel(std::vector<int>& positions, int max = 0) : m_positions(positions), m_max(max) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override { m_max = n; }
    void setProgressPos(int n) override
    {
        m_pos = n;
        m_positions.push_back(n);
    }
    bool cancelled() const override { return false; }
    int progressMax() const override { return m_max; }
    int progressPos() const override { return m_pos; }

private:
    std::vector<int>& m_positions;
    int m_max;
    int m_pos = 0;
};
