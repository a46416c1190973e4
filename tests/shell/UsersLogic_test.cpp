// The user administration's logic on a real client file: rights strings, hidden-id lists, the checks that keep an
// administrator, saving and deleting users, writing at once, and copies into other clients.
#include "UsersTestSupport.h"

#include "foundation/LngUnit.h"
#include "foundation/ProtectedString.h"
#include "shell/LoginLogic.h"
#include "store/ItemKinds.h"
#include "store/Passwords.h"
#include "support/JournaledSaves.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Works on a copy because unprotectString() replaces its argument with the content. A wrong number
// is reported as a failure here, and the string is still returned so that the caller's comparison
// runs too.
std::string contentOf(const std::string& rights, std::uint32_t number)
{
    std::string content = rights;
    EXPECT_TRUE(unprotectString(number, content, false));
    return content;
}

// ---- rights strings ----

TEST(RightsStrings, BuildBindsTheLevelsToTheUser)
{
    // Twelve areas at level "no" become twelve bytes 01, protected with the number 17.
    const std::string allNo = BuildRightsString(17, RightsLevelsFilled(UaNo));
    EXPECT_EQ(contentOf(allNo, 17), std::string(12, '\x01'));
    std::string wrongUser = allNo;
    // The number is part of the protection: the same string does not open with 18.
    EXPECT_FALSE(unprotectString(18, wrongUser, false));

    TRightsLevels mixed = RightsLevelsFilled(UaYesAll);
    mixed[0] = UaAssignedCabinet;
    mixed[11] = UaNotDef;
    const TUserAuthsArray decoded = DecodeUserRights(17, BuildRightsString(17, mixed));
    EXPECT_EQ(decoded[0], UaAssignedCabinet);
    EXPECT_EQ(decoded[4], UaYesAll);
    EXPECT_EQ(decoded[11], UaNotDef);
    // Twelve levels are stored, but the decoded array has a place more. Index 12 has no byte and
    // so stays undefined.
    EXPECT_EQ(decoded[12], UaNotDef);
    // Another user's string gives nothing; the older form made for no user is read.
    EXPECT_EQ(DecodeUserRights(18, BuildRightsString(17, mixed))[4], UaNotDef);
    // A string protected with number 0 belongs to nobody in particular and is therefore read for
    // any user, here 18.
    EXPECT_EQ(DecodeUserRights(18, protectString(0, std::string(12, '\x02'), false))[4], UaYesAll);
}

