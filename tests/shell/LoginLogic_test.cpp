/*
 * Checks the way into the program: choosing a client, taking login items from a file, standard
 * input or a token, checking name and password, and what is shown right after login. The items are
 * parsed into a TAutoLogin, ResolveAutoLogin compares it with the open database, and CheckLogin
 * then uses it to decide. One fixture supplies a temporary folder for login files, another a
 * database with three users, one of them without a password. Several tests replace process-wide
 * state such as ErrorLogFile, PgmParams() and the buffer of std::cin, and put it back before they
 * end.
 */
#include "store/ItemKinds.h"
#include "store/RecordTestSupport.h"
#include "support/LanguageTables.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProtectedString.h"
#include "shell/LoginLogic.h"
#include "shell/UsersLogic.h"
#include "store/CoreGlobals.h"
#include "store/Passwords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace
{

// Leaves column4 at its default; a test that wants a third grid column sets it afterwards.
TMandantInfoRec entry(std::string shortName, std::string title, std::string path)
{
    TMandantInfoRec e;
    e.shortName = std::move(shortName);
    e.title = std::move(title);
    e.dataPath = std::move(path);
    return e;
}

TEST(ClientGrid, ShowsTheHeadedColumnsAndPreselectsTheLastClient)
{
    // Entry 0 is the heading and the clients start at 1, so a grid row number is also the index
    // into the register: row 2 is &reg[2], "Sued".
    TMandantInfosArray reg{entry("Kurz", "Name", ""), entry("Nord", "Werk Nord", "/d/nord/"),
                           entry("Sued", "Werk Süd", "/d/sued/")};
    reg[0].column4 = "Ort";
    reg[2].column4 = "Ulm";
    std::string key;
    // The preselection is found by key, not by index: the key made from reg[2] must bring
    // currentRow to 2.
    registerEntryKey(key, &reg[2]);
    const TClientGrid grid = BuildClientGrid(reg, key);
    EXPECT_EQ(grid.colCount, 3);
    ASSERT_EQ(grid.cells.size(), 3u);
    EXPECT_EQ(grid.cells[0][0], "Kurz");
    EXPECT_EQ(grid.cells[2][0], "Sued");
    EXPECT_EQ(grid.cells[2][1], "Werk Süd");
    EXPECT_EQ(grid.cells[2][2], "Ulm"); // column 4 moves up to the third column
    EXPECT_EQ(grid.currentRow, 2);
    EXPECT_EQ(ClientOfGridRow(grid, reg, 2), &reg[2]);
    EXPECT_EQ(ClientOfGridRow(grid, reg, 0), nullptr); // the heading row chooses nothing
    // Three entries give rows 0 to 2, so row 3 is already past the end and must give null instead
    // of an element outside the array.
    EXPECT_EQ(ClientOfGridRow(grid, reg, 3), nullptr);
}

TEST(ClientGrid, OneHeadingGetsIdAndTitleAndOneClientStillHasTwoRows)
{
    TMandantInfosArray reg{entry("Mandant", "", ""), entry("A", "Alpha", "/a/")};
    // The grid builder takes the register by reference and changes it: a heading with only a short
    // name has its texts replaced by "ID" and "Title" in reg[0] itself. The key "nothing" belongs
    // to no entry, so no row is preselected and currentRow is -1.
    const TClientGrid grid = BuildClientGrid(reg, "nothing");
    EXPECT_EQ(reg[0].shortName, "ID");
    EXPECT_EQ(reg[0].title, "Title");
    EXPECT_EQ(grid.colCount, 2);
    EXPECT_EQ(grid.cells[1][1], "Alpha");
    EXPECT_EQ(grid.currentRow, -1);

    // A register without clients still yields two rows, the heading and an empty one. Row 1
    // therefore exists in the grid but has no entry behind it, and ClientOfGridRow must compare
    // with the register, not only with the number of rows.
    TMandantInfosArray headingOnly{entry("ID", "Title", "")};
    const TClientGrid empty = BuildClientGrid(headingOnly, "");
    EXPECT_EQ(empty.cells.size(), 2u);
    EXPECT_EQ(ClientOfGridRow(empty, headingOnly, 1), nullptr);
}

TEST(BeginLogin, EndsOnlyWhenAnUnattendedImportWouldHaveToChooseAClient)
{
    testsupport::TempDir dir;
    const std::string saved = ErrorLogFile;
    // The decision writes to the error log, so the log is sent to the temporary folder for the
    // length of the test and the old path is put back at the end.
    ErrorLogFile = (dir.path() / "errors.log").string();
    // With three entries somebody has to choose, so the login waits, even with autoLogin alone.
    // Only autoLogin together with autoImport ends it, because then nobody is there to choose.
    // With one entry or none there is nothing to choose and the login opens at once, whatever the
    // switches say.
    struct Case {
        std::size_t entries;
        bool autoLogin, autoImport;
        TBeginLoginResult expected;
    } cases[] = {{3, false, false, BeginLoginWait},
                 {3, true, false, BeginLoginWait},
                 {3, true, true, BeginLoginEnd},
                 {1, true, true, BeginLoginOpen},
                 {0, false, false, BeginLoginOpen}};
    for (const Case& c : cases)
        EXPECT_EQ(BeginLoginDecision(c.entries, c.autoLogin, c.autoImport), c.expected) << c.entries;
    // The ending case must leave its reason in the log, since an unattended run has no other place
    // to show it.
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    EXPECT_NE(log.find("Login incomplete: database selection required"), std::string::npos);
    ErrorLogFile = saved;
}

TEST(AutoLoginItems, ProtectedItemsAreBoundToTheUserId)
{
    // The first argument of protectString is the user id the text is bound to. Both items are made
    // for id 7 and can be read only when the first item of the line is 7 as well.
    const std::string pw = protectString(7, "geheim", true);
    const std::string line = protectString(7, "i=7,c=1,n=Anna", true);
    TAutoLogin ok = ParseAutoLoginItems("7;" + pw + ";" + line);
    EXPECT_TRUE(ok.usable);
    EXPECT_EQ(ok.userId, 7);
    EXPECT_EQ(ok.password, "geheim");
    EXPECT_EQ(ok.recordLine, "i=7,c=1,n=Anna");

    // The same protected items behind id 8 do not decode. The password merely comes out empty, but
    // an unreadable record line is flagged on its own, because the caller reacts to it more
    // strictly.
    TAutoLogin otherUser = ParseAutoLoginItems("8;" + pw + ";" + line);
    EXPECT_TRUE(otherUser.password.empty());
    EXPECT_TRUE(otherUser.recordLineBad); // the program must end

    // The id must be a number and not negative. The two other items may be missing altogether,
    // separators included, as "12" shows.
    EXPECT_FALSE(ParseAutoLoginItems("-3;;").usable);
    EXPECT_FALSE(ParseAutoLoginItems("x;;").usable);
    EXPECT_TRUE(ParseAutoLoginItems("12").usable);
}

// Gives each test a new temporary folder, so file names such as "login.token" can be used again in
// another test.
class LoginFileTest : public ::testing::Test
{
protected:
    // Creates a file with exactly the given permission bits and returns its full path.
    std::string write(const std::string& name, const std::string& text, mode_t mode)
    {
        const std::string path = (dir.path() / name).string();
        // O_EXCL makes a name that already exists an error, so a test must remove a file before
        // writing it again. The mode passed to open is reduced by the umask, hence the chmod
        // afterwards: under a umask of 077 a "shared" file of 0644 would otherwise be created as
        // 0600 and look private.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        ::chmod(path.c_str(), mode);
        return path;
    }
    testsupport::TempDir dir;
};

TEST_F(LoginFileTest, OnlyAFreshPrivateFileIsTakenAndItIsGoneAfterwards)
{
    const TDateTime now = nowUtc();
    std::string items, refusal;
    // The trailing line break belongs to the file, not to the items: "5;;\n" must arrive as "5;;".
    const std::string good = write("good", "5;;\n", 0600);
    ASSERT_TRUE(TakeLoginFile(good, now, items, refusal)) << refusal;
    EXPECT_EQ(items, "5;;");
    EXPECT_NE(::access(good.c_str(), F_OK), 0);
    EXPECT_FALSE(TakeLoginFile(good, now, items, refusal)); // one time only

    // Mode 0644 lets others read the file, so its content no longer counts as private. The items
    // still hold "5;;" from the successful call above, and the refusal must clear them.
    const std::string shared = write("shared", "5;;", 0644);
    EXPECT_FALSE(TakeLoginFile(shared, now, items, refusal));
    EXPECT_TRUE(items.empty());

    // A TDateTime counts in days, so 1.0 / 24 moves the clock one hour ahead instead of making the
    // file older. The file is refused as stale and still deleted, so that its login items do not
    // stay on the disk.
    const std::string old = write("old", "5;;", 0600);
    EXPECT_FALSE(TakeLoginFile(old, now + 1.0 / 24, items, refusal));
    EXPECT_TRUE(items.empty());
    EXPECT_NE(::access(old.c_str(), F_OK), 0);

    // The target itself would be accepted, being fresh and private. The refusal can therefore come
    // only from the link.
    const std::string target = write("target", "5;;", 0600);
    const std::string link = (dir.path() / "link").string();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(TakeLoginFile(link, now, items, refusal));
    EXPECT_EQ(refusal, "login file is a link");
    EXPECT_EQ(::access(target.c_str(), F_OK), 0); // what the link points at is not touched
}

TEST_F(LoginFileTest, AFileThatIsNotThisUsersOwnRegularFileIsRefusedAndLeftInPlace)
{
    const TDateTime now = nowUtc();
    std::string items, refusal;
    const std::string fifo = (dir.path() / "fifo").string();
    // Opening a FIFO for reading normally blocks until a writer appears. If the file type were
    // looked at only after such an open, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TakeLoginFile(fifo, now, items, refusal)); // answered at once: nobody writes into it
    EXPECT_EQ(refusal, "login file is not a regular file");
    EXPECT_EQ(::access(fifo.c_str(), F_OK), 0);

    // A directory with private permissions passes the mode check but is no regular file, and it
    // must still exist after the refusal.
    const std::string folder = (dir.path() / "folder").string();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(TakeLoginFile(folder, now, items, refusal));
    EXPECT_EQ(::access(folder.c_str(), F_OK), 0);

    // Someone else's file, private or not, stays where it is.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    // With 0644 two reasons for a refusal apply at once. The expected text shows that the owner is
    // checked before the permissions, and thus before anything is deleted.
    for (mode_t mode : {mode_t(0600), mode_t(0644)}) {
        // The mode becomes part of the name in decimal, "foreign384" and "foreign420", because
        // write() refuses a name that exists.
        const std::string foreign = write("foreign" + std::to_string(mode), "5;;", mode);
        // A group of -1 leaves the group unchanged. Giving a file away usually needs a privileged
        // process, so an ordinary test run ends here as skipped.
        if (::chown(foreign.c_str(), other, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "files cannot be given to another user here";
        EXPECT_FALSE(TakeLoginFile(foreign, now, items, refusal));
        EXPECT_EQ(refusal, "login file belongs to another user");
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(::access(foreign.c_str(), F_OK), 0);
    }
}

// A record line (a user record that replaces the stored one for the run) comes only with the time-travel start.
TEST_F(LoginFileTest, RecordLineIsTakenOnlyFromTheLoginFileOfATimeTravelStart)
{
    // Both protected items are valid for user 7, so a refusal below comes from the way they
    // arrived and not from their content.
    const std::string withLine = "7;" + protectString(7, "geheim", true) + ";" + protectString(7, "i=7,c=1", true);
    const std::string saved = ErrorLogFile;
    ErrorLogFile = (dir.path() / "errors.log").string();
    struct Case {
        const char* name;
        bool file;
        bool timeTravel;
        std::string items;
        bool accepted;
    };
    // A record line needs both the file and timetravel=1; lacking either one refuses the whole
    // login. The last case shows that a file without a record line does not need the time-travel
    // switch.
    const Case cases[] = {
        {"file of a time-travel start", true, true, withLine, true},
        {"file without timetravel", true, false, withLine, false},
        {"standard input", false, true, withLine, false},
        {"file without a record line", true, false, "7;" + protectString(7, "geheim", true) + ";", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> params;
        if (c.timeTravel)
            params.push_back("timetravel=1");
        // std::cin reads from this stream until its own buffer is put back. That has to happen
        // within the same round, because the stream is destroyed at the end of the loop body.
        std::istringstream input(c.items + "\n");
        std::streambuf* keptInput = std::cin.rdbuf(input.rdbuf());
        if (c.file) {
            // The name is the same in each round, and write() fails on an existing file, so
            // whatever a previous round left behind is removed first.
            const std::string file = (dir.path() / "login.token").string();
            ::unlink(file.c_str());
            write("login.token", c.items, 0600);
            params.push_back("autoLoginFile=" + file);
        } else {
            params.push_back("autoLogin=-");
        }
        PgmParams() = TPgmParams(params);
        const TAutoLogin login = ReadAutoLoginSwitch(nowUtc());
        std::cin.rdbuf(keptInput);
        EXPECT_TRUE(login.given);
        EXPECT_EQ(login.usable, c.accepted);
        // The refusal text is empty exactly when the login is usable, so a caller can rely on
        // either of the two.
        EXPECT_EQ(login.refusal.empty(), c.accepted);
        // Refusing the source is not the same as an unreadable record line: recordLineBad stays
        // false here, although the login is rejected.
        EXPECT_FALSE(login.recordLineBad);
        // A refused login must not carry the password or the record line any further, not even as
        // leftover fields.
        if (c.accepted)
            EXPECT_EQ(login.password, "geheim");
        else
            EXPECT_TRUE(login.recordLine.empty() && login.password.empty());
    }
    PgmParams() = TPgmParams();
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    EXPECT_NE(log.find("autoLogin refused: a record line from autoLoginFile without timetravel"), std::string::npos);
    EXPECT_NE(log.find("autoLogin refused: a record line from standard input"), std::string::npos);
    ErrorLogFile = saved;
}

// Opens an empty database with two users whose names differ only in case, and a third who has no
// password yet.
class LoginCheckTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        // "Anna" is created before "anna", and the tests depend on this order: a search that
        // ignores case meets the first record and stops there.
        anna = db.newNamedRecord(kKindUser, "Anna", {});
        anna2 = db.newNamedRecord(kKindUser, "anna", {});
        bert = db.newNamedRecord(kKindUser, "Bert", {});
        ASSERT_TRUE(SetUserPassword(db, anna, "Rose-17"));
        ASSERT_TRUE(SetUserPassword(db, anna2, "Tulpe-18"));
    }
    std::int32_t anna = 0, anna2 = 0, bert = 0;
};

TEST_F(LoginCheckTest, NameIgnoresCaseAndBlanksAndTheFirstMatchWins)
{
    // matched tells whether a user id comes back, independent of the outcome. A wrong password
    // still names the user, while an unknown name gives id 0.
    struct Case {
        const char* name;
        const char* password;
        TLoginOutcome outcome;
        bool matched;
    } cases[] = {
        {"Anna", "Rose-17", TLoginOutcome::Accepted, true},  {"  ANNA ", " Rose-17 ", TLoginOutcome::Accepted, true},
        {"anna", "Tulpe-18", TLoginOutcome::Refused, true}, // the second "anna" is never reached
        {"Anna", "rose-17", TLoginOutcome::Refused, true},   {"Anna", "", TLoginOutcome::Refused, true},
        {"Carla", "Rose-17", TLoginOutcome::Refused, false}, {"Bert", "egal", TLoginOutcome::NeedsPassword, true},
    };
    // Blanks around the name and the password are dropped, so " Rose-17 " is accepted, but the
    // case of the password counts and "rose-17" is refused. Bert has no password, so whatever is
    // typed leads to NeedsPassword instead of a refusal.
    for (const Case& c : cases) {
        const TLoginCheck check = CheckLogin(db, c.name, c.password, nullptr, true);
        EXPECT_EQ(check.outcome, c.outcome) << c.name << "/" << c.password;
        EXPECT_EQ(check.userId != 0, c.matched) << c.name;
        EXPECT_TRUE(check.anyNamedUser);
    }
    // The name is typed exactly as the second record has it, and still the first record's id must
    // come back.
    EXPECT_EQ(CheckLogin(db, "anna", "Rose-17", nullptr, true).userId, anna);
}

TEST_F(LoginCheckTest, AClientWithoutNamedUsersAcceptsAnything)
{
    // Emptying the name field "n" leaves the three records in place but makes them nameless.
    // Without any named user there is nobody to check against, so the login is accepted with user
    // id 0.
    for (std::int32_t id : {anna, anna2, bert})
        db.setField(id, "n", "");
    const TLoginCheck check = CheckLogin(db, "wer auch immer", "x", nullptr, true);
    EXPECT_EQ(check.outcome, TLoginOutcome::Accepted);
    EXPECT_EQ(check.userId, 0);
    EXPECT_FALSE(check.anyNamedUser);
}

TEST_F(LoginCheckTest, FirstPasswordMustMatchItsRepetitionAndThePolicy)
{
    // Empty is refused even when the policy asks for nothing: the user is offered the first password again.
    EXPECT_EQ(SetFirstPassword(db, bert, "", ""), LoginText(4));
    // The refused attempt must not have stored anything, or the user could no longer set a first
    // password.
    EXPECT_EQ(CheckLogin(db, "bert", "", nullptr, true).outcome, TLoginOutcome::NeedsPassword);
    TPasswordPolicy policy;
    policy.length = 8;
    policy.digits = 1;
    ASSERT_TRUE(SavePasswordPolicy(&db, policy));
    // "Sommer2026" has ten characters and four digits and so meets the policy of eight and one.
    // Only the differing repetition can cause text 3 here.
    EXPECT_EQ(SetFirstPassword(db, bert, "Sommer2026", "Sommer2025"), LoginText(3));
    // The repetition is right this time, but "kurz1" has five characters where eight are required,
    // which gives text 4.
    EXPECT_EQ(SetFirstPassword(db, bert, "kurz1", "kurz1"), LoginText(4));
    EXPECT_EQ(SetFirstPassword(db, bert, "Sommer2026", "Sommer2026"), "");
    EXPECT_EQ(CheckLogin(db, "bert", "Sommer2026", nullptr, true).outcome, TLoginOutcome::Accepted);
    // A password that exists cannot be replaced this way.
    EXPECT_EQ(SetFirstPassword(db, bert, "Winter2026", "Winter2026"), LoginText(5));
    // The refusal must also leave the stored password as it was, so the old one still logs in.
    EXPECT_EQ(CheckLogin(db, "bert", "Sommer2026", nullptr, true).outcome, TLoginOutcome::Accepted);
}

TEST_F(LoginCheckTest, LoginItemsForAnotherInstanceCarryNoStoredPasswordAndLogInOnce)
{
    // The items carry a record line for the receiving side and a password of 32 characters made
    // for this handover. Neither password field of the stored record, "pw" or "pw2", may travel
    // with them.
    const std::string items = MakeAutoLoginItems(db, anna);
    ASSERT_FALSE(items.empty());
    TAutoLogin login = ParseAutoLoginItems(items);
    ASSERT_TRUE(login.usable);
    EXPECT_EQ(login.recordLine.find("pw2="), std::string::npos);
    EXPECT_EQ(login.recordLine.find("pw="), std::string::npos);
    EXPECT_EQ(login.password.size(), 32u);

    // The receiving instance: a database without that user.
    TMiniDB other;
    testsupport::TempDir otherDir;
    ASSERT_TRUE(other.openDB(otherDir.path().string(), "Daten", "Clavora"));
    // The user is unknown in this database, and resolving must leave the login usable all the
    // same, because the record arrives only with ApplyAutoLoginRecord in the next step.
    ResolveAutoLogin(other, login);
    ASSERT_TRUE(login.usable);
    ASSERT_TRUE(ApplyAutoLoginRecord(other, login));
    // Taking over the foreign record moves the load state away from kLoadOk, so this database no
    // longer counts as normally loaded.
    EXPECT_NE(other.loadState(), TMiniDB::kLoadOk);
    EXPECT_EQ(other.getName(anna), "Anna");
    // The empty typed password works because the login items vouch for Anna. Her own password from
    // the sending database is refused here, since it was never handed over.
    EXPECT_EQ(CheckLogin(other, "Anna", "", &login, false).outcome, TLoginOutcome::Accepted);
    EXPECT_EQ(CheckLogin(other, "Anna", "Rose-17", &login, false).outcome, TLoginOutcome::Refused);
    // otherDir is declared after other and therefore destroyed first, so the database is closed
    // while its folder object still exists.
    other.closeDB();
}

// The token of an instance on another database logs in, without typing, only the user of its id whose name and
// password digest are those of the sending database; anything changed leaves the login to the user.
TEST_F(LoginCheckTest, ALoginTokenAcceptsOnlyTheSameUserWithTheSamePassword)
{
    const std::string items = MakeLoginTokenItems(db, anna);
    ASSERT_FALSE(items.empty());
    EXPECT_NE(MakeLoginTokenItems(db, anna), items) << "a fresh token each time";
    EXPECT_TRUE(MakeLoginTokenItems(db, bert).empty()) << "no password: nothing to prove";
    const TAutoLogin login = ParseLoginTokenItems(items);
    ASSERT_TRUE(login.given && login.usable);
    EXPECT_EQ(login.userId, anna);

    // ResolveAutoLogin changes the login it is given, so it gets a copy and one token can be tried
    // repeatedly. The typed password is empty: only the token can bring about an acceptance.
    const auto accepted = [&](const TAutoLogin& token, const char* name) {
        TAutoLogin resolved = token;
        ResolveAutoLogin(db, resolved);
        return resolved.usable && CheckLogin(db, name, "", &resolved, false).outcome == TLoginOutcome::Accepted;
    };
    EXPECT_TRUE(accepted(login, "Anna"));
    // The counter-check without a token: an empty password alone does not let Anna in.
    EXPECT_EQ(CheckLogin(db, "Anna", "", nullptr, false).outcome, TLoginOutcome::Refused);
    EXPECT_FALSE(accepted(login, "Bert")) << "another name typed";

    TAutoLogin forged = login;
    // Changes a single digit of the proof and makes sure it really differs, whatever digit was
    // there.
    forged.proof[0] = forged.proof[0] == '0' ? '1' : '0';
    EXPECT_FALSE(accepted(forged, "Anna"));
    // A genuine token of the second user with only the id exchanged: the proof depends on the
    // user, so it does not fit Anna's record.
    TAutoLogin otherId = ParseLoginTokenItems(MakeLoginTokenItems(db, anna2));
    ASSERT_TRUE(otherId.usable);
    otherId.userId = anna;
    EXPECT_FALSE(accepted(otherId, "Anna")) << "the proof of another user";
    EXPECT_FALSE(accepted(ParseLoginTokenItems(MakeLoginTokenItems(db, anna2)), "anna"))
        << "the name is first Anna's: the token's user is not the one logging in";

    // The user changed in this database after the token was made.
    db.setField(anna, "n", "Anne");
    EXPECT_FALSE(accepted(login, "Anne")) << "renamed";
    // With the old name back the same token works again, so it is compared with the current
    // content of the record and not with a mark that something was changed.
    db.setField(anna, "n", "Anna");
    ASSERT_TRUE(accepted(login, "Anna"));
    ASSERT_TRUE(SetUserPassword(db, anna, "Rose-17")); // the same password under a new salt
    EXPECT_FALSE(accepted(login, "Anna")) << "another digest";
    const TAutoLogin fresh = ParseLoginTokenItems(MakeLoginTokenItems(db, anna));
    // Accepted once before the deletion, so the refusal that follows can be due only to the
    // missing user.
    ASSERT_TRUE(accepted(fresh, "Anna"));
    ASSERT_TRUE(db.deleteRecord(anna));
    EXPECT_FALSE(accepted(fresh, "Anna")) << "deleted";
}

TEST(LoginToken, MalformedTokensAreNotUsableAndOtherFormsAreNoTokens)
{
    const std::string hex(64, 'a');
    // Broken in turn are the number of parts, an id that is no number, a negative id, id 0, a
    // token of 62 instead of 64 digits, a proof with an extra "g", and a surplus part at the end.
    for (const std::string& items : {"token;2;" + hex, "token;x;" + hex + ";" + hex, "token;-2;" + hex + ";" + hex,
                                     "token;0;" + hex + ";" + hex, "token;2;" + hex.substr(2) + ";" + hex,
                                     "token;2;" + hex + ";" + hex + "g", "token;2;" + hex + ";" + hex + ";x"}) {
        const TAutoLogin login = ParseLoginTokenItems(items);
        // The word "token" in front is enough for given, so a damaged token is reported as
        // unusable and not mistaken for another form. "2;;" lacks the word and leaves given false,
        // which lets the caller try the ordinary items.
        EXPECT_TRUE(login.given) << items;
        EXPECT_FALSE(login.usable) << items;
    }
    EXPECT_TRUE(ParseLoginTokenItems("token;2;" + hex + ";" + hex).usable);
    EXPECT_FALSE(ParseLoginTokenItems("2;;").given);
    // Outside the login file a token is no login at all.
    EXPECT_FALSE(ParseAutoLoginItems("token;2;" + hex + ";" + hex).usable);
}

TEST_F(LoginFileTest, ALoginTokenIsTakenFromTheFileWithoutTimetravel)
{
    const std::string hex(64, 'b');
    const std::string file = write("login.token", "token;2;" + hex + ";" + hex + "\n", 0600);
    // Only the file switch is set, without timetravel=1. That switch is demanded for record lines,
    // and a token brings none.
    PgmParams() = TPgmParams({"autoLoginFile=" + file});
    const TAutoLogin login = ReadAutoLoginSwitch(nowUtc());
    PgmParams() = TPgmParams();
    EXPECT_TRUE(login.usable);
    EXPECT_EQ(login.token, hex);
    EXPECT_TRUE(login.recordLine.empty());
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}

TEST_F(LoginCheckTest, AnAutoLoginIdOfAnotherKindIsNotUsable)
{
    // Parsing only supplies a usable login to start from; its id is then replaced by that of a
    // record of kind 4, which is not a user.
    TAutoLogin login = ParseAutoLoginItems("1;;");
    const std::int32_t key = db.newNamedRecord(4, "S1", {});
    login.userId = key;
    ResolveAutoLogin(db, login);
    EXPECT_FALSE(login.usable);
    // An id the database does not know stays usable, unlike an id of the wrong kind, because the
    // user may still come with a record line.
    TAutoLogin unknown = ParseAutoLoginItems("9999;;");
    ResolveAutoLogin(db, unknown);
    EXPECT_TRUE(unknown.usable);
}

TEST_F(LoginCheckTest, UserListNamesEveryActiveUserAndNotesRightsInUse)
{
    // A user without a name is still listed, under the record number as text, and here comes
    // first.
    db.setField(bert, "n", "");
    std::vector<TLoginUser> users = LoginUserList(db);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].name, std::to_string(bert));
    EXPECT_FALSE(shellSession().UserRightsInUse);
    // The rights field "rg" is bound to the user's own id like the other protected fields.
    // LoginUserList finds it while building the list and sets UserRightsInUse in the session as a
    // side effect, which is why its result can be dropped below.
    db.setField(anna, "rg", protectString(static_cast<std::uint32_t>(anna), std::string(12, '\x02'), false));
    (void)LoginUserList(db);
    EXPECT_TRUE(shellSession().UserRightsInUse);
    resetSession();
}

