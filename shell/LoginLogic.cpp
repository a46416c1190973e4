/*
 * Decides whether a start may open a database and as which user. When several clients are
 * registered, a grid offers them for choice; after that a typed name and password, or login data
 * handed over by another run, is checked against the user records. Handed-over data passes through
 * stages that build on each other: ReadAutoLoginSwitch parses it without a database,
 * ResolveAutoLogin withdraws its usable flag when the open database does not fit,
 * ApplyAutoLoginRecord puts a carried record in place, and CheckLogin draws on its password or
 * token.
 */
#include "shell/LoginLogic.h"

#include "foundation/CommaText.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProtectedString.h"
#include "foundation/RandomStrings.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreLogs.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "shell/ShellPages.h"
#include "shell/StartModes.h"
#include "shell/UsersLogic.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>

// An alias, not a copy: writing through this name or through runFlags() changes the same flag.
bool& DataReadOnly = runFlags().dataReadOnly;

namespace
{

// Has to agree with fieldOf, which tells the fields 0 to 4 apart and answers the data path for any
// higher number.
constexpr int kGridColumns = 5;

TLngUnitTexts& loginTexts()
{
    // Built on the first call and kept for the run. Texts 3 to 5 are the ones SetFirstPassword
    // answers with.
    static TLngUnitTexts table(
        "FrameLogin",
        {{1, "Benutzername oder Passwort falsch."},
         {2, "Für diesen Benutzer ist noch kein Passwort festgelegt. Bitte legen Sie jetzt ein Passwort fest."},
         {3, "Die beiden Eingaben des Passworts stimmen nicht überein."},
         {4, "Das Passwort erfüllt die Passwort-Richtlinie nicht."},
         {5, "Das Passwort konnte nicht gespeichert werden."}});
    return table;
}

// The one form in which user names are compared. CheckLogin applies it to both sides and
// identityProof hashes it, so a change here also makes tokens of a differently built program fail.
std::string upperTrimmed(std::string_view s)
{
    return upperCaseQuick(trimStr(std::string(s)));
}

// The pointer leads into the entry itself and is good only as long as that entry is.
const std::string* fieldOf(const TMandantInfoRec& e, int field)
{
    switch (field) {
    case 0:
        return &e.shortName;
    case 1:
        return &e.title;
    case 2:
        return &e.column3;
    case 3:
        return &e.column4;
    default:
        return &e.dataPath;
    }
}

// Entry 0 is the heading row, so entries must not be empty, and the grid needs at least as many
// rows as there are entries. Answers the highest column filled; 0 can mean one column or none.
// With headings for fields 0, 1 and 4 only, the data path moves up to column 2 and 2 is the
// answer.
int fillGridRows(const TMandantInfosArray& entries, TClientGrid& grid)
{
    int highest = 0;
    const TMandantInfoRec& heading = entries.front();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& row = grid.cells[i];
        std::fill(row.begin(), row.end(), std::string());
        grid.rowEntry[i] = static_cast<int>(i);
        int column = 0;
        for (int field = 0; field < kGridColumns; ++field) {
            // The heading decides for every row, not the row's own text; otherwise an entry with
            // an empty field would shift its later fields under the wrong heading.
            if (fieldOf(heading, field)->empty())
                continue;
            row[static_cast<std::size_t>(column)] = *fieldOf(entries[i], field);
            highest = std::max(highest, column);
            ++column;
        }
    }
    return highest;
}

// Takes the whole text or nothing: "", "12x", "+5" and 2147483648 fail, "007" gives 7. Zero
// passes, so callers that need a real user test for it themselves. On failure id keeps its value.
bool parseUserId(std::string_view text, std::int32_t& id)
{
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < 0)
        return false;
    id = value;
    return true;
}

// The record line without the items of a stored password.
std::string withoutPasswordItems(std::string_view line)
{
    std::string out;
    for (const std::string& item : splitCommaText(line)) {
        if (isPasswordItem(item))
            continue;
        if (!out.empty())
            out += ',';
        out += commaTextQuote(item);
    }
    return out;
}

// Tells a token from the "number;password;record line" form. The two cannot be confused, because
// the other form has to start with a number.
constexpr std::string_view kTokenTag = "token;";
// Also the length of the hash key in identityProof; as hex text a token has 64 digits.
constexpr std::size_t kTokenBytes = 32;