TEST(RightsStrings, LoadingForTheEditor)
{
    // Shorter than twelve bytes and with the invalid level 7 in fourth place, so that both the
    // missing and the unusable bytes are covered.
    const std::string fiveBytes = protectString(3, std::string("\x02\x01\x03\x07\x02", 5), false);
    struct Case {
        const char* what;
        std::string rights;
        bool rightsInUse;
        TRightsLevels expected;
    };
    // Index 3 keeps its 0 because the byte 7 is no level, and the indexes from 5 on keep theirs
    // because the string ends there.
    TRightsLevels shortLevels{};
    shortLevels[0] = 2;
    shortLevels[1] = 1;
    shortLevels[2] = 3;
    shortLevels[4] = 2; // byte 7 at position 4 reads as 0
    // Without a string of his own a user is shown with everything as long as nobody's rights are
    // in use, and with nothing as soon as somebody's are. A readable string of his own wins in
    // both situations, as the last case shows.
    const Case cases[] = {
        {"nobody has rights yet", "", false, RightsLevelsFilled(UaYesAll)},
        {"others have rights", "", true, RightsLevelsFilled(UaNotDef)},
        {"unreadable string", "ZZZZ", true, RightsLevelsFilled(UaNotDef)},
        {"the user's own string", fiveBytes, true, shortLevels},
        {"a string made for no user", protectString(0, std::string(12, '\x01'), false), true, RightsLevelsFilled(UaNo)},
        // The login gives nothing for it, so the dialog shows nothing either.
        {"another user's string", BuildRightsString(9, RightsLevelsFilled(UaNo)), true, RightsLevelsFilled(UaNotDef)},
        {"all no", BuildRightsString(3, RightsLevelsFilled(UaNo)), false, RightsLevelsFilled(UaNo)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadRightsLevels(3, c.rights, c.rightsInUse), c.expected) << c.what;
}

TEST(HiddenIdLists, JoinAndParse)
{
    // The separator stands between ids only. Reading drops what is not a positive number, so
    // "12;x;-3;7" gives 12 and 7, and joined lists come back unchanged.
    EXPECT_EQ(JoinIdList({}), "");
    EXPECT_EQ(JoinIdList({7}), "7");
    EXPECT_EQ(JoinIdList({123, 456}), "123;456");
    EXPECT_EQ(ParseIds("12;x;-3;7"), (std::vector<std::int32_t>{12, 7}));
    EXPECT_EQ(ParseIds(JoinIdList({123, 456})), (std::vector<std::int32_t>{123, 456}));
    EXPECT_TRUE(ParseIds("").empty());
}

// ---- keeping an administrator ----

using AdminChecks = UsersDbTest;

// Anna holds every right at the start and bernd none that counts here. A change is judged by who
// would still hold the users and the settings right after it; losing both is reported as the loss
// of the users right.
TEST_F(AdminChecks, ChangesThatLoseTheLastHolderAreRefused)
{
    struct Case {
        const char* what;
        std::int32_t user;
        // Empty stands for deleting the user, otherwise these are the levels he would get.
        std::optional<TRightsLevels> levels; // nullopt: delete
        TAdminCheck expected;
    };
    const Case cases[] = {
        {"anna to all no", kAnna, RightsLevelsFilled(UaNo), TAdminCheck::LastUsersAdmin},
        {"anna keeps users, loses settings", kAnna, levelsWith(UaYesAll, {{UserCanSettings, UaNo}}),
         TAdminCheck::LastSettingsAdmin},
        {"users right only at level 3", kAnna, levelsWith(UaYesAll, {{UserCanEditUsers, UaAssignedCabinet}}),
         TAdminCheck::LastUsersAdmin},
        {"bernd to all no", kBernd, RightsLevelsFilled(UaNo), TAdminCheck::Ok},
        {"anna to other rights", kAnna, levelsWith(UaYesAll, {{UserCanPrint, UaNo}}), TAdminCheck::Ok},
        {"delete anna", kAnna, std::nullopt, TAdminCheck::LastUsersAdmin},
        {"delete bernd", kBernd, std::nullopt, TAdminCheck::Ok},
    };
    for (const Case& c : cases) {
        // A fresh change for each case. The rights are filled in only when there are levels, and a
        // deletion carries none.
        TUserChange change;
        change.userId = c.user;
        if (c.levels)
            change.rights = BuildRightsString(c.user, *c.levels);
        change.deleted = !c.levels;
        // The cases run one after another on the same database, so the check must only calculate
        // and may not store the change it is asked about.
        EXPECT_EQ(CheckChangeKeepsAdmins(*db, change), c.expected) << c.what;
    }

    // With a second holder anna may give the rights up.
    db->setField(kBernd, "rg", BuildRightsString(kBernd, RightsLevelsFilled(UaYesAll)));
    TUserChange change{kAnna, BuildRightsString(kAnna, RightsLevelsFilled(UaNo)), false};
    EXPECT_EQ(CheckChangeKeepsAdmins(*db, change), TAdminCheck::Ok);
    // The second id is the deleted user, the third the one who is logged in. Anna may go because
    // bernd now holds both rights.
    EXPECT_EQ(CheckDeleteAllowed(*db, kAnna, kBernd), TAdminCheck::Ok);
    // Refused although anna would remain as administrator: nobody deletes the user he is logged in
    // as.
    EXPECT_EQ(CheckDeleteAllowed(*db, kBernd, kBernd), TAdminCheck::LoggedInUser);
    EXPECT_NE(AdminCheckText(TAdminCheck::LoggedInUser), "");
}

// As long as no user has a rights string, everybody counts as holding every right. The first
// string ends that for all of them at once, so the others must be given their rights in writing at
// that moment.
TEST_F(AdminChecks, WithoutRightsStringsEverybodyHoldsAndKeepsHoldingAfterTheFirst)
{
    db->deleteField(kAnna, "rg");
    db->deleteField(kBernd, "rg");
    // An empty change asks for the holders as the database stands now.
    EXPECT_EQ(EffectiveHolders(*db, UserCanEditUsers, {}), (std::vector<std::int32_t>{kAnna, kBernd}));
    // The first rights string is stored with bernd's in writing: "all no" for anna leaves bernd holding.
    TUserChange allNo{kAnna, BuildRightsString(kAnna, RightsLevelsFilled(UaNo)), false};
    // The calculation already assumes that bernd is written down with full rights. Without that
    // assumption anna's change would look like the loss of the last administrator.
    EXPECT_EQ(EffectiveHolders(*db, UserCanEditUsers, allNo), (std::vector<std::int32_t>{kBernd}));
    EXPECT_EQ(CheckChangeKeepsAdmins(*db, allNo), TAdminCheck::Ok);
    EXPECT_EQ(CheckDeleteAllowed(*db, kAnna, kBernd), TAdminCheck::Ok);

    // The user passed in is left out, because his own string is about to be stored. The others
    // without a string get full rights, and their names come back for a notice.
    EXPECT_EQ(KeepRightsOfUsersWithoutOwn(*db, kAnna), (std::vector<std::string>{"bernd"}));
    // Compares the decoded levels, which is what counts at login.
    EXPECT_EQ(DecodeUserRights(kBernd, db->getField(kBernd, "rg")),
              DecodeUserRights(kBernd, BuildRightsString(kBernd, RightsLevelsFilled(UaYesAll))));
    // Nothing was written for anna, the user who was left out.
    EXPECT_EQ(db->getField(kAnna, "rg"), "");
    // Once rights are in use, nobody is given rights he does not have.
    EXPECT_TRUE(KeepRightsOfUsersWithoutOwn(*db, kBernd).empty());
    // Bernd's string now puts rights in use, so anna's missing string means no rights and is not
    // filled in afterwards.
    EXPECT_EQ(db->getField(kAnna, "rg"), "");
}

TEST_F(AdminChecks, ADatabaseAlreadyWithoutHolderKeepsTheLoginFallback)
{
    // Anna keeps the settings right only, so the users right has no holder at all.
    db->setField(kAnna, "rg", BuildRightsString(kAnna, levelsWith(UaNo, {{UserCanSettings, UaYesAll}})));
    // Changes that leave it so are not refused: nobody held the right before.
    TUserChange change{kBernd, BuildRightsString(kBernd, RightsLevelsFilled(UaNo)), false};
    // A refusal is for the loss of a right. Here the users right was already without a holder, and
    // the settings right stays with anna.
    EXPECT_EQ(CheckChangeKeepsAdmins(*db, change), TAdminCheck::Ok);

    TUserAuth auth;
    auth.SetAllLevels(UaNo);
    // The last argument says that rights are in use. The returned notice has one line for each
    // right without a holder, here only the users right.
    const std::string notice = ApplyAdminRightFallback(*db, auth, true);
    EXPECT_EQ(notice, UsersText(5) + "\r");
    EXPECT_EQ(auth.Levels[UserCanEditUsers], UaYesAll);
    // Only the right nobody holds is lent. Settings has a holder in anna, so the logged-in user
    // gets nothing there.
    EXPECT_EQ(auth.Levels[UserCanSettings], UaNo);
    ASSERT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
    // The box shows the returned notice followed by a closing text that is not part of the return
    // value.
    EXPECT_EQ(boxes(TMsgDlgType::Information)[0], notice + UsersText(7));
    ASSERT_NE(statusLog.last(), nullptr);
    EXPECT_EQ(statusLog.last()->functionName, "FrameUsers.ApplyAdminRightFallback()");

    // Nothing missing, or no rights in use: no notice, no box.
    TUserAuth other;
    other.SetAllLevels(UaNo);
    // The users right still has no holder in the records, but without rights in use nobody needs
    // to be lent anything.
    EXPECT_EQ(ApplyAdminRightFallback(*db, other, false), "");
    db->setField(kAnna, "rg", BuildRightsString(kAnna, RightsLevelsFilled(UaYesAll)));
    EXPECT_EQ(ApplyAdminRightFallback(*db, other, true), "");
    EXPECT_EQ(other.Levels[UserCanEditUsers], UaNo);
    // Still the one box of the first call: neither of the two later calls may show anything.
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
}

// ---- saving ----

class SaveUserTest : public UsersDbTest
{
protected:
    // An input for a new user as long as no userId is set; tests set one afterwards to turn it
    // into an edit. The repetition equals the password, so a test of the mismatch has to change it
    // itself, and anna is the one saving.
    TUserInput newUser(const std::string& name, const std::string& password)
    {
        TUserInput input;
        input.name = name;
        input.newPassword = true;
        input.password = input.repetition = password;
        input.loggedInUserId = kAnna;
        return input;
    }
    TUserAuth auth;
};

// Each input has one thing wrong, and the refusal must come with exactly one error box, no new
// record and no write access left open.
TEST_F(SaveUserTest, RefusalsWriteNothing)
{
    TPasswordPolicy policy;
    policy.length = 8;
    policy.digits = 1;
    // The policy itself is written to the database, so it has to be saved before the last id is
    // noted.
    ASSERT_TRUE(SavePasswordPolicy(db.get(), policy));
    // A refused new user must not use up an id, so this number has to stay the same through all
    // cases.
    const std::int32_t lastId = db->lastId();

    struct Case {
        const char* what;
        TUserInput input;
        TUserSaveResult expected;
        std::string box;
    };
    TUserInput noPassword = newUser("carla", "");
    // The password is not merely empty, it was not entered at all. For a new user both lead to the
    // same refusal.
    noPassword.newPassword = false;
    TUserInput mismatch = newUser("carla", "geheim123");
    // Both entries meet the policy, so only the difference between them can be the reason for the
    // refusal.
    mismatch.repetition = "geheim124";
    TUserInput emptied = newUser("bernd", "");
    emptied.userId = kBernd;
    // Names are compared without the blanks around them and without regard to case, so " BERND "
    // meets the existing bernd. No new password is asked for, which leaves the name as the only
    // cause.
    TUserInput renameToOther = newUser(" BERND ", "");
    renameToOther.userId = kAnna;
    renameToOther.newPassword = false;
    // "geheim" has six characters and no digit, where eight and one are asked for. "geheim123 "
    // meets both and is refused for the blank at its end alone.
    const Case cases[] = {
        {"blank name", newUser(" \t", "geheim123"), TUserSaveResult::EmptyName,
         "Bitte einen Namen eingeben oder Abbrechen wählen"},
        {"new user without password", noPassword, TUserSaveResult::PasswordRequired, UsersText(16)},
        {"new user with empty password", newUser("carla", ""), TUserSaveResult::PasswordRequired, UsersText(16)},
        {"password of a user emptied", emptied, TUserSaveResult::PasswordRequired, UsersText(17)},
        {"below the policy", newUser("carla", "geheim"), TUserSaveResult::PasswordRules, ""},
        {"blank at the end", newUser("carla", "geheim123 "), TUserSaveResult::PasswordRules, ""},
        {"repetition differs", mismatch, TUserSaveResult::PasswordMismatch, UsersText(3)},
        {"duplicate of another case", newUser("ANNA", "geheim123"), TUserSaveResult::Duplicate,
         UsersText(2) + "\rBitte den Namen ändern!"},
        {"rename onto another user", renameToOther, TUserSaveResult::Duplicate,
         UsersText(2) + "\rBitte den Namen ändern!"},
    };
    for (const Case& c : cases) {
        const std::size_t before = dialogs.requests().size();
        EXPECT_EQ(SaveUser(*db, c.input, auth).result, c.expected) << c.what;
        ASSERT_EQ(dialogs.requests().size(), before + 1) << c.what;
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error) << c.what;
        // Cases without a text here are checked by result and kind of box only.
        if (!c.box.empty()) {
            EXPECT_EQ(dialogs.last().text, c.box) << c.what;
        }
        EXPECT_EQ(db->lastId(), lastId) << c.what;
        // Write access must be given back on every way out, or other workstations could not save
        // any more.
        EXPECT_FALSE(db->hasWriteAccess()) << c.what;
    }
    // Read from the file, so a name changed there by the refused rename would be noticed.
    EXPECT_EQ(fieldInFile(kAnna, "n"), "anna");
    EXPECT_TRUE(history.empty());
}

