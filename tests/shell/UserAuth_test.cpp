/*
 * Checks how a user's rights string becomes one level per area, and how those levels decide
 * whether an action is refused and which box the user gets to see. The fixture tests share a small
 * client: they store a rights string protected with the user's own record id, log that user in and
 * then question the rights object. Read-only mode and the lists of hidden records are reached
 * through global hooks and the shared store session, so what a test installs there must be taken
 * back. Boxes are counted before and after a call, because a silent refusal and a shown one return
 * the same value. The last two tests need no client.
 */
#include "support/LanguageTables.h"
#include "store/ItemKinds.h"
#include "store/RecordTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/LngUnit.h"
#include "foundation/ProtectedString.h"
#include "shell/UserAuthUnit.h"
#include "store/StoreSession.h"
#include "store/UserVisibility.h"

#include <memory>

namespace
{

// The position in the list is the area, the byte its level: {2, 1} gives the two bytes 02 01,
// level 2 for area 0 and level 1 for area 1. Areas behind the end of the list get no byte at all.
std::string levelBytes(std::initializer_list<int> levels)
{
    std::string bytes;
    for (int l : levels)
        bytes += static_cast<char>(l);
    return bytes;
}

// The array starts zeroed, so areas without an entry expect level 0, which is also what the reader
// leaves for an area without a byte. The index is not checked, so the list must not be longer than
// the array.
TUserAuthsArray levelsOf(std::initializer_list<int> levels)
{
    TUserAuthsArray a{};
    int i = 0;
    for (int l : levels)
        a[static_cast<std::size_t>(i++)] = static_cast<TUserAuthorisation>(l);
    return a;
}

// A client with two cabinets; the clerk is assigned cabinet A. Key 1 hangs in A, key 2 in B, key 3 in none.
class UserAuthTest : public RecordTest
{
protected:
    // The base set-up has to run first and the client must be open before records can be created.
    // The ids are kept because links, rights strings and logins all work on them.
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        chef = db.newNamedRecord(kKindUser, "Chef", {});
        clerk = db.newNamedRecord(kKindUser, "Bea", {});
        cabinetA = db.newNamedRecord(kKindCabinet, "Schrank A", {});
        cabinetB = db.newNamedRecord(kKindCabinet, "Schrank B", {});
        key1 = db.newNamedRecord(kKindKey, "S1", {});
        key2 = db.newNamedRecord(kKindKey, "S2", {});
        key3 = db.newNamedRecord(kKindKey, "S3", {});
        db.link(clerk, cabinetA, kKindUser, kKindCabinet);
        db.link(key1, cabinetA, kKindKey, kKindCabinet);
        db.link(key2, cabinetB, kKindKey, kKindCabinet);
    }
    // Both queries are set program-wide, not in the fixture, so one left installed would still
    // answer in the next test.
    void TearDown() override
    {
        setReadOnlyModeQuery(nullptr);
        setReadOnlyReasonQuery(nullptr);
        RecordTest::TearDown();
    }

    // Protects the bytes with the id of the very user who gets them; with another number the
    // reader would refuse the string and the login would give no rights.
    void giveRights(std::int32_t user, std::initializer_list<int> levels)
    {
        db.setField(user, "rg", protectString(static_cast<std::uint32_t>(user), levelBytes(levels), false));
    }
    // The clerk logged in with one level in every area but 12.
    void loginClerkWithAll(int level)
    {
        // Twelve levels cover areas 0 to 11. Area 12 has no byte, because it is refused whatever
        // the level.
        giveRights(clerk, {level, level, level, level, level, level, level, level, level, level, level, level});
        auth.LoginUser(&db, clerk, true);
    }
    // Returned by value, so each call is a snapshot. Tests therefore compare sizes taken before
    // and after a check.
    std::vector<std::string> boxes() { return ui.errorBoxes(); }

    // A rights object of the test's own. It is not the program's object unless a test points
    // gUserAuth at it.
    TUserAuth auth;
    std::int32_t chef = 0, clerk = 0, cabinetA = 0, cabinetB = 0, key1 = 0, key2 = 0, key3 = 0;
};

