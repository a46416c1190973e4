/*
 * Keeps one weak pointer to the bound tab widget and answers the shell's page callbacks through
 * it. The callbacks look the pointer up on each call, so binding another widget redirects them,
 * and none of them reaches a widget already destroyed.
 */
#include "shell/ui/PageAccess.h"

#include "shell/ShellPages.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/PageCombos.h"

#include <QPointer>
#include <QTabWidget>

namespace
{

QPointer<QTabWidget>& pageControl()
{
    static QPointer<QTabWidget> tabs;
    return tabs;
}

// With 5 tabs, pages 0 to 4 pass; for -1, 5 or a missing widget the tab callbacks answer false or
// change nothing.
bool isPage(int page)
{
    return pageControl() && page >= 0 && page < pageControl()->count();
}

} // namespace

QTabWidget* PageControl()
{
    return pageControl().data();
}

void BindPageControl(QTabWidget* tabs)
{
    pageControl() = tabs;
    TPageCallbacks& c = pageCallbacks();
    c.currentPage = [] { return pageControl() ? pageControl()->currentIndex() : -1; };
    c.tabVisible = [](int page) { return isPage(page) && pageControl()->isTabVisible(page); };
    c.setTabVisible = [](int page, bool visible) {
        if (isPage(page))
            pageControl()->setTabVisible(page, visible);
    };
    c.setTabCaption = [](int page, const std::string& caption) {
        if (isPage(page))
            pageControl()->setTabText(page, QString::fromStdString(caption));
    };
    c.refreshFilters = [] {
        RefreshBuildingFilters();
        BuildKeySystemList();
    };
}

TFrameSwitcher& FrameSwitcherInstance()
{
    return frameSwitcher();
}