TEST_F(SaveUserTest, ANewUserIsWrittenWithPasswordGuidAndTheCreatorsSettings)
{
    // Settings of the creator, which the new user is to start with.
    db->setField(kAnna, "ini", "ViewSort=5=11");
    TUserInput input = newUser("  carla ", "geheim123");
    // The blanks at both ends must be gone after saving, as with the login name. The remark below
    // is stored exactly as given, with its quotation marks.
    input.nice = " Carla Berg ";
    input.remarkLines = "\"erste Zeile\",zweite";
    const TUserSaveOutcome out = SaveUser(*db, input, auth);
    ASSERT_EQ(out.result, TUserSaveResult::Saved);
    ASSERT_GT(out.userId, 5);
    EXPECT_EQ(fieldInFile(out.userId, "n"), "carla");
    EXPECT_EQ(fieldInFile(out.userId, "nice"), "Carla Berg");
    EXPECT_EQ(fieldInFile(out.userId, "r"), "\"erste Zeile\",zweite");
    EXPECT_EQ(fieldInFile(out.userId, "ini"), "ViewSort=5=11");
    EXPECT_NE(fieldInFile(out.userId, "GUID"), "");
    // The password is tested through the login check, so the test does not depend on how it is
    // stored.
    EXPECT_TRUE(CheckUserPassword(*db, out.userId, "geheim123"));
    // One history entry for the whole save, with the name as it was stored, not as it was typed.
    EXPECT_EQ(history, (std::vector<std::string>{"New " + std::to_string(out.userId) + " carla"}));
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_TRUE(dialogs.requests().empty());
}