std::string toHex(const unsigned char* bytes, std::size_t n)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The reverse of toHex: "a5" gives 10 * 16 + 5 = 165. An empty text succeeds with no bytes, so
// callers check the length as well; after a failure bytes may hold the part read so far.
bool fromHex(std::string_view hex, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (hex.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// The user's identity as a database holds it (id, name, password digest), keyed by the token: equal only for the
// same user with the same password, and of no use for guessing the digest.
std::string identityProof(TMiniDB& db, std::int32_t userId, const std::vector<unsigned char>& token)
{
    // Without a stored digest there is no proof, so a user who has no "pw2" cannot be handed over
    // by token.
    const std::string digest = db.getField(userId, "pw2");
    if (digest.empty() || token.size() != kTokenBytes || sodium_init() < 0)
        return {};
    // The line ends keep the parts apart: without them user 1 named "2X" and user 12 named "X"
    // would begin with the same text. Maker and checker both come through here, so the order of
    // the parts stays equal on both sides.
    const std::string identity = std::to_string(userId) + '\n' + upperTrimmed(db.getName(userId)) + '\n' + digest;
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(identity.data()), identity.size(),
                       token.data(), token.size());
    return toHex(out.data(), out.size());
}

} // namespace

std::string LoginText(int n)
{
    return loginTexts().text(n);
}

// ---- client choice ----

TClientGrid BuildClientGrid(TMandantInfosArray& entries, std::string_view lastSubscriber)
{
    TClientGrid grid;
    grid.colCount = kGridColumns;
    // Row 0 is the heading, and at least one row follows it even without clients. Such a filler
    // row keeps rowEntry 0, which ClientOfGridRow answers with null.
    const std::size_t rows = std::max<std::size_t>(entries.size(), 2);
    grid.cells.assign(rows, std::vector<std::string>(kGridColumns));
    grid.rowEntry.assign(rows, 0);
    if (entries.empty())
        return grid;
    int highest = fillGridRows(entries, grid);
    // The heading entry fills one column at most, so it gets names for the first two. This changes
    // the caller's entries; the second pass then rewrites all rows with the added columns.
    if (highest == 0) {
        entries.front().shortName = "ID";
        entries.front().title = "Title";
        highest = fillGridRows(entries, grid);
    }
    grid.colCount = highest + 1;
    // Starts behind the heading. The loop does not stop at a hit, so among entries with equal keys
    // the last one becomes the current row.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        std::string key;
        registerEntryKey(key, &entries[i]);
        if (!lastSubscriber.empty() && key == lastSubscriber)
            grid.currentRow = static_cast<int>(i);
    }
    return grid;
}

// Null for the heading, a filler row and a row outside the grid. The answer points into entries,
// so it must not outlive them or a change of their size.
const TMandantInfoRec* ClientOfGridRow(const TClientGrid& grid, const TMandantInfosArray& entries, int row)
{
    if (row < 1 || row >= static_cast<int>(grid.rowEntry.size()))
        return nullptr;
    const int entry = grid.rowEntry[static_cast<std::size_t>(row)];
    if (entry < 1 || entry >= static_cast<int>(entries.size()))
        return nullptr;
    return &entries[static_cast<std::size_t>(entry)];
}

