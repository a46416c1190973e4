/*
 * Switches the key-holders list between four name layouts and supplies its captions, popup states,
 * barcode call and print job. The active view is not kept in a variable here: it is read back from
 * the formatter installed in the database, which SetPersonListView compares before it changes
 * anything. LoadPersonListView takes the logged-in user's stored mode and passes it on with store
 * off, so loading does not write the setting again. The database comes from personListsDb, which
 * answers null unless the main one is open.
 */
#include "frames/PersonListsUnit.h"

#include "foundation/LngUnit.h"
#include "frames/PrintService.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"
#include "store/StoreSession.h"
#include "store/TextHelpers.h"

namespace
{

TLngUnitTexts& personListsTexts()
{
    static TLngUnitTexts table("FramePersons", {{17, "Ansicht: Abteilung: Name (Nummer)"},
                                                {18, "Ansicht: Nummer: Name (Abteilung)"},
                                                {19, "Ansicht: Name (Abteilung/Nummer)"},
                                                {48, "nur die angezeigte Person"},
                                                {49, "die in der Liste angezeigten Personen"}});
    return table;
}

TLngUnitTexts& personListsOwnTexts()
{
    static TLngUnitTexts table("PersonLists", {{1, "Ansicht: Name (Firma)"},
                                               {2, "Info: In dieser Liste werden %1 Einträge angezeigt"},
                                               {3, "nur die angezeigte Person"},
                                               {4, "die in der Liste angezeigten Personen"}});
    return table;
}

// The null answer doubles as the range check for modes: SetPersonListView refuses a mode that has
// no formatter.
TListFormatter formatterOf(int mode)
{
    switch (mode) {
    case kPersonViewDeptFirst:
        return PersonDeptFirstName;
    case kPersonViewNumberFirst:
        return PersonNrFirstName;
    case kPersonViewDetail:
        return PersonDetailName;
    case kPersonViewWithFirm:
        return PersonWithFirmName;
    default:
        return nullptr;
    }
}

TMiniDB* personListsDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

} // namespace

std::string PersonListsText(int n)
{
    return personListsTexts().text(n);
}

// Compares the installed formatter with those of modes 1 to 4; a foreign or null one matches none
// and gives 0.
int InstalledPersonListView(TMiniDB& db)
{
    // setFormatter answers the previous one; putting it straight back reads it without renewing any list text.
    const TListFormatter installed = db.setFormatter(kKindPerson, nullptr);
    (void)db.setFormatter(kKindPerson, installed);
    for (int mode = kPersonViewDeptFirst; mode <= kPersonViewWithFirm; ++mode)
        if (formatterOf(mode) == installed)
            return mode;
    return 0;
}

bool SetPersonListView(int mode, bool store)
{
    const TListFormatter formatter = formatterOf(mode);
    TMiniDB* db = personListsDb();
    // A view that is already installed ends here too, so the setting is not written even with
    // store set.
    if (!formatter || !db || InstalledPersonListView(*db) == mode)
        return false;
    db->installFormatter(kKindPerson, formatter);
    if (store) {
        // With nobody logged in there is no record to hold the setting, yet the views are still
        // refreshed.
        if (const std::int32_t user = storeSession().LoggedInUserId; user != 0)
            (void)db->setIniValueLocked(user, "PersonName", std::to_string(mode));
        RefreshAllViews(false);
    }
    return true;
}

int StoredPersonListView()
{
    TMiniDB* db = personListsDb();
    const std::int32_t user = storeSession().LoggedInUserId;
    const std::string value = db && user != 0 ? db->getIniValue(user, "PersonName") : std::string();
    // Only the first character counts: "2x" gives 2, while "0" or a missing value gives the detail
    // view. A "7" passes as 7 and is refused later by SetPersonListView.
    if (value.empty() || value[0] < '1' || value[0] > '9')
        return kPersonViewDetail;
    return value[0] - '0';
}

// The answer is the stored mode even when SetPersonListView installed nothing, because the view
// was already active or has no formatter.
int LoadPersonListView()
{
    if (!personListsDb())
        return 0;
    const int mode = StoredPersonListView();
    (void)SetPersonListView(mode, false);
    return mode;
}

std::array<std::string, 4> PersonViewCaptions(const std::string& departmentTerm)
{
    std::array<std::string, 4> captions{personListsTexts().text(17), personListsTexts().text(18),
                                        personListsTexts().text(19), personListsOwnTexts().text(1)};
    // Only the first three captions name the department, so the fourth is left alone; an empty
    // term keeps the word "Abteilung".
    if (!departmentTerm.empty())
        for (int i = 0; i < 3; ++i)
            ReplaceAllText(captions[static_cast<std::size_t>(i)], "Abteilung", departmentTerm);
    return captions;
}

TPersonListPopupLook PersonListPopupPopup(bool lineSelected, int lineCount, std::int32_t currentId)
{
    TPersonListPopupLook look;
    look.editBarcode = lineSelected;
    look.countCaption = personListsOwnTexts().text1(2, std::to_string(lineCount));
    TMiniDB* db = personListsDb();
    // Final deletion is offered only for a record that is no longer active.
    look.finallyDelete = currentId != 0 && db && !db->isActive(currentId);
    return look;
}

bool EditPersonBarcode(std::int32_t currentId)
{
    if (currentId == 0 || RightDenied(gUserAuth, UserCanEditPersons))
        return false;
    IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>();
    return handover && handover->ShowBarcodeForm(currentId) != 0;
}

bool PersonPrintBtnVisible(std::int32_t currentId, int lineCount)
{
    return currentId != 0 || lineCount > 0;
}

bool PrintPersonList(std::int32_t currentId, const std::vector<std::int32_t>& listed, bool exportList,
                     std::string& lastTemplate)
{
    TRecordListPrint print;
    print.recordKind = kKindPerson;
    print.shownCaption = personListsOwnTexts().text(3);
    print.listCaption = personListsOwnTexts().text(4);
    print.placeholderTitle = PersonTerm.Text;
    print.failureText = "Err #58b";
    print.current = currentId;
    print.listed = listed;
    print.preselectSpreadsheet = exportList;
    return PrintRecordList(personListsDb(), print, lastTemplate);
}
