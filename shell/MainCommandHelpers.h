#pragma once
// Small helpers shared by the files of the main menu's commands.
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"

#include <optional>
#include <string>

namespace maincmd
{

inline std::string languageText(int n)
{
    std::string text = lngNumberedText(n);
    for (std::size_t pos = text.find("#13#"); pos != std::string::npos; pos = text.find("#13#", pos + 1))
        text.replace(pos, 4, "\r");
    return text;
}

inline std::string coreText(int n)
{
    const auto& source = shellContext().coreText;
    return source ? source(n) : std::string();
}

inline TMiniDB* database()
{
    const auto& source = pageCallbacks().database;
    return source ? source() : nullptr;
}

inline void showPage(int page, bool force)
{
    if (const auto& show = pageCallbacks().showPage)
        show(page, force);
}

inline void showMainContent(bool visible)
{
    if (const auto& show = pageCallbacks().showMainContent)
        show(visible);
}

inline void createPageFrame(int page)
{
    if (const auto& create = pageCallbacks().createPageFrame)
        create(page);
}

inline bool pageEditing(int page)
{
    if (page == pgKeys)
        return PageFrame(page) && KeyEditing;
    if (page == pgUsers)
        return PageFrame(page) && UserEditing;
    const IPageView* view = PageFrame(page);
    return view && view->editing();
}

inline void importForm(int page, int kind)
{
    if (pageEditing(page))
        ShowFinishInputFirstMsg();
    else
        (void)callEntryPoint(entry::ExecuteImportForm, entryArgs(page, kind));
}

inline void showResult(const std::optional<TEntryResult>& result)
{
    if (result && result->id != 0)
        ShowItemInItsPage(result->id, true);
}

// Shows or hides an optional tab and remembers the choice with the user's settings.
inline void toggleViewTab(int page)
{
    const auto& visible = pageCallbacks().tabVisible;
    const auto& setVisible = pageCallbacks().setTabVisible;
    if (!visible || !setVisible)
        return;
    const bool show = !visible(page);
    setVisible(page, show);
    (void)ViewTabFlag(page, show ? 1 : 0);
    if (show)
        showPage(page, true);
    (void)CollectViewTabs();
    (void)tryEntryPoint(entry::SaveViewTab);
}

} // namespace maincmd