namespace
{

// Goes to the error log and to standard error, because an unattended run may have nobody at the
// screen.
void tellLoginIncomplete(std::string_view why)
{
    const std::string line = "Login incomplete: " + std::string(why);
    LogError(line, "");
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

bool UnattendedLoginRun()
{
    return UnattendedImportRequested(PgmParams());
}

// True tells the caller to end instead of waiting for an answer; the reason has been reported by
// then. In an attended run nothing is written.
bool UnattendedLoginEnds(std::string_view why)
{
    if (!UnattendedLoginRun())
        return false;
    tellLoginIncomplete(why);
    return true;
}

TBeginLoginResult BeginLoginDecision(std::size_t registerEntries, bool autoLogin, bool autoImport)
{
    // Two or more entries need a choice. Automatic import together with automatic login has nobody
    // to make it and ends; automatic login alone still waits for the user.
    if (registerEntries > 1) {
        if (autoLogin && autoImport) {
            tellLoginIncomplete("database selection required");
            return BeginLoginEnd;
        }
        return BeginLoginWait;
    }
    return BeginLoginOpen;
}

// ---- unattended login ----

TAutoLogin ParseAutoLoginItems(std::string_view items)
{
    // Only the first two semicolons separate, so the third part may contain more of them:
    // "7;abc;x;y" gives "7", "abc" and "x;y". A bare "7" is filled up with two empty parts. A bad
    // number leaves the login given but not usable.
    TAutoLogin login;
    login.given = true;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (int i = 0; i < 2; ++i) {
        const std::size_t semi = items.find(';', start);
        if (semi == std::string_view::npos)
            break;
        parts.emplace_back(items.substr(start, semi - start));
        start = semi + 1;
    }
    parts.emplace_back(items.substr(start));
    while (parts.size() < 3)
        parts.emplace_back();
    for (std::string& p : parts)
        p = trimStr(p);
    if (!parseUserId(parts[0], login.userId))
        return login;
    login.usable = true; // until the database says otherwise
    // The user number takes part in the protection, so it must be the one MakeAutoLoginItems used.
    // An unreadable password is dropped silently, an unreadable record line is flagged so that
    // refuseRecordLine can still turn it down.
    const auto number = static_cast<std::uint32_t>(login.userId);
    std::string password = parts[1];
    if (!password.empty() && unprotectString(number, password, true))
        login.password = password;
    std::string line = parts[2];
    if (!line.empty()) {
        if (unprotectString(number, line, true))
            login.recordLine = line;
        else
            login.recordLineBad = true;
    }
    return login;
}

// Answers "token;", the user number, the random token and the proof made with it, each separated
// by a semicolon. The token is new on each call. Empty when the record is no user, has no digest
// or no random bytes could be had.
std::string MakeLoginTokenItems(TMiniDB& db, std::int32_t userId)
{
    if (userId <= 0 || db.getClass(userId) != kKindUser)
        return {};
    std::vector<unsigned char> token(kTokenBytes);
    if (!cryptRandomBytes(token.data(), static_cast<std::int64_t>(token.size())))
        return {};
    const std::string proof = identityProof(db, userId, token);
    if (proof.empty())
        return {};
    return std::string(kTokenTag) + std::to_string(userId) + ";" + toHex(token.data(), token.size()) + ";" + proof;
}

// Without the tag the result stays not given, which tells ReadAutoLoginSwitch to try the other
// form. With the tag but bad contents it is given and not usable, so the text is not parsed a
// second time as something else.
TAutoLogin ParseLoginTokenItems(std::string_view items)
{
    TAutoLogin login;
    if (items.substr(0, kTokenTag.size()) != kTokenTag)
        return login;
    login.given = true;
    std::vector<std::string_view> parts;
    for (std::string_view rest = items.substr(kTokenTag.size());;) {
        const std::size_t semi = rest.find(';');
        parts.push_back(rest.substr(0, semi));
        if (semi == std::string_view::npos)
            break;
        rest.remove_prefix(semi + 1);
    }
    std::vector<unsigned char> token, proof;
    // Exactly three parts are accepted, and both hex texts must have their full length.
    // LoginTokenMatches relies on that length when it compares.
    if (parts.size() != 3 || !parseUserId(parts[0], login.userId) || login.userId == 0 || !fromHex(parts[1], token) ||
        token.size() != kTokenBytes || !fromHex(parts[2], proof) || proof.size() != crypto_generichash_BYTES)
        return login;
    login.usable = true; // until the database says otherwise
    login.token = std::string(parts[1]);
    login.proof = std::string(parts[2]);
    return login;
}

// Works out the proof anew from this database and the handed-over token. A renamed user or a
// changed password since the token was made gives another proof, and the token no longer counts.
bool LoginTokenMatches(TMiniDB& db, const TAutoLogin& login)
{
    std::vector<unsigned char> token, proof;
    if (login.token.empty() || login.userId <= 0 || db.getClass(login.userId) != kKindUser ||
        !db.isActive(login.userId) || !fromHex(login.token, token) || !fromHex(login.proof, proof))
        return false;
    const std::string expected = identityProof(db, login.userId, token);
    std::vector<unsigned char> expectedBytes;
    // sodium_memcmp takes equal time wherever the bytes differ, but needs equal lengths, so the
    // size is compared first. An empty expected proof fails there too.
    return fromHex(expected, expectedBytes) && expectedBytes.size() == proof.size() &&
           sodium_memcmp(expectedBytes.data(), proof.data(), proof.size()) == 0;
}

// Reads a login file that works once. On success items holds its text without the closing line
// ends; on failure refusal holds the reason and items is empty.
bool TakeLoginFile(const std::string& path, TDateTime now, std::string& items, std::string& refusal)
{
    items.clear();
    // The checks apply to the very file that is read: opened first (never through a link, never waiting on a
    // pipe), then examined through the descriptor.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        refusal = errno == ELOOP                    ? "login file is a link"
                  : path.empty() || errno == ENOENT ? "login file not found"
                                                    : "login file cannot be read";
        return false;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refusal = "login file is not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        refusal = "login file belongs to another user"; // not ours to delete
        return false;
    }
    // From here on the file is this user's own: it goes, whatever the outcome, but only when the name still
    // stands for it.
    auto removeIt = [&] {
        struct stat now {
        };
        // Device and inode are compared so that another file put under the same name in the
        // meantime is not deleted.
        if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlink(path.c_str());
    };
    // Any right for group or others is enough: 0600 and 0400 pass, 0640 is deleted unread.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        removeIt();
        refusal = "login file may be read by others";
        return false;
    }
    const TDateTime written = timePointToDateTime(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec))));
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        items.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    removeIt();
    // Checked in both directions, as a file dated far ahead would otherwise stay valid until that
    // date had passed. The file is already gone here, so an expired one cannot be tried again.
    if (now - written > kLoginFileMaxAgeDays || written - now > kLoginFileMaxAgeDays) {
        items.clear();
        refusal = "login file expired";
        return false;
    }
    while (!items.empty() && (items.back() == '\n' || items.back() == '\r'))
        items.pop_back();
    return true;
}

