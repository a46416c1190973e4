#pragma once
// The user administration without widgets: rights strings as the rights editor builds them, the ";"-lists of hidden
// locking systems and buildings, who holds the administration rights, the checks that keep somebody able to
// administer users and settings, and saving and deleting a user record under the write protocol.
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TMiniDB;
class TUpdateBracket;
struct TPasswordPolicy;

// Computed from the records: some active user has a non-empty "rg".
bool AnyUserHasRights(TMiniDB& db);

// Text n of the users page's table, translated, "#13#" as CR; with "%1" replaced by the second form.
std::string UsersText(int n);
std::string UsersText1(int n, std::string_view s);

// ---- rights strings ----

// The rights editor sets areas 0..11 (combo tags 1..12); area 12 is never set there.
inline constexpr int kRightsComboCount = 12;
// Level of combo tag n at index n - 1 (0..3).
using TRightsLevels = std::array<std::uint8_t, kRightsComboCount>;
// Number of choices per tag (index = tag, entry 0 unused): 2 "Nein;Ja", 3 with "nur zugewiesene Schränke".
extern const std::array<std::uint8_t, 13> kRightsKindOfTag;

TRightsLevels RightsLevelsFilled(std::uint8_t level);
// The levels the user's stored rights string gives him, as the login reads it: an unreadable string, or one bound to
// another user, counts as empty; an empty one shows level 2 everywhere unless some user of the database has rights
// (then 0).
TRightsLevels LoadRightsLevels(std::int32_t userId, const std::string& rightsText, bool rightsInUse);
// The protected form bound to the user's id.
std::string BuildRightsString(std::int32_t userId, const TRightsLevels& levels);
// The rights string of one user made out for another (a copy, a template): bound to toId; as it stands when it cannot
// be read.
std::string RebindRightsString(std::int32_t fromId, std::int32_t toId, const std::string& rights);
// Decodes a stored rights string of a user like the login does, without any message: all 0 when it is unreadable or
// belongs to another user.
TUserAuthsArray DecodeUserRights(std::int32_t userId, const std::string& rightsText);

// ---- lists of hidden ids ----

// "123;456": the ids in order, no trailing separator; empty for none.
std::string JoinIdList(const std::vector<std::int32_t>& ids);
std::vector<std::int32_t> ParseIds(std::string_view text);

// ---- keeping an administrator ----

// A planned change of one user: new rights string (nullopt: unchanged) or deletion.
struct TUserChange {
    std::int32_t userId = 0;
    std::optional<std::string> rights;
    bool deleted = false;
};

// The active users who hold the area after the change: those whose rights give level 2, and those without a rights
// string of their own while nobody had one before the change or has one after it (the login then grants everything,
// and the save of the first one writes them theirs).
std::vector<std::int32_t> EffectiveHolders(TMiniDB& db, TUserAuthIndex area, const TUserChange& change);

// Called before a rights string is stored for userId. When it is the first of the database, every other active user,
// who holds every right while nobody has one of his own, gets them in writing (level 2 everywhere), so that the new
// string takes nobody's rights away. Answers their names; empty when rights were already in use.
std::vector<std::string> KeepRightsOfUsersWithoutOwn(TMiniDB& db, std::int32_t userId);
// The notice naming those users (texts 18 and 19); empty for none.
std::string KeptRightsNotice(const std::vector<std::string>& names);

enum class TAdminCheck { Ok, LoggedInUser, LastUsersAdmin, LastSettingsAdmin };
// Refuses a change that takes the last holder of the users or the settings right away.
TAdminCheck CheckChangeKeepsAdmins(TMiniDB& db, const TUserChange& change);
// Deleting: also refuses the logged-in user.
TAdminCheck CheckDeleteAllowed(TMiniDB& db, std::int32_t userId, std::int32_t loggedInUserId);
// The refusal's message; empty for Ok.
std::string AdminCheckText(TAdminCheck check);
// The same, naming the users who hold the right now (text 20).
std::string AdminCheckText(TMiniDB& db, TAdminCheck check);

// The login's fallback for a database in which nobody holds the users or the settings right: the logged-in user gets
// the missing right at level 2, the status log records it and the notice (texts 5 and/or 6, then 7) is shown.
// Answers the notice, empty when nothing was missing or no rights are in use.
std::string ApplyAdminRightFallback(TMiniDB& db, TUserAuth& auth, bool rightsInUse);

// ---- writing at once ----