// The settings come from the creator's record. Record 1, which holds the database's own, is used
// only when there is no creator.
TEST_F(SaveUserTest, ANewUserStartsWithTheCreatorsSettingsElseTheDatabases)
{
    db->setField(1, "ini", "ViewSort=2=3");
    db->setField(kAnna, "ini", "ViewSort=5=11");
    const std::int32_t byAnna = createUserRecord(*db, "carla", kAnna);
    const std::int32_t byNobody = createUserRecord(*db, "dora", 0);
    const std::int32_t byBernd = createUserRecord(*db, "emil", kBernd); // bernd has no settings of his own
    ASSERT_GT(byAnna, 5);
    EXPECT_EQ(db->getField(byAnna, "ini"), "ViewSort=5=11");
    EXPECT_EQ(db->getField(byNobody, "ini"), "ViewSort=2=3");
    // A creator without settings gives none on: record 1 is not used in his place, though it has
    // some.
    EXPECT_EQ(db->getField(byBernd, "ini"), "");
    EXPECT_EQ(db->getField(byNobody, "n"), "dora");
    EXPECT_NE(db->getField(byNobody, "GUID"), "");
    // Each user needs a GUID of his own, because copies in other clients are found by it.
    EXPECT_NE(db->getField(byNobody, "GUID"), db->getField(byAnna, "GUID"));
}