namespace
{

// A record line replaces the user's record and its rights for the run: only the first instance hands one over,
// to the time-travel instance it starts, through the one-time file.
TAutoLogin refuseRecordLine(TAutoLogin login, std::string_view source)
{
    // A record line that could not be read counts like a readable one. The refusal starts from an
    // empty login, so number and password are dropped along with the line.
    if (login.recordLine.empty() && !login.recordLineBad)
        return login;
    TAutoLogin refused;
    refused.given = true;
    refused.refusal = "login record line only with timetravel from autoLoginFile";
    LogError("autoLogin refused: a record line from " + std::string(source) +
                 " (accepted only with timetravel from autoLoginFile)",
             "");
    return refused;
}

} // namespace

// autoLoginFile goes before autoLogin, and a refused file ends the search: the other switch is not
// consulted as a substitute. Nothing here looks into a database; a usable result still has to go
// through ResolveAutoLogin.
TAutoLogin ReadAutoLoginSwitch(TDateTime now)
{
    TPgmParams& params = PgmParams();
    std::string value;
    if (params.findParam("autoLoginFile", &value) > 0) {
        std::string items, refusal;
        if (!TakeLoginFile(value, now, items, refusal)) {
            TAutoLogin login;
            login.given = true;
            login.refusal = refusal;
            LogError("autoLoginFile refused: " + refusal, "");
            return login;
        }
        if (TAutoLogin token = ParseLoginTokenItems(items); token.given) {
            if (!token.usable) {
                token.refusal = "login token unreadable";
                LogError("autoLoginFile refused: login token unreadable", "");
            }
            return token;
        }
        TAutoLogin login = ParseAutoLoginItems(items);
        // A switch without a value counts as no time travel, and a record line in the file is then
        // refused.
        if (params.getParamValue("timetravel").empty())
            return refuseRecordLine(std::move(login), "autoLoginFile without timetravel");
        return login;
    }
    if (params.findParam("autoLogin", &value) == 0)
        return {};
    if (value == "-") {
        std::string line;
        std::getline(std::cin, line);
        // getline removes the line feed only; a carriage return before it would stick to the last
        // part.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        return refuseRecordLine(ParseAutoLoginItems(line), "standard input");
    }
    // A password or record line on the command line is visible to every process of the machine.
    if (value.find(';') != std::string::npos && value.find_first_not_of("; \t", value.find(';')) != std::string::npos) {
        // Only a bare number may stand in the switch: "7" and "7;;" go on, "7;abc" ends here.
        TAutoLogin login;
        login.given = true;
        login.refusal = "autoLogin carries login data on the command line";
        LogError("autoLogin refused: login data on the command line; use autoLoginFile or autoLogin=-", "");
        return login;
    }
    return refuseRecordLine(ParseAutoLoginItems(value), "the command line");
}