// The reader compares the number inside the string with the user id it is given: equal numbers are
// accepted, 0 in the string is accepted with a log entry, any other number clears the levels and
// shows an error. A user id of 0 skips the comparison.
TEST_F(UserAuthTest, RightsStringIsReadForItsOwnUserOnly)
{
    struct Case {
        const char* what;
        std::int32_t userId;   // passed to the reader
        std::uint32_t madeFor; // number the string was protected with
        std::string content;
        TUserAuthsArray expected;
        bool errorBox;
        bool warning;
    };
    // Fourteen bytes: the 4 at index 9 is no level and reads as 0, the 3 at index 12 is still
    // taken, and the 2 at index 13 lies behind the last area.
    const std::string thirteen = levelBytes({2, 3, 1, 0, 2, 2, 2, 2, 2, 4, 2, 2, 3, 2});
    const Case cases[] = {
        {"five bytes set areas 0..4", 7, 7, levelBytes({2, 2, 3, 1, 2}), levelsOf({2, 2, 3, 1, 2}), false, false},
        {"a level above 3 is ignored, a 14th byte too", 7, 7, thirteen,
         levelsOf({2, 3, 1, 0, 2, 2, 2, 2, 2, 0, 2, 2, 3}), false, false},
        {"older string made for no user", 7, 0, levelBytes({2, 2}), levelsOf({2, 2}), false, true},
        {"string of another user", 7, 8, levelBytes({2, 2}), {}, true, false},
        {"no user to check against", 0, 8, levelBytes({2, 1}), levelsOf({2, 1}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int boxesBefore = static_cast<int>(boxes().size());
        // The log is not emptied between cases, so only entries from this position on belong to
        // the current one.
        const int logBefore = gStatusLog->count();
        TUserAuthsArray levels;
        // Starting with every right granted shows that the reader clears the array itself: a level
        // left over from before would grant something the string does not contain.
        levels.fill(UaYesAll);
        TUserAuth::setUserAuthsArray(c.userId, protectString(c.madeFor, c.content, false), levels);
        EXPECT_EQ(levels, c.expected);
        EXPECT_EQ(static_cast<int>(boxes().size()) - boxesBefore, c.errorBox ? 1 : 0);
        if (c.errorBox) {
            EXPECT_EQ(boxes().back(), "Error in setUserAuthsArray() / decrypt");
        }
        // A refused string is logged as well as shown, whereas the older form made for no user is
        // only logged.
        EXPECT_EQ(countLogEntries("TUserAuth.setUserAuthsArray()", logBefore) > 0, c.warning || c.errorBox);
    }

    // Unreadable and empty strings.
    TUserAuthsArray levels;
    levels.fill(UaYesAll);
    TUserAuth::setUserAuthsArray(7, "nonsense-not-hex", levels);
    EXPECT_EQ(levels, TUserAuthsArray{});
    EXPECT_EQ(boxes().back(), "Error in setUserAuthsArray() / decrypt");
    const auto boxesBefore = boxes().size();
    // Granted again, as the call before has already cleared the array and a reader that did
    // nothing would otherwise pass.
    levels.fill(UaYesAll);
    TUserAuth::setUserAuthsArray(7, "", levels);
    EXPECT_EQ(levels, TUserAuthsArray{});
    EXPECT_EQ(boxes().size(), boxesBefore);
}

// The text depends on the area: changes for areas 0 to 4, 9 and 10, handovers for 5 to 8, printing
// for 11. Area 12 is refused without a box.
TEST_F(UserAuthTest, EachRefusedAreaShowsItsText)
{
    const std::string noChanges = "Sie haben keine Befugnis Änderungen durchzuführen.";
    const std::string noHandover = "Sie haben keine Berechtigung für diese Übergabe.";
    const std::string noPrint = "Sie haben keine Berechtigung für Ausdrucke oder Exporte.";
    const std::string expected[kUserAuthCount] = {noChanges,  noChanges,  noChanges,  noChanges,  noChanges,
                                                  noHandover, noHandover, noHandover, noHandover, noChanges,
                                                  noChanges,  noPrint,    ""};
    // Level 0 (not defined) and level 1 (no) must refuse alike, with the same texts.
    for (int level : {0, 1}) {
        loginClerkWithAll(level);
        for (int i = 0; i < kUserAuthCount; ++i) {
            const auto before = boxes().size();
            EXPECT_TRUE(auth.RightDenied(static_cast<TUserAuthIndex>(i))) << i;
            if (expected[i].empty()) {
                EXPECT_EQ(boxes().size(), before) << i;
            } else {
                ASSERT_EQ(boxes().size(), before + 1) << i;
                EXPECT_EQ(boxes().back(), expected[i]) << i;
            }
            // The last argument asks for silence: the answer stays a refusal, but the count below
            // may only contain the box of the first call.
            EXPECT_TRUE(auth.RightDeniedFor(static_cast<TUserAuthIndex>(i), 0, true));
            EXPECT_EQ(boxes().size(), before + (expected[i].empty() ? 0 : 1)) << "silent " << i;
        }
    }

    loginClerkWithAll(UaYesAll);
    const auto before = boxes().size();
    // Area 12 is left out here, since it stays refused even for a user who holds everything else.
    for (int i = 0; i < kUserAuthCount - 1; ++i)
        EXPECT_FALSE(auth.RightDenied(static_cast<TUserAuthIndex>(i))) << i;
    EXPECT_TRUE(auth.RightDenied(UserCan_Last_AllesVerboten));
    EXPECT_EQ(boxes().size(), before);
}

// Refusing the users area adds the names of those who can help. They are looked up in the records
// when the refusal happens, so users given the right after the login appear without a new login.
TEST_F(UserAuthTest, UsersRefusalNamesTheActiveUsersHoldingTheRight)
{
    const std::string noChanges = "Sie haben keine Befugnis Änderungen durchzuführen.";
    loginClerkWithAll(UaNo);
    EXPECT_TRUE(auth.RightDenied(UserCanEditUsers));
    EXPECT_EQ(boxes().back(), noChanges); // nobody holds it

    const std::int32_t dora = db.newNamedRecord(kKindUser, "Dora", {});
    const std::int32_t gone = db.newNamedRecord(kKindUser, "Ehemals", {});
    const std::int32_t emil = db.newNamedRecord(kKindUser, "Emil", {});
    // Index 4 is the users area, so chef holds just that one right.
    giveRights(chef, {0, 0, 0, 0, 2});
    giveRights(dora, {2, 2, 2, 2, 3}); // level 3 is not "holding" it
    giveRights(gone, {0, 0, 0, 0, 2});
    giveRights(emil, {1, 1, 1, 1, 2});
    // The rights string stays on the deleted record, so the lookup must skip users who are no
    // longer active.
    ASSERT_TRUE(db.deleteRecord(gone));
    EXPECT_EQ(auth.UsersHoldingRight(UserCanEditUsers), "Chef\rEmil");
    EXPECT_EQ(auth.UsersHoldingRight(UserCanEditPersons), "Dora");
    EXPECT_EQ(auth.UsersHoldingRight(UserCanPrint), "");

    EXPECT_TRUE(auth.RightDenied(UserCanEditUsers));
    EXPECT_EQ(boxes().back(), noChanges + "\r\rBitte wenden Sie sich an einen der folgenden Benutzer:\rChef\rEmil");
}

// Level 3 in area 1 (keys) grants only what hangs in a cabinet assigned to the user, so the answer
// depends on the record as well as on the area.
TEST_F(UserAuthTest, AssignedCabinetLevelGrantsOnlyForRecordsInTheUsersCabinets)
{
    giveRights(clerk, {0, 3});
    auth.LoginUser(&db, clerk, true);
    struct Case {
        std::int32_t record;
        bool denied;
    };
    // key1 hangs in the clerk's cabinet A and passes; key2 hangs in B and key3 in none, so both
    // are refused. Record 0 means no particular record, and there level 3 is enough.
    const Case cases[] = {{key1, false}, {key2, true}, {key3, true}, {0, false}};
    for (const Case& c : cases) {
        const auto before = boxes().size();
        EXPECT_EQ(auth.RightDeniedFor(UserCanEditKeys, c.record, false), c.denied) << c.record;
        EXPECT_EQ(boxes().size(), before + (c.denied ? 1 : 0)) << c.record;
    }

    // Without a message: the record itself must be one of the user's cabinets.
    EXPECT_TRUE(auth.RightForItem(UserCanEditKeys, cabinetA));
    EXPECT_FALSE(auth.RightForItem(UserCanEditKeys, cabinetB));
    // key1 was allowed above because its cabinet was looked up. This method does not follow the
    // link, so a key is not an item of the user's.
    EXPECT_FALSE(auth.RightForItem(UserCanEditKeys, key1));
    EXPECT_FALSE(auth.RightForItem(UserCanEditPersons, cabinetA)); // level 0
    TItemList ids;
    // One assigned id is enough, at any position. key2 does not spoil the answer for cabinetA.
    fill(ids, {key2, cabinetA});
    EXPECT_TRUE(auth.HasAssignedItem(ids));
    // Replaces the former content. key1 hangs in cabinet A but is not itself assigned, so neither
    // id counts.
    fill(ids, {key1, cabinetB});
    EXPECT_FALSE(auth.HasAssignedItem(ids));

    // Any of several records: the first refusal is shown, nothing after it.
    const auto before = boxes().size();
    fill(ids, {key1});
    EXPECT_FALSE(auth.RightDeniedForAny(UserCanEditKeys, &ids));
    // key1 passes, key2 is refused with a box, and key3 must not bring a second one.
    fill(ids, {key1, key2, key3});
    EXPECT_TRUE(auth.RightDeniedForAny(UserCanEditKeys, &ids));
    EXPECT_EQ(boxes().size(), before + 1);
    ids.clear();
    EXPECT_FALSE(auth.RightDeniedForAny(UserCanEditKeys, &ids)); // no records: the general test
    // A null list is treated like an empty one: the general test decides, and area 0 has level 0.
    EXPECT_TRUE(auth.RightDeniedForAny(UserCanEditPersons, nullptr));
}

TEST_F(UserAuthTest, ReadOnlyModeRefusesEveryArea)
{
    loginClerkWithAll(UaYesAll);
    // Installed after the login, which shows that the mode is asked at each check and not
    // remembered with the levels.
    setReadOnlyModeQuery([] { return true; });
    for (int i = 0; i < kUserAuthCount; ++i) {
        const auto before = boxes().size();
        EXPECT_TRUE(auth.RightDenied(static_cast<TUserAuthIndex>(i))) << i;
        EXPECT_EQ(boxes().size(), before + (i == UserCan_Last_AllesVerboten ? 0 : 1)) << i;
    }
    setReadOnlyModeQuery(nullptr);
    // The levels were not touched by the read-only mode, so the right is back without a new login.
    EXPECT_FALSE(auth.RightDenied(UserCanPrint));
}

// A second program on the client at this workstation works read-only: its refusals say so, not that a right is
// missing; an unnamed cause keeps the general refusal.
TEST_F(UserAuthTest, ReadOnlyBecauseInUseHereNamesTheCause)
{
    loginClerkWithAll(UaYesAll);
    setReadOnlyModeQuery([] { return true; });
    struct Case {
        TReadOnlyReasonQuery reason;
        bool named;
    };
    // The third case installs no reason query at all, which must give the same general refusal as
    // an unnamed cause.
    const Case cases[] = {
        {[] { return TReadOnlyReason::InUseHere; }, true},
        {[] { return TReadOnlyReason::Unnamed; }, false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        setReadOnlyReasonQuery(c.reason);
        for (TUserAuthIndex area : {UserCanEditPersons, UserCanEditKeys, UserCanKeyIssue, UserCanEditUsers}) {
            EXPECT_TRUE(auth.RightDenied(area)) << area;
            // Compared as a truth value, so that one line checks both directions: the special text
            // appears when the cause is named and must not appear otherwise.
            EXPECT_EQ(boxes().back() == UserAuthText(67), c.named) << area << " " << boxes().back();
        }
    }
    EXPECT_NE(UserAuthText(67).find("an diesem Arbeitsplatz bereits in Benutzung"), std::string::npos);
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    testsupport::expectTableTranslated(env, "UserAuthUnit");
}

TEST_F(UserAuthTest, DatabaseNotInItsNormalStateRefusesChangesWithItsStateText)
{
    loginClerkWithAll(UaYesAll);
    db.setPastState();
    const std::string stateText = db.getLoadErrorText();
    ASSERT_FALSE(stateText.empty());
    // Areas 0 to 10 are those that change data. The silent flag is set on purpose: this refusal
    // has to be shown all the same, as its cause is the database and not the user's rights.
    for (int i = 0; i < UserCanPrint; ++i) {
        const auto before = boxes().size();
        EXPECT_TRUE(auth.RightDeniedFor(static_cast<TUserAuthIndex>(i), 0, true)) << i;
        ASSERT_EQ(boxes().size(), before + 1) << "shown even when silent " << i;
        EXPECT_EQ(boxes().back(), stateText);
    }
    const auto before = boxes().size();
    EXPECT_FALSE(auth.RightDenied(UserCanPrint)); // printing follows the level
    // Area 12 stays refused without any box, so the state text is not shown for it either.
    EXPECT_TRUE(auth.RightDenied(UserCan_Last_AllesVerboten));
    EXPECT_EQ(boxes().size(), before);
}

// The demo client grants the areas up to the settings and refuses the settings with its state text as an
// information: the refusal is by design, no fault.
TEST_F(UserAuthTest, TheDemoClientRefusesTheSettingsWithAnInformation)
{
    loginClerkWithAll(UaYesAll);
    db.setLoadState(5);
    const std::string stateText = db.getLoadErrorText();
    ASSERT_FALSE(stateText.empty());
    // Below the settings the level decides and nothing is shown. From the settings up to the area
    // before printing each refusal adds one information box.
    for (int i = 0; i < UserCanPrint; ++i) {
        const auto infos = ui.boxes(TMsgDlgType::Information).size();
        EXPECT_EQ(auth.RightDenied(static_cast<TUserAuthIndex>(i)), i >= UserCanSettings) << i;
        EXPECT_EQ(ui.boxes(TMsgDlgType::Information).size(), infos + (i >= UserCanSettings ? 1 : 0)) << i;
    }
    EXPECT_EQ(ui.boxes(TMsgDlgType::Information).back(), stateText);
    // Error boxes are counted apart from information boxes, and none may have appeared in the
    // whole loop.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(UserAuthTest, LoginBindsRightsAndHiddenListsToTheUserAndLogoutResetsThem)
{
    giveRights(clerk, {2, 1, 3});
    // Of "3;x;7;-2;" only 3 and 7 remain: text and negative numbers are dropped, and the separator
    // at the end adds no entry.
    db.setField(clerk, "cnvks", "3;x;7;-2;");
    db.setField(clerk, "cnvb", "12");
    auth.LoginUser(&db, clerk, true);
    EXPECT_EQ(auth.userId(), clerk);
    EXPECT_EQ(auth.Levels, levelsOf({2, 1, 3}));
    EXPECT_EQ(ids(auth.HiddenKeySystems), (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(ids(auth.HiddenBuildings), (std::vector<std::int32_t>{12}));

    // Rights copied from another user's record give nothing.
    db.setField(chef, "rg", db.getField(clerk, "rg"));
    auth.LoginUser(&db, chef, true);
    EXPECT_EQ(auth.Levels, TUserAuthsArray{});

    // Without user management in use every area but 12 is granted.
    auth.LoginUser(&db, chef, false);
    // chef's record still carries the clerk's string, but with user management out of use the
    // stored rights are not applied.
    EXPECT_FALSE(auth.RightDenied(UserCanSettings));
    EXPECT_EQ(auth.Levels[UserCan_Last_AllesVerboten], UaNo);
    auth.LoginWithoutUsers(&db);
    EXPECT_EQ(auth.userId(), 0);
    EXPECT_FALSE(auth.RightDenied(UserCanEditUsers));

    // Logged in again so that Reset() finds a user, levels and hidden lists to clear.
    auth.LoginUser(&db, clerk, true);
    auth.Reset();
    EXPECT_EQ(auth.userId(), 0);
    EXPECT_EQ(auth.HiddenKeySystems.count(), 0);
    EXPECT_EQ(auth.HiddenBuildings.count(), 0);
    // Reset() leaves level "no", not the zeroed array that a string which cannot be used leaves
    // behind. Both refuse.
    for (int i = 0; i < kUserAuthCount; ++i)
        EXPECT_EQ(auth.Levels[static_cast<std::size_t>(i)], UaNo) << i;
    const auto before = boxes().size();
    EXPECT_TRUE(auth.RightDenied(UserCanEditPersons));
    EXPECT_EQ(boxes().size(), before + 1);
}

// The store's visibility checks see the logged-in user's hidden lists only through the program's rights object;
// they were never connected, so a user with hidden buildings saw every record.
TEST_F(UserAuthTest, ProgramRightsObjectLendsItsHiddenListsToTheStoreChecks)
{
    db.setField(clerk, "cnvks", "3");
    db.setField(clerk, "cnvb", "12");
    // Kept so that the global pointer can be put back before the objects of this test go away.
    TUserAuth* const saved = gUserAuth;
    gUserAuth = &auth;
    auth.LoginUser(&db, clerk, true);
    EXPECT_TRUE(KeySystemHiddenForUser(3));
    EXPECT_FALSE(KeySystemHiddenForUser(4));
    EXPECT_TRUE(BuildingHiddenForUser(12));

    {
        // Only the object gUserAuth points to may connect its lists to the session, so this login
        // must not replace the clerk's.
        TUserAuth other; // a second rights object (as for a check of another user) leaves the session alone
        other.LoginUser(&db, chef, true);
        EXPECT_TRUE(KeySystemHiddenForUser(3));
    }
    auth.Reset();
    EXPECT_FALSE(KeySystemHiddenForUser(3));
    EXPECT_FALSE(BuildingHiddenForUser(12));

    // A rights object that goes away takes its lists out of the session.
    auto temporary = std::make_unique<TUserAuth>();
    gUserAuth = temporary.get();
    temporary->LoginUser(&db, clerk, true);
    EXPECT_TRUE(BuildingHiddenForUser(12));
    // Put back before the object is destroyed, so that the global pointer never refers to a dead
    // object. Its destructor must still take its own lists out of the session.
    gUserAuth = saved;
    temporary.reset();
    // The session holds plain pointers to the lists, so one left behind would be read after its
    // object is gone.
    EXPECT_EQ(storeSession().HiddenBuildingsOfUser, nullptr);
    EXPECT_EQ(storeSession().HiddenKeySystemsOfUser, nullptr);
}

TEST_F(UserAuthTest, MissingRightsObjectDeniesSilently)
{
    const auto before = boxes().size();
    EXPECT_TRUE(RightDenied(nullptr, UserCanEditPersons));
    EXPECT_EQ(boxes().size(), before);
    ASSERT_NE(gUserAuth, nullptr);
    EXPECT_EQ(gUserAuth->Levels[UserCanEditPersons], UaNo); // created empty: everything refused
}

// Kinds without a right of their own (0, 7 and 8) map to area 12, which is refused for everybody,
// so a handover of such a kind is denied instead of let through.
TEST(UserAuthTransfer, EachHandoverKindHasItsRight)
{
    const std::pair<int, TUserAuthIndex> cases[] = {
        {0, UserCan_Last_AllesVerboten},
        {1, UserCanKeyOrder},
        {2, UserCanKeyIssue},
        {3, UserCanKeyReturn},
        {4, UserCanKeyOrder},
        {5, UserCanKeyLost},
        {6, UserCanKeyLost},
        {7, UserCan_Last_AllesVerboten},
        {8, UserCan_Last_AllesVerboten},
    };
    for (const auto& [kind, right] : cases)
        EXPECT_EQ(TUserAuth::RightForTransferKind(kind), right) << kind;
}

TEST(UserAuthTexts, CaptionsGroupsAndShippedTranslations)
{
    EXPECT_EQ(UserAuthCaption(UserCanEditSystems), "Gebäude / Schließanlagen");
    EXPECT_EQ(UserAuthCaption(UserCanPrint), "Listen drucken/exportieren");
    EXPECT_EQ(UserAuthCaption(UserCan_Last_AllesVerboten), "");
    EXPECT_EQ(UserAuthGroup(UserCanEditUsers), "Stammdaten ändern");
    EXPECT_EQ(UserAuthGroup(UserCanKeyIssue), "Übergabe");
    EXPECT_EQ(UserAuthGroup(UserCanKeyOrder), "Übergabe");
    EXPECT_EQ(UserAuthGroup(UserCanSettings), "Sonstiges");

    TLngEnvironment env;
    ASSERT_NE(env.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 42, 64, 65, 66}) {
        const std::string german = UserAuthText(n);
        ASSERT_FALSE(german.empty()) << n;
        // Looks at the language of the entry that comes back, not at its wording, so a translation
        // may be reworded without touching the test.
        EXPECT_EQ(env.translateTo(german, lngGerman, lngEnglish, lngEnglish).Lng, lngEnglish) << german;
    }
}

} // namespace
