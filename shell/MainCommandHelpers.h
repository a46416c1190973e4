/*
 * Gives the menu command files short calls into the callbacks held by shellContext and
 * pageCallbacks. A callback that is not set is no error: the text comes back empty, the database
 * as null, and the page calls do nothing, so callers must test database() before use. importForm
 * also refuses a page whose input is unfinished.
 */
#pragma once
// Small helpers shared by the files of the main menu's commands.
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"

#include <string>

namespace maincmd
{

inline std::string languageText(int n)
{
    std::string text = lngNumberedText(n);
    // Each four-character mark becomes one carriage return: "a#13#b" turns into "a\rb". The search
    // goes on just behind the inserted character.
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

inline void importForm(int page, int kind)
{
    if (PageEditing(page))
        ShowFinishInputFirstMsg();
    else if (IImportViews* import = serviceOrNotice<IImportViews>())
        import->ExecuteImportForm(page, kind);
}

// Shows the record a window was left for (0: none).
inline void showRecord(std::int32_t record)
{
    if (record != 0)
        ShowItemInItsPage(record, true);
}

} // namespace maincmd