// Can only withdraw usable, never grant it. Needs the open database, and has to run before
// ApplyAutoLoginRecord and CheckLogin, which both trust the flag.
void ResolveAutoLogin(TMiniDB& db, TAutoLogin& login)
{
    if (!login.usable)
        return;
    if (!login.token.empty()) {
        // Another database: its user of that id must be the same person, or the login page asks as usual.
        login.usable = LoginTokenMatches(db, login);
        if (!login.usable)
            LogError("autoLoginFile refused: the user is not the same in this database", "");
        return;
    }
    // Kind 0, a number without a record, is let through because ApplyAutoLoginRecord can create
    // the user from the record line. A number that belongs to another kind of record is turned
    // down.
    const std::uint8_t kind = db.getClass(login.userId);
    login.usable = login.userId > 0 && (kind == kKindUser || kind == 0);
}

// Puts the handed-over record in the user's place for this run. False means that nothing was
// changed: no usable login, no record line, or a token, which relies on the database's own record.
bool ApplyAutoLoginRecord(TMiniDB& db, const TAutoLogin& login)
{
    if (!login.usable || login.recordLine.empty() || !login.token.empty())
        return false;
    // Stands before the first change, so that no altered record exists while the database still
    // counts as savable. A load state that is already another one is kept.
    if (db.loadState() == TMiniDB::kLoadOk)
        db.setLoadState(1); // nothing of this run may be saved
    if (db.getClass(login.userId) == 0)
        (void)db.ensureRecord(login.userId, kKindUser);
    if (db.getField(login.userId, "n").empty())
        db.setField(login.userId, "n", "unknown");
    db.putRecordLine(login.userId, login.recordLine);
    // Removed after the record line is put in, so that neither the database's password nor one
    // from the line remains. What counts afterwards is the handed-over password alone.
    db.deleteField(login.userId, "pw");
    db.deleteField(login.userId, "pw2");
    if (!login.password.empty()) {
        const std::string digest = PasswordDigest(login.password);
        if (!digest.empty())
            db.setField(login.userId, "pw2", digest);
    }
    return true;
}

// The counterpart of ParseAutoLoginItems. Empty for a number without a record line.
std::string MakeAutoLoginItems(TMiniDB& db, std::int32_t userId)
{
    std::string line;
    if (userId <= 0 || !db.getRecordLine(userId, line))
        return {};
    const auto number = static_cast<std::uint32_t>(userId);
    // Not the user's password but a random one for this hand-over. The receiving run stores its
    // digest through ApplyAutoLoginRecord, and CheckLogin then finds the two in agreement.
    const std::string password = randomAlnumString(32);
    return std::to_string(userId) + ";" + protectString(number, password, true) + ";" +
           protectString(number, withoutPasswordItems(line), true);
}

// ---- the login check ----