// The new name differs from the old one only in case. That counts as a duplicate for other users
// but not for the user's own record.
TEST_F(SaveUserTest, RenameKeepsThePasswordAndLogsTheOldName)
{
    ASSERT_TRUE(SetUserPassword(*db, kBernd, "alt"));
    TUserInput input;
    input.userId = kBernd;
    // No new password is announced, so the stored one has to survive the save.
    input.name = "Bernd";
    input.loggedInUserId = kAnna;
    ASSERT_EQ(SaveUser(*db, input, auth).result, TUserSaveResult::Saved);
    EXPECT_EQ(fieldInFile(kBernd, "n"), "Bernd");
    EXPECT_TRUE(CheckUserPassword(*db, kBernd, "alt"));
    // The entry keeps the old name before the new one, because the record no longer has it.
    EXPECT_EQ(history, (std::vector<std::string>{"Ren 3 bernd>Bernd"}));
}

// With a policy that asks for nothing, emptied password fields must still not lock the user out: the save is
// refused and the login keeps opening with the stored password.
TEST_F(SaveUserTest, AnEmptiedPasswordIsRefusedAndTheStoredOneStillLogsIn)
{
    ASSERT_TRUE(SetUserPassword(*db, kBernd, "alt-123"));
    TUserInput input = newUser("bernd", "");
    // With an id set, the input changes bernd instead of creating a second user.
    input.userId = kBernd;
    EXPECT_EQ(SaveUser(*db, input, auth).result, TUserSaveResult::PasswordRequired);
    EXPECT_EQ(dialogs.last().text, UsersText(17));
    // Tested through the login itself, since the point is that bernd can still get in.
    EXPECT_EQ(CheckLogin(*db, "bernd", "alt-123", nullptr, false).outcome, TLoginOutcome::Accepted);
    EXPECT_EQ(CheckLogin(*db, "bernd", "", nullptr, false).outcome, TLoginOutcome::Refused);

    // The counterpart: a filled-in password is stored, and from then on the old one is refused.
    input = newUser("bernd", "neu-456");
    input.userId = kBernd;
    ASSERT_EQ(SaveUser(*db, input, auth).result, TUserSaveResult::Saved);
    EXPECT_EQ(CheckLogin(*db, "bernd", "neu-456", nullptr, false).outcome, TLoginOutcome::Accepted);
    EXPECT_EQ(CheckLogin(*db, "bernd", "alt-123", nullptr, false).outcome, TLoginOutcome::Refused);
}

TEST_F(SaveUserTest, RightsOfTheLoggedInUserApplyAtOnceButTheLastAdministratorStays)
{
    // The session and the rights object are set up as if anna had logged in, because her saved
    // rights must reach both.
    storeSession().LoggedInUserName = "anna";
    auth.SetAllLevels(UaYesAll);
    TUserInput input;
    input.userId = kAnna;
    input.name = "anna";
    input.loggedInUserId = kAnna;
    input.rightsChanged = true;
    // "No" everywhere for the only administrator, so the save has to be refused as a whole.
    input.pendingRights = BuildRightsString(kAnna, RightsLevelsFilled(UaNo));
    EXPECT_EQ(SaveUser(*db, input, auth).result, TUserSaveResult::AdminsLost);
    EXPECT_EQ(dialogs.last().text, AdminCheckText(*db, TAdminCheck::LastUsersAdmin));
    // Neither the running session nor the file may have changed: rights are applied only after the
    // save has succeeded.
    EXPECT_EQ(auth.Levels[UserCanEditUsers], UaYesAll);
    EXPECT_EQ(DecodeUserRights(kAnna, fieldInFile(kAnna, "rg"))[UserCanEditUsers], UaYesAll);

    // Giving up only printing is saved and applies to the logged-in user at once.
    db->setField(kAnna, "cnvb", "4");
    // Everything but printing, so anna stays administrator and the check has no objection.
    input.pendingRights = BuildRightsString(kAnna, levelsWith(UaYesAll, {{UserCanPrint, UaNo}}));
    const TUserSaveOutcome out = SaveUser(*db, input, auth);
    ASSERT_EQ(out.result, TUserSaveResult::Saved);
    EXPECT_TRUE(out.loggedInUserSaved);
    EXPECT_EQ(out.notice, "");
    EXPECT_EQ(auth.Levels[UserCanPrint], UaNo);
    // The restriction was written to the record directly. It is in the list now because a
    // successful save of the logged-in user loads his restrictions again along with the rights.
    EXPECT_EQ(auth.HiddenBuildings.indexOf(4), 0);
    // With the first saved rights string the session must treat rights as in use.
    EXPECT_TRUE(shellSession().UserRightsInUse);
    EXPECT_EQ(fieldInFile(kAnna, "rg"), input.pendingRights);
}