// Sets (value given) or removes (nullopt) fields of a user record under the write protocol: write access, reload,
// record lock (kept when this workstation held it before), update bracket, which saves. False after the refusal
// was shown (or when the record is gone). The wait for the write access shows over waitParent, the window at hand.
[[nodiscard]] bool WriteUserFieldsNow(TMiniDB& db, std::int32_t userId,
                                      const std::vector<std::pair<std::string, std::optional<std::string>>>& fields,
                                      QWidget* waitParent = nullptr);

// ---- history and copies, installed by the code that provides them ----
struct TUserServices {
    // Each takes the bracket of the change it records: the line is written by that change's save.
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                       std::string_view stock)>
        logNew;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                       std::string_view name)>
        logRename;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name)>
        logDelete;
    std::function<void(std::uint8_t kind, std::int32_t id, std::string_view name)> showHistoryOf;
};
TUserServices& userServices();

// ---- saving and deleting ----

struct TUserInput {
    std::int32_t userId = 0; // 0: a new user
    std::string name;        // as typed; trimmed here
    std::string nice;
    std::string remarkLines; // comma text of the memo's lines
    bool newPassword = false;
    std::string password;
    std::string repetition;
    bool rightsChanged = false;
    std::string pendingRights;
    std::int32_t loggedInUserId = 0;
    QWidget* waitParent = nullptr; // the page: the wait for the write access shows over it
};

enum class TUserSaveResult {
    Saved,
    NoDatabase,       // ShowCannotCreateDatabaseMsg shown
    EmptyName,        // focus the name
    PasswordRules,    // focus the first password field
    PasswordRequired, // a new user without password, or a password emptied; focus the first password field
    PasswordMismatch, // focus the first password field
    WriteRefused,
    Duplicate, // focus the name
    NotCreated,
    LockRefused,
    AdminsLost,  // the rights would leave nobody to administer users or settings
    SaveRefused, // the file was not written (its journal or the data file): nothing of the input is saved
};

struct TUserSaveOutcome {
    TUserSaveResult result = TUserSaveResult::NoDatabase;
    std::int32_t userId = 0;
    std::string notice;                  // texts 5/6 of the fallback, shown by the caller with text 7
    std::vector<std::string> keptRights; // users given their rights in writing (KeptRightsNotice)
    bool loggedInUserSaved = false;
};

// Steps of the save in order; every refusal shows its message and writes nothing.
TUserSaveOutcome SaveUser(TMiniDB& db, const TUserInput& input, TUserAuth& auth);

// The steps of SaveUser that hold a rule.
// The name and a new password as typed: the refusal (its message shown), nullopt when the input may be saved.
std::optional<TUserSaveResult> userInputRefusal(const TUserInput& input, const TPasswordPolicy& policy);
struct TUserRefusal {
    TUserSaveResult result;
    std::string message;
};
// On the file as reloaded under the write access: another user of that name, or changed rights that leave nobody to
// administer users or settings. The message is not shown yet: the write access ends first.
std::optional<TUserRefusal> userFileRefusal(TMiniDB& db, const TUserInput& input, const std::string& name);
// A new user's record with the name, a GUID and the creator's settings: the "ini" of the logged-in user, else of the
// settings record. 0 when no record could be made.
std::int32_t createUserRecord(TMiniDB& db, const std::string& name, std::int32_t loggedInUserId);
// Writes the changed rights string. The logged-in user's own rights follow at once; when nobody is left holding the
// users or the settings right, the logged-in user gets it. Answers the notice (texts 5 and 6, each with CR);
// keptRights: the users who got their rights in writing with the first rights string (KeepRightsOfUsersWithoutOwn).
std::string applySavedRights(TMiniDB& db, std::int32_t id, const TUserInput& input, TUserAuth& auth,
                             bool loggedInUserSaved, std::vector<std::string>& keptRights);

enum class TUserDeleteResult { Deleted, Refused, Gone, NotAsked };
// After the question was answered Yes: write access, lock, soft delete, "Del" history line.
TUserDeleteResult DeleteUser(TMiniDB& db, std::int32_t userId, std::int32_t loggedInUserId,
                             QWidget* waitParent = nullptr);

// Copies the user record into the other clients. Rights and view restrictions ("rg", "saco", "cnvks", "cnvb") reach
// only clients in which the logged-in user holds the users right; elsewhere the target keeps its own.
void CopyUserToOtherClients(TMiniDB& db, std::int32_t userId, std::int32_t loggedInUserId);
// Whether the user with that GUID (else that login name) holds the users right in the given database.
bool HoldsUsersRightIn(TMiniDB& db, std::string_view guid, std::string_view name);