TLoginCheck CheckLogin(TMiniDB& db, std::string_view typedName, std::string_view typedPassword,
                       const TAutoLogin* autoLogin, bool mayUpgrade)
{
    // An unknown name and a wrong password both leave the outcome as it starts; only the latter
    // has userId filled in.
    TLoginCheck check;
    const std::string name = upperTrimmed(typedName);
    TItemList users;
    (void)db.listActiveIdsOfClass(kKindUser, users);
    std::int32_t match = 0;
    for (TItemValue value : users) {
        const auto id = static_cast<std::int32_t>(value);
        const std::string userName = db.getName(id);
        if (trimStr(userName).empty())
            continue;
        check.anyNamedUser = true;
        // The first user in list order wins when two names differ only in case or outer blanks.
        if (match == 0 && upperTrimmed(userName) == name) {
            match = id;
            check.userName = userName;
        }
    }
    // As long as no active user has a name there is nobody to log in as: any input is accepted,
    // and userId stays unset.
    if (!check.anyNamedUser) {
        check.outcome = TLoginOutcome::Accepted;
        return check;
    }
    if (match == 0)
        return check;
    check.userId = match;
    std::string password = trimStr(std::string(typedPassword));
    // The handed-over password steps in only for an empty field and only for its own user;
    // whatever is typed goes first.
    if (password.empty() && autoLogin && autoLogin->usable && autoLogin->userId == match &&
        !autoLogin->password.empty())
        password = autoLogin->password;
    // A matching token replaces the password check. It is compared again here, not taken over from
    // ResolveAutoLogin.
    if (password.empty() && autoLogin && autoLogin->usable && autoLogin->userId == match &&
        LoginTokenMatches(db, *autoLogin)) {
        check.outcome = TLoginOutcome::Accepted;
        return check;
    }
    // Asked before the password is checked, so that a user without one is led to SetFirstPassword
    // instead of being told that the input was wrong.
    if (!UserHasPassword(db, match)) {
        check.outcome = TLoginOutcome::NeedsPassword;
        return check;
    }
    if (!password.empty() && CheckUserPassword(db, match, password, mayUpgrade))
        check.outcome = TLoginOutcome::Accepted;
    return check;
}

// An empty answer means success, otherwise it is the text to show. Input is checked first, so that
// a typing error does not take the write access.
std::string SetFirstPassword(TMiniDB& db, std::int32_t userId, std::string_view password, std::string_view repeated)
{
    if (password != repeated)
        return LoginText(3);
    TPasswordPolicy policy;
    (void)LoadPasswordPolicy(&db, policy);
    if (password.empty() || !PasswordMeetsPolicy(password, policy))
        return LoginText(4);
    // The order matters: write access, then a reload to see what others have stored, then the
    // record lock. On return the lock is released before the access it was made with.
    TWriteAccess access(db);
    if (!access.held())
        return LoginText(5);
    (void)db.reloadDB();
    TRecordLock lock(db, userId, true, access);
    // Asked again under the lock: if another station has set a password in the meantime, that one
    // stays and text 5 is answered.
    const bool ok = lock.locked() && !UserHasPassword(db, userId) && SetUserPassword(db, userId, password);
    return ok ? std::string() : LoginText(5);
}

// Users without a name appear under their number here, although CheckLogin passes over them. As a
// side effect UserRightsInUse is worked out anew: true once an active user has something in "rg".
std::vector<TLoginUser> LoginUserList(TMiniDB& db)
{
    std::vector<TLoginUser> list;
    shellSession().UserRightsInUse = false;
    TItemList users;
    (void)db.listActiveIdsOfClass(kKindUser, users);
    for (TItemValue value : users) {
        const auto id = static_cast<std::int32_t>(value);
        std::string name = db.getName(id);
        if (trimStr(name).empty())
            name = std::to_string(id);
        list.push_back({std::move(name), id});
        if (!db.getField(id, "rg").empty())
            shellSession().UserRightsInUse = true;
    }
    // Compares bytes, so capitals come before small letters: "Zoe" stands before "anna".
    std::sort(list.begin(), list.end(), [](const TLoginUser& a, const TLoginUser& b) { return a.name < b.name; });
    return list;
}

// ---- after login ----

bool HandoverTabVisible(const TUserAuthsArray& levels, bool readOnly)
{
    if (readOnly)
        return false;
    // One of the two rights is enough; the tab goes only when issue and return are both denied.
    return !(levels[UserCanKeyIssue] == UaNo && levels[UserCanKeyReturn] == UaNo);
}

bool PageHiddenByRights(int page)
{
    // Applies to the handover page alone, and only after login. Without loaded rights,
    // zero-initialised levels are judged.
    return page == pgTransfer && shellSession().LoggedIn &&
           !HandoverTabVisible(gUserAuth ? gUserAuth->Levels : TUserAuthsArray{}, DataReadOnly);
}

std::string StartItems(std::string_view switchValue, std::string_view lastItems)
{
    return std::string(switchValue.empty() ? lastItems : switchValue);
}

// Fills places one to four with "1" and five and six with "0": "" gives "111100", "23" gives
// "231100", "12345" gives "123450". Six or more digits stay as they are.
std::string PadViewTabDigits(std::string digits)
{
    while (digits.size() < 4)
        digits += '1';
    while (digits.size() < 6)
        digits += '0';
    return digits;
}