TEST_F(SaveUserTest, InADatabaseWithoutAdministratorTheSaverGetsTheFallback)
{
    // Anna lacks the users right and bernd has none, so nobody in this database may administer
    // users.
    db->setField(kAnna, "rg", BuildRightsString(kAnna, levelsWith(UaYesAll, {{UserCanEditUsers, UaNo}})));
    // All refused at first, so that a granted level can only come from the save.
    auth.SetAllLevels(UaNo);
    TUserInput input;
    input.userId = kBernd;
    input.name = "bernd";
    input.loggedInUserId = kAnna;
    input.rightsChanged = true;
    // Bernd gets printing only, which does not bring a holder either. The save is not refused for
    // it, as no right is lost.
    input.pendingRights = BuildRightsString(kBernd, levelsWith(UaNo, {{UserCanPrint, UaYesAll}}));
    const TUserSaveOutcome out = SaveUser(*db, input, auth);
    ASSERT_EQ(out.result, TUserSaveResult::Saved);
    EXPECT_EQ(out.notice, UsersText(5) + "\r");
    // The lent right goes to anna, who is logged in, and not to bernd, whose record was saved.
    EXPECT_EQ(auth.Levels[UserCanEditUsers], UaYesAll);
}

TEST_F(SaveUserTest, RefusedWhileAnotherWorkstationHoldsTheWriteLock)
{
    FileLock foreign;
    // Takes the lock file beside the data file, just as another workstation would. If this failed,
    // the save below would go through and the test would prove nothing.
    ASSERT_EQ(foreign.acquire(folder("main") + "/Kunde.cvd.wpf"), LockOutcome::Acquired);
    EXPECT_EQ(SaveUser(*db, newUser("carla", "geheim123"), auth).result, TUserSaveResult::WriteRefused);
    EXPECT_NE(dialogs.last().text.find("nichts gespeichert"), std::string::npos);
    foreign.release();
}

// A save the store refuses once the user is written (the journal beside the data file cannot be written) is told as
// refused, so that the page goes on editing: a new user is not left behind, and the retry saves it.
TEST_F(SaveUserTest, ASaveTheStoreRefusesIsToldAsRefusedAndTheRetrySaves)
{
    const std::string dataFile = folder("main") + "/Kunde.cvd";
    // Once a new user (id 0) and once an existing one who is renamed, because a refused save has
    // to undo different things: a created record in one case, changed fields in the other.
    for (const auto& [user, name] : {std::pair{0, "carla"}, std::pair{kBernd, "bernd2"}}) {
        SCOPED_TRACE(name);
        TUserInput input = newUser(name, "geheim123");
        input.userId = user;
        TJournaledSaves saves(*db, folder("main"));
        saves.refuse();
        // The whole file is kept for comparison, so a partly written save would be found wherever
        // it happened.
        const std::string before = testsupport::readFileBytes(dataFile);
        const TUserSaveOutcome out = SaveUser(*db, input, auth);
        EXPECT_EQ(out.result, TUserSaveResult::SaveRefused);
        // The returned id equals the one passed in. For the new user it is 0 again, so the page
        // does not go on with the id of a record that is gone.
        EXPECT_EQ(out.userId, user);
        EXPECT_EQ(testsupport::readFileBytes(dataFile), before);

        saves.allow();
        // The same input as before: a record left over from the refused attempt would make this a
        // duplicate.
        const TUserSaveOutcome saved = SaveUser(*db, input, auth);
        ASSERT_EQ(saved.result, TUserSaveResult::Saved);
        EXPECT_EQ(fieldInFile(saved.userId, "n"), name);
    }
}

// ---- deleting ----

using DeleteUserTest = UsersDbTest;

TEST_F(DeleteUserTest, DeletesOthersButNeverTheLoggedInUserOrTheLastAdministrator)
{
    // The second id is the user to delete, the third the logged-in user. Equal ids are refused
    // before anything is written.
    EXPECT_EQ(DeleteUser(*db, kAnna, kAnna), TUserDeleteResult::Refused);
    EXPECT_EQ(dialogs.last().text, AdminCheckText(TAdminCheck::LoggedInUser));
    EXPECT_EQ(DeleteUser(*db, kAnna, kBernd), TUserDeleteResult::Refused);
    // The expected text is the general one with a line naming anna put in directly behind its
    // first part, the length of which is that of text 13.
    EXPECT_EQ(dialogs.last().text,
              AdminCheckText(TAdminCheck::LastUsersAdmin).insert(UsersText(13).size(), "\r" + UsersText1(20, "anna")));
    EXPECT_TRUE(db->isActive(kAnna));

    EXPECT_EQ(DeleteUser(*db, kBernd, kAnna), TUserDeleteResult::Deleted);
    EXPECT_FALSE(activeInFile(kBernd));
    EXPECT_EQ(history, (std::vector<std::string>{"Del 3 bernd"}));
    // Another page or workstation may have deleted the user already. That is told as its own
    // result and not as a refusal.
    EXPECT_EQ(DeleteUser(*db, kBernd, kAnna), TUserDeleteResult::Gone);
    EXPECT_EQ(dialogs.last().text, UsersText(8));
    EXPECT_FALSE(db->hasWriteAccess());
}

