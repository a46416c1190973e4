#pragma once
// The main window's wait panels as logic tests see them: every text and bar position each panel was given, in order,
// kept after the panel went.
#include "foundation/WaitPanelUnit.h"
#include "shell/UnitCV100Win.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TWaitPanelLog {
    int panels = 0;
    std::vector<std::string> texts;
    std::vector<int> positions;
};

class TLoggedWaitPanel : public IWaitPanel
{
public:
    explicit TLoggedWaitPanel(TWaitPanelLog& log) : m_log(log) { ++m_log.panels; }
    void setText(const std::string& message) override { m_log.texts.push_back(message); }
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int n) override { m_log.positions.push_back(n); }
    bool cancelled() const override { return false; }

private:
    TWaitPanelLog& m_log;
};

// The main window's panels logged while it lives; the program's own factory is back afterwards.
class TMainWaitPanelsLogged
{
public:
    TMainWaitPanelsLogged() : m_saved(shellContext().mainWaitPanel)
    {
        shellContext().mainWaitPanel = [this](const std::string& text) -> std::unique_ptr<IWaitPanel> {
            auto panel = std::make_unique<TLoggedWaitPanel>(log);
            panel->setText(text);
            return panel;
        };
    }
    ~TMainWaitPanelsLogged() { shellContext().mainWaitPanel = m_saved; }
    TMainWaitPanelsLogged(const TMainWaitPanelsLogged&) = delete;
    TMainWaitPanelsLogged& operator=(const TMainWaitPanelsLogged&) = delete;

    TWaitPanelLog log;

private:
    std::function<std::unique_ptr<IWaitPanel>(const std::string&)> m_saved;
};
