#pragma once
// The decisions of a login that need no window: which client rows the login page lists, whether the start can go
// on without the user, reading the unattended login, checking name and password, and what the after-login step
// grants and shows. The login page and the main window call these and only draw the result.
#include "foundation/DateClock.h"
#include "foundation/MandantUnit.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

// The data folder cannot be written, the database is in use at this workstation already, or a past state is shown:
// every right is refused. Decided anew at each client opening (kept for time travel).
extern bool& DataReadOnly; // the run flag dataReadOnly of shell/StartModes.h

// ---- client choice ----

// The rows of the client grid: row i shows register entry i (row 0 the headings), up to five columns (short
// name, the three text fields, the data path) for the fields that have a heading. rowEntry[i] is the register
// index of row i, 0 for a row without entry. currentRow is the row of "LastSubscriber", -1 when none matches.
struct TClientGrid {
    int colCount = 0;
    std::vector<std::vector<std::string>> cells; // rows x 5
    std::vector<int> rowEntry;
    int currentRow = -1;
};
// May give the heading entry the titles "ID" and "Title" when at most one field has a heading.
TClientGrid BuildClientGrid(TMandantInfosArray& entries, std::string_view lastSubscriber);
// The register entry the grid row stands for; null for the heading row and rows without a client.
const TMandantInfoRec* ClientOfGridRow(const TClientGrid& grid, const TMandantInfosArray& entries, int row);

// An unattended import's run ("autoImport" with "autoLogin" or "autoLoginFile"): nobody chooses a client, types a
// login or reads the login page.
bool UnattendedLoginRun();
// Where the login page would wait for a person: in an unattended run, writes "Login incomplete: <why>" to the error
// log and standard error (whoever started the run reads it there) and answers true: the caller ends the run with 1.
// In an attended run it answers false, and the page waits.
[[nodiscard]] bool UnattendedLoginEnds(std::string_view why);

enum TBeginLoginResult : int { BeginLoginWait = 9, BeginLoginEnd = 14, BeginLoginOpen = 20 };
// With clients to choose from: wait for the choice, or end (logging "Login incomplete: database selection
// required") when an unattended login with import cannot ask. Without clients the one data folder opens at once.
TBeginLoginResult BeginLoginDecision(std::size_t registerEntries, bool autoLogin, bool autoImport);

// ---- unattended login ----

// The login items "<user id>;<password>;<record line>", the last two as protected strings bound to the user id.
// They never come from the command line: "autoLoginFile=" names a one-time file only the user can read, or
// "autoLogin=-" reads them from standard input. A bare "autoLogin=<user id>" still names the user.
struct TAutoLogin {
    bool given = false;  // the switch is present
    bool usable = false; // a valid user id; the record is a user or does not exist
    std::int32_t userId = 0;
    std::string password;       // empty when none or unreadable
    std::string recordLine;     // the user's record line for a database in a special state
    bool recordLineBad = false; // present but unreadable: the program must end
    std::string refusal;        // why the source was refused (logged), empty when none
    // A one-time token of an instance of this program on another database: it logs in the user with this id only
    // when this database's user has the same name and password digest (proof is their fingerprint keyed by the
    // token). Both in hex; empty for the other forms.
    std::string token;
    std::string proof;
};

// How long a login file stays valid after it was written.
constexpr double kLoginFileMaxAgeDays = 5.0 / (24 * 60);

// Parses the three items (no database needed; usable is decided by ResolveAutoLogin).
TAutoLogin ParseAutoLoginItems(std::string_view items);
// The content of a login file for another instance of this program on another database: "token;<user id>;<token>;
// <proof>", with a fresh random token. Neither the record line nor the password digest goes into it. Empty when the
// user has no password digest ("pw2") or no random bytes can be had.
std::string MakeLoginTokenItems(TMiniDB& db, std::int32_t userId);
// Reads that content; given is false when the text is not of that form.
TAutoLogin ParseLoginTokenItems(std::string_view items);
// The user with the token's id is an active user of this database whose name and password digest give the proof.
bool LoginTokenMatches(TMiniDB& db, const TAutoLogin& login);
// The switch of the run: "autoLoginFile" (checked: a regular file of this user that nobody else can read, not
// older than kLoginFileMaxAgeDays; deleted on reading) or "autoLogin" ("-": one line of standard input; a value
// carrying a password or record line is refused). A record line is accepted only from the file and only with
// "timetravel"; elsewhere the whole login is refused and logged. A login token is accepted only from the file.
// now is the clock of the caller.
TAutoLogin ReadAutoLoginSwitch(TDateTime now);
// Reads and deletes a login file under the checks above, made on the opened file (no link is followed); a file
// that is not this user's own regular file is refused and left where it is. refusal says why when it answers false.
bool TakeLoginFile(const std::string& path, TDateTime now, std::string& items, std::string& refusal);
// usable := the id is a user record or unused; for a token login, the token matches this database's user.
void ResolveAutoLogin(TMiniDB& db, TAutoLogin& login);
// With a usable login that carries a record line: the database may no longer be saved, the record is made
// (named "unknown" when missing) from the line, and the one-time password becomes its only password.
// False when nothing was applied.
bool ApplyAutoLoginRecord(TMiniDB& db, const TAutoLogin& login);
// The login items another instance of this program receives for the logged-in user: a fresh one-time password and
// the user's record line without its stored password.
std::string MakeAutoLoginItems(TMiniDB& db, std::int32_t userId);

// ---- the login check ----

enum class TLoginOutcome {
    Accepted,      // a matching user and password, or no user management at all
    Refused,       // unknown name or wrong password
    NeedsPassword, // the user exists but has never set a password: one must be set first
};
struct TLoginCheck {
    TLoginOutcome outcome = TLoginOutcome::Refused;
    std::int32_t userId = 0; // the matched user, 0 without user management
    std::string userName;    // the stored name of the matched user
    bool anyNamedUser = false;
};
// name and password as typed (trimmed here; names compared without case, the first match wins). An auto-login
// password is used when nothing was typed; a login token accepts the user it names when nothing was typed. mayUpgrade
// lets an older stored password form be replaced.
TLoginCheck CheckLogin(TMiniDB& db, std::string_view typedName, std::string_view typedPassword,
                       const TAutoLogin* autoLogin, bool mayUpgrade);
// Sets a first password under the write protocol after checking the policy and the repetition. Answers an empty
// text on success, else the reason to show.
std::string SetFirstPassword(TMiniDB& db, std::int32_t userId, std::string_view password, std::string_view repeated);

// The names of the active users, each with its id, as the login list shows them (a user without a name under its
// id number); sets UserRightsInUse.
struct TLoginUser {
    std::string name;
    std::int32_t id = 0;
};
std::vector<TLoginUser> LoginUserList(TMiniDB& db);

// ---- after login ----

// The handover tab is shown unless issuing and taking back are both refused, or the data are read-only.
bool HandoverTabVisible(const TUserAuthsArray& levels, bool readOnly);
// A page the logged-in user's rights keep out of view (the handover page of a user who may neither issue nor take
// back, or of data opened read only): no command opens it, neither the View menu nor the help.
bool PageHiddenByRights(int page);
// "currentItems" of the command line wins over the user's "LastItems".
std::string StartItems(std::string_view switchValue, std::string_view lastItems);
// ViewTabDigits padded with "1" to 4 and then "0" to 6 characters.
std::string PadViewTabDigits(std::string digits);

// Text n of the login page's table, translated.
std::string LoginText(int n);
