/*
 * Defines the shared globals and brings the core model up and down. UnitCV100Startup prepares the
 * session lists, sort settings and program record, then creates the database and points MainDB at
 * it; UnitCV100Shutdown releases these and empties the texts. The owning pointer stays hidden in
 * this unit and also marks whether the start-up has run, so a start-up after a shutdown builds
 * everything anew.
 */
#include "store/CoreGlobals.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"
#include "store/ViewSettings.h"

#include <chrono>
#include <cstdlib>

TMiniDB* MainDB = nullptr;
TMiniDB* LocksmithDB = nullptr;
bool RemindMode = false;
std::string DocPathSetting;
std::string ErrorLogFile;
std::string SuccessLogFile;

namespace
{

// Other code sees only the plain pointer MainDB; deleting through that would free the object
// twice.
std::unique_ptr<TMiniDB>& ownedMainDB()
{
    static std::unique_ptr<TMiniDB> db;
    return db;
}

void clearWordTables()
{
    for (std::string& w : CoreWords)
        w.clear();
    for (std::string& w : EndpointWords)
        w.clear();
    ShowAllWord.clear();
    ShowAllWordUpper.clear();
    OfWord.clear();
    PersonTerm = {};
    DepartmentTerm = {};
}

} // namespace

// Kinds 4 and 6 get both a name builder and a list formatter, the others one of the two. The
// results of the set calls are deliberately ignored.
void InstallKindFormatters(TMiniDB& db)
{
    for (std::uint8_t kind : {2, 4, 6, 14})
        (void)db.setNameBuilder(kind, &NameWithN2);
    (void)db.setFormatter(3, &DoorDetailName);
    (void)db.setFormatter(4, &KeyDetailName);
    (void)db.setFormatter(5, &PersonDetailName);
    (void)db.setFormatter(6, &NameWithKeySystem);
    (void)db.setFormatter(7, &NameWithKeySystem);
}

void UnitCV100Startup()
{
    if (ownedMainDB())
        return;
    storeSession().RecentlySavedIds = std::make_unique<TItemList>();
    // The upper bound is inclusive, so kKeySystemSlots + 1 words are cleared, starting at
    // kKeySystemWordBase.
    for (int n = 0; n <= kKeySystemSlots; ++n)
        CoreWords[kKeySystemWordBase + n].clear();
    ResetViewSort();
    ListSortKeyBuilder = &SortKeyDefault;
    RemindMode = PgmParams().findParam("remind") > 0;
    KeySystemFilterList = std::make_unique<TStringList>();
    KeySystemFilterList->setSorted(true);
    KeySystemFilterList->setDuplicates(TStringList::Duplicates::Ignore);
    // Seeded from the clock, so rand() gives a different sequence from one start to the next.
    std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));

    gPgmSet.title = kProgramTitle;
    gPgmSet.version = kProgramVersion;
    gPgmSet.registryKey = kProgramRegistryKey;

    // The client register names sandbox copies with two of our texts.
    setRegisterCoreText(&CoreText);

    ownedMainDB() = std::make_unique<TMiniDB>();
    MainDB = ownedMainDB().get();
    InstallKindFormatters(*MainDB);
}

void UnitCV100Shutdown()
{
    // MainDB is reset only while it points at the database owned here, and before that is freed,
    // so code running during the destruction finds null and not a dying object.
    if (MainDB == ownedMainDB().get())
        MainDB = nullptr;
    ownedMainDB().reset();
    // Takes back the CoreText hook set at start-up before the word tables are emptied.
    setRegisterCoreText(nullptr);
    clearWordTables();
    KeySystemFilterList.reset();
    storeSession().RecentlySavedIds.reset();
    for (std::string& f : FormTemplateFiles)
        f.clear();
    PersonsTermSetting.clear();
    PersonsDeptTermSetting.clear();
    DocPathSetting.clear();
    ErrorLogFile.clear();
    SuccessLogFile.clear();
    storeSession().LoggedInUserName.clear();
}

void StartupNoOp() {}