TEST(AfterLogin, HandoverTabStartItemsAndViewTabs)
{
    // The levels start with full rights, so only the two that each case overwrites can hide the
    // tab.
    TUserAuthsArray levels{};
    levels.fill(UaYesAll);
    struct Case {
        // Either right alone is enough, even the limited UaAssignedCabinet. Read-only hides the
        // tab whatever the rights are.
        TUserAuthorisation issue, takeBack;
        bool readOnly, visible;
    } cases[] = {{UaNo, UaNo, false, false},
                 {UaNo, UaYesAll, false, true},
                 {UaAssignedCabinet, UaNo, false, true},
                 {UaYesAll, UaYesAll, true, false}};
    for (const Case& c : cases) {
        levels[UserCanKeyIssue] = c.issue;
        levels[UserCanKeyReturn] = c.takeBack;
        EXPECT_EQ(HandoverTabVisible(levels, c.readOnly), c.visible) << c.issue << c.takeBack << c.readOnly;
    }
    // The first argument wins when it is not empty; the second serves only as the fallback.
    EXPECT_EQ(StartItems("4;5", "7"), "4;5");
    EXPECT_EQ(StartItems("", "7"), "7");
    // Missing digits are filled from the same places of "111100": "01" keeps its two digits and
    // gets "1100" behind them. A longer text such as the seven digits below is neither cut nor
    // changed.
    EXPECT_EQ(PadViewTabDigits(""), "111100");
    EXPECT_EQ(PadViewTabDigits("01"), "011100");
    EXPECT_EQ(PadViewTabDigits("0101011"), "0101011");
}

TEST(LoginTexts, ShippedLanguageFileTranslatesEveryLoginText)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    (void)LoginText(1); // registers the table
    testsupport::expectTableTranslated(env, "FrameLogin");
}

} // namespace