// ---- writing at once ----

using WriteNowTest = UsersDbTest;

// Some fields are saved at once while the user is still open for editing. The write must end in
// the file and must leave the edit lock as it found it.
TEST_F(WriteNowTest, FieldsReachTheFileAndSurviveAReloadWhileTheEditLockStays)
{
    ASSERT_TRUE(db->lockItem(kBernd, true, 0, false)); // the users page edits bernd
    ASSERT_TRUE(WriteUserFieldsNow(*db, kBernd, {{"cnvb", "4;5"}, {"saco", "y"}}));
    EXPECT_EQ(fieldInFile(kBernd, "cnvb"), "4;5");
    EXPECT_EQ(fieldInFile(kBernd, "saco"), "y");
    // The own lock entry still contains bernd's id 3, so the page can go on editing him.
    EXPECT_NE(db->itemsLock()->readOwnEntry().find("3"), std::string::npos);

    // Another workstation saves meanwhile; the reload keeps what was written.
    setWorkstationNames("bert", "pc2");
    {
        // A second connection under other names stands in for the other workstation. Its save
        // changes the file, so that the first connection has something to reload.
        TMiniDB other;
        ASSERT_TRUE(other.openDB(folder("main"), "Kunde", "Clavora"));
        other.setField(4, "r", "anders");
        other.flushCacheAndSaveDB();
        other.closeDB();
    }
    // The names have to be set back, because the first connection goes on working as anna on pc1.
    setWorkstationNames("anna", "pc1");
    (void)db->reloadDB();
    EXPECT_EQ(db->getField(kBernd, "cnvb"), "4;5");

    // A field without a value is removed, not left as it was.
    ASSERT_TRUE(WriteUserFieldsNow(*db, kBernd, {{"saco", std::nullopt}}));
    EXPECT_EQ(fieldInFile(kBernd, "saco"), "");
    // Gives back the lock taken at the start, so that the entry checked below shows only what the
    // next call leaves.
    db->unlockItem(kBernd);

    // Without an edit lock of its own the call leaves none behind.
    ASSERT_TRUE(WriteUserFieldsNow(*db, kAnna, {{"cnvks", "7"}}));
    // Anna's id 2 must be gone from the lock entry: a lock the call took for itself ends with the
    // call.
    EXPECT_EQ(db->itemsLock()->readOwnEntry().find("2"), std::string::npos);
    EXPECT_FALSE(db->hasWriteAccess());
}

TEST_F(WriteNowTest, RefusedForADeletedUserOrWithoutWriteAccess)
{
    db->deleteRecord(kBernd);
    // A page may still be open for a user who has been deleted meanwhile. The text tells so, and
    // the deleted record is not written to.
    EXPECT_FALSE(WriteUserFieldsNow(*db, kBernd, {{"saco", "y"}}));
    EXPECT_EQ(dialogs.last().text, UsersText(1));

    FileLock foreign;
    ASSERT_EQ(foreign.acquire(folder("main") + "/Kunde.cvd.wpf"), LockOutcome::Acquired);
    EXPECT_FALSE(WriteUserFieldsNow(*db, kAnna, {{"saco", "y"}}));
    foreign.release();
    // The refused write must not have reached the file.
    EXPECT_EQ(fieldInFile(kAnna, "saco"), "");
}

// ---- copies ----

using CopyUserTest = UsersDbTest;

