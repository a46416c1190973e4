#pragma once
// What the user sees of the wait panels over a window while long work runs: at every message pump (the moments the
// panel can paint), each panel shown under the window (also one not on screen in a test) with its text and its bar. The
// pump before the watch still runs after each look; the watch puts it back when it goes.
#include "foundation/MessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

class TWaitPanelWatch
{
public:
    struct Seen {
        std::string text;
        int max = 0;
        int pos = 0;
        QRect area;          // where the panel stands in the window's coordinates
        bool cancel = false; // it offers its Cancel button
    };

    explicit TWaitPanelWatch(QWidget* window) : m_window(window), m_previous(messagePump())
    {
        s_current = this;
        setMessagePump([] {
            s_current->look();
            if (s_current->m_previous)
                s_current->m_previous();
        });
    }
    ~TWaitPanelWatch()
    {
        setMessagePump(m_previous);
        s_current = nullptr;
    }
    TWaitPanelWatch(const TWaitPanelWatch&) = delete;
    TWaitPanelWatch& operator=(const TWaitPanelWatch&) = delete;

    // The bar's positions seen, each once, in the order seen.
    std::vector<int> positions() const
    {
        std::vector<int> moved;
        for (const Seen& s : seen)
            if (s.max > 0 && (moved.empty() || moved.back() != s.pos))
                moved.push_back(s.pos);
        return moved;
    }

    std::vector<Seen> seen;

private:
    void look()
    {
        if (!m_window)
            return;
        for (const TWaitPanel* panel : m_window->findChildren<TWaitPanel*>())
            if (!panel->isHidden())
                seen.push_back({panel->messageLabel()->text().toStdString(), panel->progressMax(), panel->progressPos(),
                                QRect(panel->mapTo(m_window, QPoint(0, 0)), panel->size()),
                                panel->cancelButton() != nullptr});
    }

    static inline TWaitPanelWatch* s_current = nullptr;
    QPointer<QWidget> m_window;
    TMessagePumpFn m_previous = nullptr;
};
