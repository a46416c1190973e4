#pragma once
// The keys page as a clerk saves it, without its widgets, over the main database: a key without cabinet rows (the
// page's rows stand-in keeps none), its save writing the key, its links and its history lines.
#include "frames/FrameKeysUnit.h"
#include "shell/DataFileActions.h"
#include "shell/HandoverPageServices.h"
#include "shell/ShellSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace journaltest
{

class TNoCabinetRows : public IKeyCabinetRows
{
public:
    void load(std::int32_t) override {}
    void clear() override {}
    void preset(std::int32_t) override {}
    bool save(std::int32_t, std::string&, bool) override { return true; }
    std::vector<std::int32_t> selectedCabinets() const override { return {}; }
    std::int32_t currentCabinet() const override { return 0; }
    void setEditMode(bool) override {}
    void refillChoices() override {}
};

struct TKeysPage {
    TKeysPage()
    {
        shellSession().LoggedIn = true; // the clerk the fixture logged in, as the login page notes it
        setMainDatabase(MainDB);        // the file the link tabs check before they edit
        page.CabRows = &rows;
        page.SetupFrame();
    }
    ~TKeysPage() { setMainDatabase(nullptr); }
    TKeysPage(const TKeysPage&) = delete;
    TKeysPage& operator=(const TKeysPage&) = delete;
    // The key renamed and its total typed: one save writes both, with a "Ren" and a "Total" line.
    TSaveResult renameAndCount(std::int32_t key, const std::string& name, const std::string& total)
    {
        page.ShowItem(key);
        if (!page.BeginEdit())
            return TSaveResult::LockRefused;
        page.Values["n"] = name;
        page.Values["total"] = total;
        return page.SaveBtnClick();
    }
    // A new key linked to a cylinder: the key and its "New" line are saved even where the link is refused.
    TSaveResult newKeyOf(const std::string& name, const std::string& system, std::int32_t cylinder)
    {
        if (!page.NewKey(4))
            return TSaveResult::NotCreated;
        page.Values["n"] = name;
        page.Values["ks"] = system;
        if (!page.LinkEdBtnClick(page.LinkCylsFrame))
            return TSaveResult::LinksRefused;
        for (std::size_t i = 0; i < page.LinkCylsFrame.CheckLines.size(); ++i)
            if (page.LinkCylsFrame.CheckLines[i].id == cylinder)
                page.LinkCylsFrame.SetChecked(static_cast<int>(i), true);
        return page.SaveBtnClick();
    }

    // The key renamed, its total typed and a cylinder linked: a save stopped at that cylinder's lock keeps the page
    // editing; the retry saves again.
    TSaveResult renameCountAndLink(std::int32_t key, const std::string& name, const std::string& total,
                                   const std::string& system, std::int32_t cylinder)
    {
        page.ShowItem(key);
        if (!page.BeginEdit())
            return TSaveResult::LockRefused;
        page.Values["n"] = name;
        page.Values["total"] = total;
        page.Values["ks"] = system;
        if (!page.LinkEdBtnClick(page.LinkCylsFrame))
            return TSaveResult::LinksRefused;
        for (std::size_t i = 0; i < page.LinkCylsFrame.CheckLines.size(); ++i)
            if (page.LinkCylsFrame.CheckLines[i].id == cylinder)
                page.LinkCylsFrame.SetChecked(static_cast<int>(i), true);
        return page.SaveBtnClick();
    }

    TNoCabinetRows rows;
    TFrameKeys page;
};

} // namespace journaltest