// Rights and restrictions travel only to clients where the copying user holds the users right
// himself; otherwise he could hand out rights there that he has no say over. The remaining fields
// arrive in both.
TEST_F(CopyUserTest, RightsReachOnlyClientsWhereTheCopierAdministersUsers)
{
    // Users are matched between clients by GUID, because record ids may differ from client to
    // client.
    db->setField(kAnna, "GUID", "GUID-ANNA");
    db->setField(kBernd, "GUID", "GUID-BERND");
    db->setField(kBernd, "rg", BuildRightsString(kBernd, levelsWith(UaNo, {{UserCanPrint, UaYesAll}})));
    db->setField(kBernd, "cnvb", "4");
    // Saved first, so that the source of the copy is complete in its file as well.
    db->flushCacheAndSaveDB();

    // "admin": anna administers users there; "plain": anna holds no users right, bernd exists with own rights.
    for (const char* name : {"admin", "plain"}) {
        auto client = openClient(name);
        client->setField(kAnna, "GUID", "GUID-ANNA");
        if (std::string(name) == "plain") {
            // Anna has everything here except the users right, which makes this the client where
            // rights must not arrive.
            client->setField(kAnna, "rg", BuildRightsString(kAnna, levelsWith(UaYesAll, {{UserCanEditUsers, UaNo}})));
            client->setField(kBernd, "GUID", "GUID-BERND");
        } else {
            // Without bernd the copy has to create a new record, which then has an id of its own.
            client->deleteRecord(kBernd);
        }
        client->flushCacheAndSaveDB();
        client->closeDB();
    }
    // Supplies the list of target clients, each with its name, folder and file name.
    dataFileServices().otherClients = [this] {
        return std::vector<TClientTarget>{{"admin", folder("admin"), "Kunde"}, {"plain", folder("plain"), "Kunde"}};
    };

    CopyUserToOtherClients(*db, kBernd, kAnna);
    EXPECT_NE(dialogs.last().text.find("2"), std::string::npos); // copied into both

    TMiniDB admin;
    ASSERT_TRUE(admin.openDB(folder("admin"), "Kunde", "Clavora"));
    const std::int32_t copy = admin.findByGuid("GUID-BERND", kKindUser);
    ASSERT_NE(copy, 0);
    // The id differs from the source. Rights are bound to the id, so the string cannot simply be
    // taken over but must be made again for the copy.
    EXPECT_NE(copy, kBernd);
    EXPECT_EQ(DecodeUserRights(copy, admin.getField(copy, "rg"))[UserCanPrint], UaYesAll);
    EXPECT_EQ(admin.getField(copy, "cnvb"), "4");
    admin.closeDB();

    // The plain client keeps bernd's own rights and restrictions there; the other fields arrive.
    TMiniDB plain;
    ASSERT_TRUE(plain.openDB(folder("plain"), "Kunde", "Clavora"));
    EXPECT_EQ(plain.findByGuid("GUID-BERND", kKindUser), kBernd);
    // Still "no" everywhere, as the client was created, and not the printing right bernd holds in
    // the source.
    EXPECT_EQ(plain.getField(kBernd, "rg"), BuildRightsString(kBernd, RightsLevelsFilled(UaNo)));
    EXPECT_EQ(plain.getField(kBernd, "cnvb"), "");
    EXPECT_EQ(plain.getField(kBernd, "n"), "bernd");
    plain.closeDB();
    EXPECT_TRUE(HoldsUsersRightIn(*db, "GUID-ANNA", "anna"));
    // Neither the GUID nor the name leads to a user, and an unknown user holds no right.
    EXPECT_FALSE(HoldsUsersRightIn(*db, "", "nobody"));
}

// A client where nobody has rights of his own yet: the copy brings the first rights string, and the users there keep
// every right in writing, named in a notice.
TEST_F(CopyUserTest, TheFirstRightsStringInAClientLeavesItsUsersTheirRights)
{
    db->setField(kAnna, "GUID", "GUID-ANNA");
    db->setField(kBernd, "GUID", "GUID-BERND");
    db->flushCacheAndSaveDB();
    {
        // Opened without rights strings, so everybody in this client holds every right until the
        // copy arrives.
        auto client = openClient("fresh", false);
        client->setField(kAnna, "GUID", "GUID-ANNA");
        // Bernd is missing here, so the copy brings both a new user and the first rights string.
        client->deleteRecord(kBernd);
        client->flushCacheAndSaveDB();
        client->closeDB();
    }
    dataFileServices().otherClients = [this] {
        return std::vector<TClientTarget>{{"fresh", folder("fresh"), "Kunde"}};
    };

    CopyUserToOtherClients(*db, kBernd, kAnna);
    TMiniDB fresh;
    ASSERT_TRUE(fresh.openDB(folder("fresh"), "Kunde", "Clavora"));
    const std::int32_t copy = fresh.findByGuid("GUID-BERND", kKindUser);
    ASSERT_NE(copy, 0);
    // Bernd arrives with his own rights, here "no" for the users area, and is not given full
    // rights like those who were there before.
    EXPECT_EQ(DecodeUserRights(copy, fresh.getField(copy, "rg"))[UserCanEditUsers], UaNo);
    // Without a string in writing anna would have lost everything the moment bernd's arrived.
    EXPECT_EQ(DecodeUserRights(kAnna, fresh.getField(kAnna, "rg")),
              DecodeUserRights(kAnna, BuildRightsString(kAnna, RightsLevelsFilled(UaYesAll))));
    fresh.closeDB();
    const std::vector<std::string> notices = boxes(TMsgDlgType::Information);
    // The notice may be one of several boxes and part of a longer text, so it is searched for in
    // all of them.
    EXPECT_NE(std::find_if(
                  notices.begin(), notices.end(),
                  [](const std::string& text) { return text.find(KeptRightsNotice({"anna"})) != std::string::npos; }),
              notices.end());
}

} // namespace

namespace
{

TEST(UsersTexts, ShippedLanguageFileTranslatesThemAll)
{
    TLngEnvironment env;
    // The translations are checked against the language file that is delivered, so a German text
    // changed in the code without its entry there is found.
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    (void)UsersText(1); // registers the table
    testsupport::expectTableTranslated(env, "FrameUsers");
    // The numbered texts of the page and the restrictions window.
    for (int n : {9, 50, 266})
        EXPECT_FALSE(env.numberedText(n).Text.empty()) << n;
}

} // namespace
