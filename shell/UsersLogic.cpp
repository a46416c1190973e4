/*
 * Rules and write steps of the user administration, working on the user records of a TMiniDB and
 * on the session's TUserAuth. A user's rights are a protected string in field "rg", bound to the
 * record id; while no active user has one, everybody holds every right, and much of the code
 * manages the passage out of that state. EffectiveHolders computes who holds a right after a
 * planned change, and the checks, the fallbacks and the copy to other clients build on it. Writers
 * follow one order: write access with reload, checks on the fresh data, record lock, changes in an
 * update bracket, then release. SaveUser puts the session's rights back when the store refuses the
 * save.
 */
#include "shell/UsersLogic.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ProtectedString.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "shell/DataFileActions.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "store/RecordLockSet.h"
#include "store/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <optional>

// Entry 0 only keeps the index equal to the combo tag. Tags are one above the area they stand for:
// tag 2, with 3 choices, describes area 1.
const std::array<std::uint8_t, 13> kRightsKindOfTag = {0, 2, 3, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2};

namespace
{

// Built on the first call and shared from then on. The numbers are the keys the callers below use,
// so a text may be reworded but not renumbered; an entry with "%1" has to be fetched through
// UsersText1 to get its value filled in.
TLngUnitTexts& usersTexts()
{
    static TLngUnitTexts table(
        "FrameUsers",
        {{1, "Dieser Benutzer wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
         {2, "Es gibt bereits einen Benutzer mit diesem Namen."},
         {3, "Passwort und Wiederholung müssen gleich sein."},
         {4, "Es kann kein neuer Benutzer angelegt werden."},
         {5, "Es ist keinem Benutzer das Recht zur \"Benutzer-Änderung\" zugewiesen."},
         {6, "Es ist keinem Benutzer das Recht für \"Programm-Einstellungen\" zugewiesen."},
         {7, "Deshalb tritt solange ein Sonderrecht für ALLE Benutzer in Kraft! (unsicher)"},
         {8, "Dieser Benutzer war bereits gelöscht."},
         {9, "Benutzer \"%1\" wirklich löschen?"},
         {10, "Bitte speichern Sie den neuen Benutzer zunächst#13#und klicken Sie anschließend diese Funktion "
              "nochmal an."},
         {11, "Alternativer Name für Ausdrucke (falls vom Login-Namen abweichend)"},
         {12, "Der angemeldete Benutzer kann nicht gelöscht werden."},
         {13, "Danach hätte kein Benutzer mehr das Recht zur \"Benutzer-Änderung\"."},
         {14, "Danach hätte kein Benutzer mehr das Recht für \"Programm-Einstellungen\"."},
         {15, "Bitte geben Sie dieses Recht zuerst einem anderen Benutzer."},
         {16, "Ein neuer Benutzer braucht ein Passwort."},
         {17, "Das Passwort darf nicht leer sein: Ohne Passwort kann sich der Benutzer nicht mehr anmelden."},
         {18, "Bisher hatte kein Benutzer eigene Rechte: Jeder durfte alles. Damit niemand seine Rechte verliert, "
              "behalten diese Benutzer alle Rechte (\"Ja\"):"},
         {19, "Bitte prüfen Sie deren Berechtigungen."},
         {20, "Dieses Recht haben bisher: %1"}});
    return table;
}

// Fields that carry what a user may do or see.
constexpr const char* kRightsFields[] = {"rg", "saco", "cnvks", "cnvb"};

bool isRightsField(std::string_view line)
{
    // Takes a whole "name=value" line. Without "=" find gives npos, and substr then returns the
    // entire line as the name. "RG=abc" matches "rg"; "rgx=1" does not, since the full name is
    // compared.
    const std::size_t eq = line.find('=');
    const std::string_view name = line.substr(0, eq);
    for (const char* field : kRightsFields)
        if (equalsIgnoringAsciiCase(name, field))
            return true;
    return false;
}

std::string trimmedBelow33(std::string_view text)
{
    return std::string(trimBlanks(text));
}

std::vector<std::int32_t> activeUsers(TMiniDB& db)
{
    TItemList ids;
    (void)db.listActiveIdsOfClass(kKindUser, ids);
    std::vector<std::int32_t> out;
    for (TItemValue v : ids)
        out.push_back(static_cast<std::int32_t>(v));
    return out;
}

void readHiddenLists(TMiniDB& db, std::int32_t userId, TUserAuth& auth)
{
    ParseIdList(db.getField(userId, "cnvks"), auth.HiddenKeySystems);
    ParseIdList(db.getField(userId, "cnvb"), auth.HiddenBuildings);
}

std::string usersWithBreaks(std::string text)
{
    replaceLngLineBreaks(text, "\r");
    return text;
}

} // namespace

std::string UsersText(int n)
{
    return usersWithBreaks(usersTexts().text(n));
}

std::string UsersText1(int n, std::string_view s)
{
    return usersWithBreaks(usersTexts().text1(n, s));
}

bool AnyUserHasRights(TMiniDB& db)
{
    // Tests only for a non-empty string, not for a readable one: a user whose string the login
    // refuses still switches the database to rights in use.
    for (std::int32_t id : activeUsers(db))
        if (!db.getField(id, "rg").empty())
            return true;
    return false;
}

// ---- rights strings ----

TRightsLevels RightsLevelsFilled(std::uint8_t level)
{
    TRightsLevels levels{};
    levels.fill(level);
    return levels;
}

TRightsLevels LoadRightsLevels(std::int32_t userId, const std::string& rightsText, bool rightsInUse)
{
    // The two inputs are both needed: an empty string means every right while nobody has rights,
    // and none once somebody has. The second case falls through to DecodeUserRights, which gives
    // UaNotDef everywhere for an empty string.
    if (rightsText.empty() && !rightsInUse)
        return RightsLevelsFilled(UaYesAll);
    // Read as the login reads it: a string the login refuses shows no rights either.
    const TUserAuthsArray decoded = DecodeUserRights(userId, rightsText);
    TRightsLevels levels{};
    // Bounded by the editor's 12 areas, not by the size of the decoded array, so a level stored
    // for a later area is not shown.
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(decoded[i]);
    return levels;
}

std::string BuildRightsString(std::int32_t userId, const TRightsLevels& levels)
{
    // One raw byte per area, in area order: level 2 is stored as the byte value 2, not as the
    // character '2'. DecodeUserRights reads it back by the same positions, so the order of the
    // areas is part of the stored format.
    std::string content(levels.size(), '\0');
    for (std::size_t i = 0; i < levels.size(); ++i)
        content[i] = static_cast<char>(levels[i]);
    return protectString(static_cast<std::uint32_t>(userId), content, false);
}

namespace
{

// The content of the user's rights string as the login reads it; nullopt when the login refuses it.
std::optional<std::string> rightsContent(std::int32_t userId, const std::string& rightsText)
{
    std::string content = rightsText;
    if (userId > 0 && unprotectString(static_cast<std::uint32_t>(userId), content, false))
        return content;
    // Starts again from the stored text, because the first attempt worked on content itself and
    // may have left something else in it.
    content = rightsText;
    // A string made for no user is the older form the login accepts; one made for another user is refused.
    if (unprotectString(0, content, false) &&
        (userId <= 0 || equalsIgnoringAsciiCase(protectString(0, content, false), rightsText)))
        return content;
    return std::nullopt;
}

} // namespace

std::string RebindRightsString(std::int32_t fromId, std::int32_t toId, const std::string& rights)
{
    // The content is carried over without being decoded into levels, so bytes that
    // DecodeUserRights would ignore survive the move to the other id.
    const std::optional<std::string> content = rights.empty() ? std::nullopt : rightsContent(fromId, rights);
    return content ? protectString(static_cast<std::uint32_t>(toId), *content, false) : rights;
}

TUserAuthsArray DecodeUserRights(std::int32_t userId, const std::string& rightsText)
{
    TUserAuthsArray levels{};
    levels.fill(UaNotDef);
    const std::optional<std::string> content = rightsText.empty() ? std::nullopt : rightsContent(userId, rightsText);
    if (!content)
        return levels;
    // Both bounds matter. A shorter content leaves the remaining areas at UaNotDef, as with the 12
    // bytes from BuildRightsString, which never reach area 12; a longer one is cut off at the end
    // of the array.
    for (std::size_t i = 0; i < content->size() && i < levels.size(); ++i) {
        // The cast to an unsigned byte comes before the range test: where char is signed, a byte
        // of 255 would be -1 and pass as a small level. As 255 it is above UaAssignedCabinet, and
        // the area keeps UaNotDef.
        const auto level = static_cast<std::uint8_t>((*content)[i]);
        if (level <= UaAssignedCabinet)
            levels[i] = static_cast<TUserAuthorisation>(level);
    }
    return levels;
}

// ---- lists of hidden ids ----

std::string JoinIdList(const std::vector<std::int32_t>& ids)
{
    std::string text;
    for (std::int32_t id : ids) {
        if (!text.empty())
            text += ';';
        text += std::to_string(id);
    }
    return text;
}

std::vector<std::int32_t> ParseIds(std::string_view text)
{
    TItemList list;
    ParseIdList(text, list);
    std::vector<std::int32_t> ids;
    for (TItemValue v : list)
        ids.push_back(static_cast<std::int32_t>(v));
    return ids;
}

// ---- keeping an administrator ----

std::vector<std::int32_t> EffectiveHolders(TMiniDB& db, TUserAuthIndex area, const TUserChange& change)
{
    // A user's rights as they would stand after the change, next to the id that DecodeUserRights
    // needs to read them.
    struct UserRights {
        std::int32_t id;
        std::string rights;
    };
    std::vector<UserRights> users;
    bool inUseBefore = false;
    bool inUseAfter = false;
    // One pass collects the state before and after the change. The stored string is counted for
    // "before" ahead of the deletion test, so a deleted user still counts there but no longer for
    // "after". With a default TUserChange both states are the same and the result is the present
    // holders.
    for (std::int32_t id : activeUsers(db)) {
        const std::string stored = db.getField(id, "rg");
        inUseBefore = inUseBefore || !stored.empty();
        if (id == change.userId && change.deleted)
            continue;
        std::string rights = id == change.userId && change.rights ? *change.rights : stored;
        inUseAfter = inUseAfter || !rights.empty();
        users.push_back({id, std::move(rights)});
    }
    // Without any rights string the login grants everything. The save that stores the first one writes the others
    // theirs (KeepRightsOfUsersWithoutOwn), so a user without one keeps holding every right then too.
    const bool withoutOwnHolds = !(inUseBefore && inUseAfter);
    std::vector<std::int32_t> holders;
    for (const UserRights& user : users)
        if (user.rights.empty() ? withoutOwnHolds
                                : DecodeUserRights(user.id, user.rights)[static_cast<std::size_t>(area)] == UaYesAll)
            holders.push_back(user.id);
    return holders;
}

std::vector<std::string> KeepRightsOfUsersWithoutOwn(TMiniDB& db, std::int32_t userId)
{
    std::vector<std::string> names;
    // Has to be asked before the new string is stored. Once any active user has one, those without
    // are meant to have no rights, and writing them full rights would hand out more than they had.
    if (AnyUserHasRights(db))
        return names;
    for (std::int32_t id : activeUsers(db)) {
        // The user being saved is left out because the caller stores his string. With userId 0, as
        // for a user who does not exist yet in a target client, nobody is left out.
        if (id == userId || !db.getField(id, "rg").empty())
            continue;
        // Built anew for each user, since the string is bound to the record id and could not be
        // shared between them.
        db.setField(id, "rg", BuildRightsString(id, RightsLevelsFilled(UaYesAll)));
        names.push_back(db.getField(id, "n"));
    }
    return names;
}

std::string KeptRightsNotice(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::string notice = UsersText(18) + "\r";
    for (const std::string& name : names)
        notice += name + "\r";
    return notice + UsersText(19);
}

TAdminCheck CheckChangeKeepsAdmins(TMiniDB& db, const TUserChange& change)
{
    // The users right is tested first, so a change that loses both rights is reported as
    // LastUsersAdmin. Example: A alone holds the right and B has a string without it; deleting A
    // leaves no holder and is refused. If B had no string, deleting A would leave none in the
    // database, B would hold everything, and the deletion passes.
    for (const auto& [area, refusal] : {std::pair{UserCanEditUsers, TAdminCheck::LastUsersAdmin},
                                        std::pair{UserCanSettings, TAdminCheck::LastSettingsAdmin}}) {
        // A database already without a holder keeps the login's fallback; only a change that loses the last one
        // is refused.
        if (!EffectiveHolders(db, area, {}).empty() && EffectiveHolders(db, area, change).empty())
            return refusal;
    }
    return TAdminCheck::Ok;
}

TAdminCheck CheckDeleteAllowed(TMiniDB& db, std::int32_t userId, std::int32_t loggedInUserId)
{
    // Id 0 stands for nobody logged in and must not match here.
    if (userId != 0 && userId == loggedInUserId)
        return TAdminCheck::LoggedInUser;
    TUserChange change;
    change.userId = userId;
    change.deleted = true;
    return CheckChangeKeepsAdmins(db, change);
}

std::string AdminCheckText(TAdminCheck check)
{
    switch (check) {
    case TAdminCheck::Ok:
        return {};
    case TAdminCheck::LoggedInUser:
        return UsersText(12);
    case TAdminCheck::LastUsersAdmin:
        return UsersText(13) + "\r" + UsersText(15);
    case TAdminCheck::LastSettingsAdmin:
        return UsersText(14) + "\r" + UsersText(15);
    }
    return {};
}

std::string AdminCheckText(TMiniDB& db, TAdminCheck check)
{
    const std::string text = AdminCheckText(check);
    if (check != TAdminCheck::LastUsersAdmin && check != TAdminCheck::LastSettingsAdmin)
        return text;
    const TUserAuthIndex area = check == TAdminCheck::LastUsersAdmin ? UserCanEditUsers : UserCanSettings;
    // The present holders are listed, with an empty change: they are the ones who keep the right
    // after the refusal.
    std::string names;
    for (std::int32_t id : EffectiveHolders(db, area, {}))
        names += (names.empty() ? "" : ", ") + db.getField(id, "n");
    if (names.empty())
        return text;
    // Who counts as holding the right now, between what would be lost and what to do.
    const std::size_t cut = text.find('\r');
    // The rest of the text starts at its own CR, so no further break is added. "reason CR advice"
    // becomes "reason CR holders CR advice", with the holders given as "Anna, Bert".
    return text.substr(0, cut) + "\r" + UsersText1(20, names) + text.substr(cut);
}

std::string ApplyAdminRightFallback(TMiniDB& db, TUserAuth& auth, bool rightsInUse)
{
    // With no rights in use the login already grants everything, so nothing can be missing.
    if (!rightsInUse)
        return {};
    std::string notice;
    for (const auto& [area, text] : {std::pair{UserCanEditUsers, 5}, std::pair{UserCanSettings, 6}}) {
        if (!EffectiveHolders(db, area, {}).empty())
            continue;
        // The right is granted in the session's levels only. The user's record stays as it is, so
        // the fallback comes up again at the next login until somebody is given the right.
        auth.Levels[static_cast<std::size_t>(area)] = UaYesAll;
        notice += UsersText(text) + "\r";
    }
    if (notice.empty())
        return notice;
    logStatus(3, Status::WrongAffiliation, "FrameUsers.ApplyAdminRightFallback()",
              "no user holds the users or the settings right; granted to the logged-in user", notice);
    (void)showInfo(notice + UsersText(7));
    return notice;
}

// ---- writing at once ----

bool WriteUserFieldsNow(TMiniDB& db, std::int32_t userId,
                        const std::vector<std::pair<std::string, std::optional<std::string>>>& fields,
                        QWidget* waitParent)
{
    std::optional<TWriteAccess> access;
    if (!beginWriteAndReload(db, access, waitParent))
        return false;
    // Checked after the reload, as the record may have been deleted by another workstation since
    // the page read it. The class is tested too, so that an id of some other kind is never written
    // as a user.
    if (!db.isActive(userId) || db.getClass(userId) != kKindUser) {
        access->end();
        (void)showError(UsersText(1));
        return false;
    }
    // Only the ids this call takes are released again: the users page may hold the record in edit.
    TRecordLockSet locks(db);
    if (const std::string conflict = locks.lockRecords({userId}); !conflict.empty()) {
        // Ended before the message, so that other workstations need not wait until the user closes
        // the dialog.
        access->end();
        ShowDbAccessRefused(conflict, false);
        return false;
    }
    // Declared last on purpose: locals are destroyed in reverse order, so the bracket ends and
    // saves first, while the lock and the write access are still held.
    TUpdateBracket update(db);
    for (const auto& [name, value] : fields) {
        if (value)
            db.setField(userId, name, *value);
        else
            db.deleteField(userId, name);
    }
    return true;
}

TUserServices& userServices()
{
    // One instance for the whole program. Its functions are empty until they are installed, so
    // callers test each one before the call.
    static TUserServices services;
    return services;
}

// ---- saving and deleting ----

namespace
{

void writeUserFields(TMiniDB& db, std::int32_t id, const std::string& name, const TUserInput& input)
{
    // The name arrives trimmed from SaveUser, while the remark is stored as given. Without
    // newPassword the stored password is left alone.
    db.setField(id, "n", name);
    db.setField(id, "r", input.remarkLines);
    db.setField(id, "nice", trimmedBelow33(input.nice));
    if (input.newPassword && !SetUserPassword(db, id, input.password))
        logStatus(3, Status::Error, "FrameUsers.UserSaveBtnClick()", "the password could not be stored",
                  std::to_string(id));
}

// A new user gets a "New" line, a renamed one a "Ren" line with the old name; each is written by the bracket's save.
void logUserSave(const TUpdateBracket& change, bool isNew, std::int32_t id, const std::string& oldName,
                 const std::string& name)
{
    const TUserServices& services = userServices();
    if (isNew) {
        // The last argument is the line's stock, which a user does not have.
        if (services.logNew)
            services.logNew(change, kKindUser, id, name, "");
    } else if (oldName != name && services.logRename) {
        // Reached only for a changed name: "Anna" saved as "Anne" gives a line, a save that
        // changes other fields gives none.
        services.logRename(change, kKindUser, id, oldName, name);
    }
}

} // namespace

std::optional<TUserSaveResult> userInputRefusal(const TUserInput& input, const TPasswordPolicy& policy)
{
    // Trimmed before the test, so a name made only of blanks counts as empty.
    if (trimmedBelow33(input.name).empty()) {
        ShowEnterNameMsg();
        return TUserSaveResult::EmptyName;
    }
    // A new user cannot log in without a password: ask for one that meets the policy.
    if (input.userId == 0 && (!input.newPassword || input.password.empty())) {
        (void)showError(UsersText(16));
        return TUserSaveResult::PasswordRequired;
    }
    // An existing user whose password is not being changed needs none of the checks that follow.
    if (!input.newPassword)
        return std::nullopt;
    // Emptied fields are no password the login could accept: the user would be locked out.
    if (input.password.empty()) {
        (void)showError(UsersText(17));
        return TUserSaveResult::PasswordRequired;
    }
    // A password that trimming would alter is refused instead of being stored shortened, since the
    // user would then type something other than what was saved.
    if (trimmedBelow33(input.password) != input.password || !PasswordMeetsPolicy(input.password, policy)) {
        (void)showError(usersWithBreaks(lngNumberedText(266)));
        return TUserSaveResult::PasswordRules;
    }
    // Compared last, so a mismatch is reported only for a password that already meets the policy.
    if (input.password != input.repetition) {
        (void)showError(UsersText(3));
        return TUserSaveResult::PasswordMismatch;
    }
    return std::nullopt;
}

std::optional<TUserRefusal> userFileRefusal(TMiniDB& db, const TUserInput& input, const std::string& name)
{
    // The user's own id is handed along so that saving him under his unchanged name does not count
    // as a duplicate. A new user passes 0.
    if (db.findByName(name, kKindUser, input.userId) != 0)
        return TUserRefusal{TUserSaveResult::Duplicate, UsersText(2) + "\r" + CoreText(119)};
    // A new user cannot take a right from anybody: if his string is the first,
    // KeepRightsOfUsersWithoutOwn writes the others theirs. Only a changed string of an existing
    // user can remove the last holder.
    if (!input.rightsChanged || input.userId == 0)
        return std::nullopt;
    TUserChange change;
    change.userId = input.userId;
    change.rights = input.pendingRights;
    if (const TAdminCheck check = CheckChangeKeepsAdmins(db, change); check != TAdminCheck::Ok)
        return TUserRefusal{TUserSaveResult::AdminsLost, AdminCheckText(db, check)};
    return std::nullopt;
}

std::int32_t createUserRecord(TMiniDB& db, const std::string& name, std::int32_t loggedInUserId)
{
    const std::int32_t id = db.newRecord(kKindUser);
    if (id == 0)
        return 0;
    // The name is set here and not left to writeUserFields, because a refused record lock in
    // SaveUser ends the bracket before that step, and the record may then be saved as it stands.
    db.setField(id, "n", name);
    std::string guid;
    db.ensureGuid(id, guid, {});
    // Without a logged-in user the settings record serves as the source; if that is missing too,
    // the new user starts without "ini".
    const std::int32_t iniSource = loggedInUserId != 0 ? loggedInUserId : db.findSettingsRecord();
    if (iniSource != 0)
        db.setFieldIfValue(id, "ini", db.getField(iniSource, "ini"));
    return id;
}

std::string applySavedRights(TMiniDB& db, std::int32_t id, const TUserInput& input, TUserAuth& auth,
                             bool loggedInUserSaved, std::vector<std::string>& keptRights)
{
    keptRights.clear();
    if (input.pendingRights.empty()) {
        db.deleteField(id, "rg");
    } else {
        // Must run before the new string is stored. The other way round AnyUserHasRights would
        // already find it, nobody would get full rights in writing, and all users without a string
        // would lose theirs.
        keptRights = KeepRightsOfUsersWithoutOwn(db, id);
        db.setField(id, "rg", input.pendingRights);
        shellSession().UserRightsInUse = true;
    }
    // Comes before the fallback below, which would otherwise have its granted level overwritten by
    // the levels of the saved string.
    if (loggedInUserSaved)
        TUserAuth::setUserAuthsArray(id, input.pendingRights, auth.Levels);
    std::string notice;
    // A save that loses the last holder has been refused by userFileRefusal, so this applies to a
    // file that had no holder before. The notice is only returned, not shown, because the write
    // access is still held here.
    for (const auto& [area, text] : {std::pair{UserCanEditUsers, 5}, std::pair{UserCanSettings, 6}})
        if (EffectiveHolders(db, area, {}).empty()) {
            auth.Levels[static_cast<std::size_t>(area)] = UaYesAll;
            notice += UsersText(text) + "\r";
        }
    return notice;
}

TUserSaveOutcome SaveUser(TMiniDB& db, const TUserInput& input, TUserAuth& auth)
{
    TUserSaveOutcome out;
    TPasswordPolicy policy;
    if (!db.isOpen() || !LoadPasswordPolicy(&db, policy)) {
        ShowCannotCreateDatabaseMsg(db.folder());
        out.result = TUserSaveResult::NoDatabase;
        return out;
    }
    if (const auto refusal = userInputRefusal(input, policy)) {
        out.result = *refusal;
        return out;
    }
    const std::string name = trimmedBelow33(input.name);

    std::optional<TWriteAccess> access;
    if (!beginWriteAndReload(db, access, input.waitParent)) {
        out.result = TUserSaveResult::WriteRefused;
        return out;
    }
    // Asked after the reload, so a name or a rights change that another workstation has just saved
    // is taken into account.
    if (const auto refusal = userFileRefusal(db, input, name)) {
        access->end();
        (void)showError(refusal->message);
        out.result = refusal->result;
        return out;
    }

    // A save the store refuses once the bracket ends reads the file back: the rights applied to this session go back
    // with it.
    const auto levelsBefore = auth.Levels;
    const bool rightsInUseBefore = shellSession().UserRightsInUse;
    TUpdateBracket update(db);
    // Read before writeUserFields overwrites it; logUserSave compares it with the new name.
    const std::string oldName = input.userId != 0 ? db.getField(input.userId, "n") : std::string();
    const std::int32_t id = input.userId != 0 ? input.userId : createUserRecord(db, name, input.loggedInUserId);
    if (id == 0) {
        update.end();
        access->end();
        (void)showError(UsersText(4));
        out.result = TUserSaveResult::NotCreated;
        return out;
    }
    out.userId = id;
    // A user made here and its "New" line are one change: the line goes with whichever save writes the user.
    if (input.userId == 0)
        logUserSave(update, true, id, oldName, name);
    TRecordLock lock(db, id, true, *access, &update);
    // The bracket is passed to the lock, so a refusal may already have saved a new user. In that
    // case the outcome keeps the new id and the caller can go on with the existing record; if that
    // save was refused, the id goes back to the input's, 0 for a new user.
    if (!lock.locked()) {
        // The refusal ended the bracket: a refused save of it took a user made here away again.
        out.result = update.outcome().refused() ? TUserSaveResult::SaveRefused : TUserSaveResult::LockRefused;
        if (update.outcome().refused())
            out.userId = input.userId;
        return out;
    }
    writeUserFields(db, id, name, input);
    // Decides whether the session follows the record: the rights within the bracket, the name and
    // the hidden lists after the save.
    out.loggedInUserSaved = id == input.loggedInUserId;
    if (input.rightsChanged)
        out.notice = applySavedRights(db, id, input, auth, out.loggedInUserSaved, out.keptRights);
    if (input.userId != 0)
        logUserSave(update, false, id, oldName, name);
    // The outermost end saves the file; what follows needs no write access.
    if (update.end().refused()) {
        // The page goes on editing the input; a user the save made is gone. As every refused writer, it leaves no
        // lock: the retry takes it again.
        lock.unlock();
        access->end();
        auth.Levels = levelsBefore;
        shellSession().UserRightsInUse = rightsInUseBefore;
        // Clears the notice, keptRights and loggedInUserSaved as well, since they describe changes
        // that did not reach the file.
        out = {};
        out.userId = input.userId;
        out.result = TUserSaveResult::SaveRefused;
        return out;
    }
    lock.unlock();
    access->end();

    // Done only after a successful save, which is why the refusal above has just the levels and
    // UserRightsInUse to put back.
    if (out.loggedInUserSaved) {
        storeSession().LoggedInUserName = name;
        readHiddenLists(db, id, auth);
    }
    db.updateListText(id);
    out.result = TUserSaveResult::Saved;
    return out;
}

TUserDeleteResult DeleteUser(TMiniDB& db, std::int32_t userId, std::int32_t loggedInUserId, QWidget* waitParent)
{
    std::optional<TWriteAccess> access;
    if (!beginWriteAndReload(db, access, waitParent))
        return TUserDeleteResult::Refused;
    if (!db.isActive(userId)) {
        access->end();
        (void)showInfo(UsersText(8));
        return TUserDeleteResult::Gone;
    }
    // Checked again on the fresh data: another workstation may have changed rights meanwhile.
    if (const TAdminCheck check = CheckDeleteAllowed(db, userId, loggedInUserId); check != TAdminCheck::Ok) {
        access->end();
        (void)showError(AdminCheckText(db, check));
        return TUserDeleteResult::Refused;
    }
    TRecordLock lock(db, userId, true, *access);
    if (!lock.locked())
        return TUserDeleteResult::Refused;
    // Read while the record is still there; the history line needs it after the deletion.
    const std::string name = db.getField(userId, "n");
    // One save for the deletion and its line: the line waits in the save's journal for the data file.
    TUpdateBracket update(db);
    bool deleted = db.deleteRecord(userId);
    if (deleted && userServices().logDelete)
        userServices().logDelete(update, kKindUser, userId, name);
    // end() stands on the left so that it runs even when deleteRecord failed; with the operands
    // swapped, && would skip it. Deleted is answered only if both the deletion and the save
    // succeeded.
    deleted = update.end().saved() && deleted;
    return deleted ? TUserDeleteResult::Deleted : TUserDeleteResult::Refused;
}

// ---- copies ----

bool HoldsUsersRightIn(TMiniDB& db, std::string_view guid, std::string_view name)
{
    // The GUID is tried first because it identifies the same user across clients even under
    // another name. The login name is used when the GUID is empty, unknown or belongs to an
    // inactive record.
    std::int32_t id = guid.empty() ? 0 : db.findByGuid(guid, kKindUser);
    if (id == 0 || !db.isActive(id))
        id = name.empty() ? 0 : db.findByName(name, kKindUser, 0);
    if (id == 0)
        return false;
    // The list contains active users only, so an inactive record found by name is answered with
    // false.
    const std::vector<std::int32_t> holders = EffectiveHolders(db, UserCanEditUsers, {});
    return std::find(holders.begin(), holders.end(), id) != holders.end();
}

void CopyUserToOtherClients(TMiniDB& db, std::int32_t userId, std::int32_t loggedInUserId)
{
    TDataFileServices& services = dataFileServices();
    // A copy of the installed function, needed both for the call inside the wrapper and for
    // putting it back afterwards.
    const auto original = services.importRecord;
    if (!original) {
        (void)CopyItemToOtherDatabases(userId);
        return;
    }
    // Read from the source database, to find the same person in each target. With nobody logged in
    // both stay empty, HoldsUsersRightIn answers false, and no client receives the rights fields.
    const std::string adminGuid = loggedInUserId != 0 ? db.getField(loggedInUserId, "GUID") : std::string();
    const std::string adminName = loggedInUserId != 0 ? db.getField(loggedInUserId, "n") : std::string();
    std::vector<std::string> keptNotices;
    // Wraps the import for the length of this one copy, so each target is judged by its own
    // records: the logged-in user may hold the users right in one client and lack it in the next.
    services.importRecord = [&](TMiniDB& target, std::uint8_t kind, const std::string& guid,
                                const TQStringList& fields) {
        if (HoldsUsersRightIn(target, adminGuid, adminName)) {
            const std::string rights = db.getField(userId, "rg");
            // The first rights string there would take the rights of everybody else in that client: before the copy
            // brings it, they get theirs in writing.
            const std::string kept =
                rights.empty() ? std::string()
                               : KeptRightsNotice(KeepRightsOfUsersWithoutOwn(target, target.findByGuid(guid, kind)));
            if (!original(target, kind, guid, fields))
                return false;
            // The rights string is bound to the record id, which differs between clients.
            if (const std::int32_t copy = target.findByGuid(guid, kind); copy != 0 && !rights.empty())
                target.setField(copy, "rg", RebindRightsString(userId, copy, rights));
            // Recorded only after the import succeeded, with the file name in front, as several
            // clients can each have a notice.
            if (!kept.empty())
                keptNotices.push_back(target.fileName() + "\r\r" + kept);
            return true;
        }
        // Without the users right there, the target keeps its own rights and restrictions for this user.
        TQStringList reduced;
        for (int i = 0; i < fields.count(); ++i)
            if (!isRightsField(fields[i]))
                reduced.add(fields[i]);
        // The target's own values are read before the import and written back after it, so they
        // last even if the import drops fields that are absent from the reduced list. A user who
        // is new to the target has none, and his copy starts without rights fields.
        std::vector<std::pair<std::string, std::string>> kept;
        if (const std::int32_t existing = target.findByGuid(guid, kind); existing != 0)
            for (const char* field : kRightsFields)
                if (std::string value = target.getField(existing, field); !value.empty())
                    kept.emplace_back(field, std::move(value));
        if (!original(target, kind, guid, reduced))
            return false;
        if (const std::int32_t copy = target.findByGuid(guid, kind); copy != 0)
            for (const auto& [field, value] : kept)
                target.setField(copy, field, value);
        logStatus(1, Status::Ok, "FrameUsers.CopyUserToOtherClients()",
                  "rights not carried: no users right in that client", target.fileName());
        return true;
    };
    (void)CopyItemToOtherDatabases(userId);
    // Has to happen before returning: the wrapper refers to this function's local variables and
    // must not be called once they are gone.
    services.importRecord = original;
    // Shown once every client is written and released again.
    for (const std::string& notice : keptNotices)
        (void)showInfo(notice);
}
