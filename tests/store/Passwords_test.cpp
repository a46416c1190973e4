#include "RecordTestSupport.h"

#include "foundation/SettingsEnv.h"
#include "store/ItemKinds.h"
#include "store/Passwords.h"
#include "store/StoredValue.h"

#include <cctype>
#include <filesystem>

namespace
{

bool isLowerHex(const std::string& s)
{
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'a' && c <= 'f'))
            return false;
    return true;
}

// The earlier digest with the shipped framing texts, computed independently.
TEST(PasswordHash, MatchesTheEarlierDigestForEachInsertionRule)
{
    struct Case {
        const char* password;
        const char* digest;
    };
    const Case cases[] = {
        {"", "9d7faccebb80b6936df85f71008ac70ff6fd6a1c17e0cb38cc03ac1638c3abbe1d115d71528fe44c"},
        // 2 bytes: nothing inserted
        {"ab", "572834fc0daa55b74bd64807ab0fc96014c14dba2d5257f10dfd844ae20c3b2dd07207ab5766ce5d"},
        // 3 bytes: "D" after the second byte
        {"abc", "72fa7d58646eed1e7fdd5f5ada528bd0e2332fe89f9d4464a8fb82a15efab4a55075b44416e697c7"},
        // 16 bytes: "A"
        {"0123456789abcdef", "9c18508a59b68f3ae59859ee7c47f18bef626e7a1dda766b56d45558269a3cc7a8e59275f98224a7"},
        // bytes, not characters: the letter goes between "ä" and "b"
        {"\xC3\xA4"
         "b",
         "b2fbdcac0d63aeffaba08718d04e8b2e7a9d872f300abe4c87252250ac030d979879ef266edab8f5"},
    };
    ASSERT_EQ(passwordFraming().a, defaultPasswordFraming().a);
    for (const Case& c : cases) {
        const std::string digest = PasswordHash(c.password);
        EXPECT_EQ(digest, c.digest) << c.password;
        EXPECT_EQ(digest.size(), 80u);
        EXPECT_TRUE(isLowerHex(digest));
    }
}

TEST(PasswordDigest, IsSaltedAndVerifiable)
{
    const std::string a = PasswordDigest("Geheim!1");
    const std::string b = PasswordDigest("Geheim!1");
    EXPECT_TRUE(a.starts_with("$argon2id$")) << a;
    EXPECT_NE(a, b); // a new salt every time
    EXPECT_EQ(a.find("Geheim"), std::string::npos);
}

TEST(PasswordPolicy, CountsEachCodeUnitByItsClass)
{
    struct Case {
        const char* password;
        TPasswordPolicy policy;
        bool meets;
    };
    const Case cases[] = {
        {"Ab1x!", {5, 2, 1, 1, 1}, true},
        {"Ab1x!", {6, 2, 1, 1, 1}, false}, // too short
        {"Ab1x!", {0, 3, 0, 0, 0}, false}, // two lower-case letters only
        {"\xC3\xA4"
         "b",
         {0, 2, 0, 0, 0},
         false}, // "ä" counts as special
        {"\xC3\xA4"
         "b",
         {2, 1, 0, 0, 1},
         true},
        {"\xCE\xB1", {1, 1, 1, 0, 1}, true}, // Greek alpha: lower, capital and special at once
        {"\xCE\xB1", {1, 0, 0, 1, 0}, false},
        {"\xF0\x9F\x94\x91", {2, 2, 2, 0, 2}, true}, // one character of two UTF-16 code units
        {"", {0, 0, 0, 0, 0}, true},
        {"ABC", {3, 0, 3, 0, 0}, true},
        {"123", {0, 0, 0, 4, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordMeetsPolicy(c.password, c.policy), c.meets) << c.password << " " << c.policy.length;
}

class PasswordsTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        user = db.newNamedRecord(kKindUser, "Anna", {});
    }

    // The user's stored fields as another workstation would read them from the file.
    std::pair<std::string, std::string> storedOnDisk()
    {
        TMiniDB other;
        EXPECT_TRUE(other.openFile(db.fileName(), "Clavora"));
        return {other.getField(user, "pw2"), other.getField(user, "pw")};
    }

    void store(std::string_view key, std::string_view value)
    {
        std::int32_t ticket = 0;
        ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
        db.beginUpdate();
        db.setField(user, key, value);
        db.endUpdate();
        db.endWriteAccess(ticket);
    }

    std::int32_t user = 0;
};

TEST_F(PasswordsTest, SetPasswordStoresOnlyTheDigest)
{
    store("pw", "altesKlartext");
    std::int32_t ticket = 0;
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    ASSERT_TRUE(db.lockItem(user, false, ticket, false));
    db.beginUpdate();
    ASSERT_TRUE(SetUserPassword(db, user, "Neu#2024"));
    // No login accepts an empty password: storing one would lock the user out.
    EXPECT_FALSE(SetUserPassword(db, user, ""));
    db.endUpdate();
    db.unlockItem(user);
    db.endWriteAccess(ticket);

    const auto [pw2, pw] = storedOnDisk();
    EXPECT_TRUE(pw2.starts_with("$argon2id$"));
    EXPECT_EQ(pw, "");
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()).find("Neu#2024"), std::string::npos);
    EXPECT_TRUE(CheckUserPassword(db, user, "Neu#2024"));
    EXPECT_FALSE(CheckUserPassword(db, user, "neu#2024"));
    EXPECT_FALSE(SetUserPassword(db, user + 100, "x")); // no such record
}

// The digests the program stores take Argon2id's interactive cost; the least cost that tests may choose is checked
// as well, each digest by the cost written in it.
TEST_F(PasswordsTest, DigestsTakeTheInteractiveCostUnlessATestChoseTheLeast)
{
    const std::string interactive = PasswordDigest("Geheim!1");
    EXPECT_NE(interactive.find("$m=65536,t=2,p=1$"), std::string::npos) << interactive;
    setLeastPasswordDigestCostForTesting(true);
    const std::string least = PasswordDigest("Geheim!1");
    setLeastPasswordDigestCostForTesting(false);
    EXPECT_NE(least.find("$m=8,t=1,p=1$"), std::string::npos) << least;
    EXPECT_NE(PasswordDigest("Geheim!1").find("$m=65536,t=2,p=1$"), std::string::npos) << "the cost is back";
    for (const std::string& digest : {interactive, least}) {
        store("pw2", digest);
        EXPECT_TRUE(CheckUserPassword(db, user, "Geheim!1")) << digest;
        EXPECT_FALSE(CheckUserPassword(db, user, "Geheim!2")) << digest;
    }
}

// Each stored form: which typed passwords it accepts, and what is stored after a successful login.
TEST_F(PasswordsTest, StoredFormsAcceptTheirPasswordAndMigrateAtLogin)
{
    struct Case {
        const char* what;
        const char* pw2;
        const char* pw;
        const char* typed;
        bool accepted;
        bool migrated; // new digest in "pw2", "pw" gone
    };
    const std::string oldDigest = PasswordHash("Sommer2019");
    const Case cases[] = {
        {"earlier digest, right", oldDigest.c_str(), "", "Sommer2019", true, true},
        {"earlier digest, other case", oldDigest.c_str(), "", "sommer2019", false, false},
        {"earlier digest, wrong", oldDigest.c_str(), "", "Winter2019", false, false},
        {"earlier digest, random pw beside it", oldDigest.c_str(), "Xq3ZrT8", "Xq3ZrT8", false, false},
        {"clear pw, right", "", "Tuer42", "Tuer42", true, true},
        {"clear pw, typed in capitals", "", "Tuer42", "TUER42", true, true},
        {"clear pw, wrong", "", "Tuer42", "Tuer43", false, false},
        {"clear pw, prefix only", "", "Tuer42", "Tuer4", false, false},
        {"no password, empty typed", "", "", "", false, false},
        {"no password, anything typed", "", "", "irgendwas", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store("pw2", c.pw2);
        store("pw", c.pw);
        EXPECT_EQ(UserHasPassword(db, user), *c.pw2 || *c.pw);
        EXPECT_EQ(CheckUserPassword(db, user, c.typed), c.accepted);
        const auto [pw2, pw] = storedOnDisk();
        if (c.migrated) {
            EXPECT_TRUE(pw2.starts_with("$argon2id$")) << pw2;
            EXPECT_EQ(pw, "");
            // The password as typed is now the password, exactly.
            EXPECT_TRUE(CheckUserPassword(db, user, c.typed));
            EXPECT_FALSE(CheckUserPassword(db, user, std::string(c.typed) + "x"));
        } else {
            EXPECT_EQ(pw2, c.pw2);
            EXPECT_EQ(pw, c.pw);
        }
    }
}

TEST_F(PasswordsTest, NoMigrationWhenNotAllowedOrTheDatabaseIsNotNormal)
{
    store("pw", "Tuer42");
    EXPECT_TRUE(CheckUserPassword(db, user, "Tuer42", false));
    EXPECT_EQ(storedOnDisk().second, "Tuer42");

    db.setPastState(); // a past state is never saved
    EXPECT_TRUE(CheckUserPassword(db, user, "Tuer42"));
    EXPECT_EQ(db.getField(user, "pw"), "Tuer42");
    EXPECT_EQ(storedOnDisk().second, "Tuer42");
}

TEST_F(PasswordsTest, MigrationKeepsTheLoginWhenTheRecordIsLockedElsewhere)
{
    store("pw", "Tuer42");
    setWorkstationNames("bert", "pc2");
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        std::int32_t ticket = 0;
        ASSERT_TRUE(other.beginWriteAccess(nullptr, ticket));
        ASSERT_TRUE(other.lockItem(user, false, ticket, false));
        other.endWriteAccess(ticket);
        setWorkstationNames("anna", "pc1");

        EXPECT_TRUE(CheckUserPassword(db, user, "Tuer42"));
        EXPECT_EQ(storedOnDisk().second, "Tuer42");
        EXPECT_TRUE(ui.errorBoxes().empty());
    }
}

TEST_F(PasswordsTest, MigrationYieldsToAPasswordChangedOnAnotherWorkstation)
{
    store("pw", "Tuer42");
    (void)db.getField(user, "pw"); // this workstation has read the old form
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        std::int32_t ticket = 0;
        ASSERT_TRUE(other.beginWriteAccess(nullptr, ticket));
        other.beginUpdate();
        ASSERT_TRUE(SetUserPassword(other, user, "Anders1"));
        other.endUpdate();
        other.endWriteAccess(ticket);
    }
    // Checked against what this workstation read; the upgrade reloads, sees the new password and leaves it.
    EXPECT_TRUE(CheckUserPassword(db, user, "Tuer42"));
    EXPECT_TRUE(CheckUserPassword(db, user, "Anders1"));
    EXPECT_FALSE(CheckUserPassword(db, user, "Tuer42"));
}

TEST_F(PasswordsTest, PolicyIsReadAndSavedInTheSettingsRecord)
{
    TPasswordPolicy policy{1, 1, 1, 1, 1};
    EXPECT_FALSE(LoadPasswordPolicy(nullptr, policy));
    EXPECT_EQ(policy, TPasswordPolicy{});

    // No settings record yet: all 0, and nothing is created.
    const std::int32_t lastId = db.lastId();
    ASSERT_TRUE(LoadPasswordPolicy(&db, policy));
    EXPECT_EQ(policy, TPasswordPolicy{});
    EXPECT_EQ(db.lastId(), lastId);

    const TPasswordPolicy wanted{8, 1, 2, 3, 4};
    ASSERT_TRUE(SavePasswordPolicy(&db, wanted));
    TMiniDB other;
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    ASSERT_TRUE(LoadPasswordPolicy(&other, policy));
    EXPECT_EQ(policy, wanted);
    const std::int32_t settings = other.findSettingsRecord();
    ASSERT_GT(settings, 0);
    EXPECT_EQ(other.getField(settings, "PwLen"), "8");
    EXPECT_EQ(other.getField(settings, "PwSpc"), "4");

    // Empty or unreadable values read as 0.
    std::int32_t ticket = 0;
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    db.beginUpdate();
    db.setField(settings, "PwLen", "");
    db.setField(settings, "PwCap", "viele");
    db.endUpdate();
    db.endWriteAccess(ticket);
    ASSERT_TRUE(LoadPasswordPolicy(&db, policy));
    EXPECT_EQ(policy, (TPasswordPolicy{0, 1, 0, 3, 4}));

    TMiniDB closed;
    EXPECT_FALSE(SavePasswordPolicy(&closed, wanted));
    db.setPastState();
    EXPECT_FALSE(SavePasswordPolicy(&db, TPasswordPolicy{1, 1, 1, 1, 1}));
}

class PasswordFramingTest : public SettingsEnv
{
protected:
    void TearDown() override
    {
        setPasswordFraming(defaultPasswordFraming());
        SettingsEnv::TearDown();
    }
};

TEST_F(PasswordFramingTest, FramingTextsComeFromTheSettings)
{
    const std::string shipped = PasswordHash("abc");
    applyPasswordFramingSettings(); // nothing set: the shipped values
    EXPECT_EQ(PasswordHash("abc"), shipped);

    write("prog/Clavora.ini", "PwFrameA=Z9\r\nPwFrameB=\r\nPwFrameC=\xF6x\r\n"); // the file is in the ANSI code page
    resetSettingsStores();
    applyPasswordFramingSettings();
    EXPECT_EQ(passwordFraming().a, "Z9");
    EXPECT_EQ(passwordFraming().b, defaultPasswordFraming().b);
    EXPECT_EQ(passwordFraming().c, "\xC3\xB6x");
    // SHA-1("Z9abck") and SHA-1("abDc" + "öx"), computed independently.
    EXPECT_EQ(PasswordHash("abc"), "02b59f4cfe896846cbe299829bffc03e2186e5e0"
                                   "c2199fab7e4fd0a875ba9466679397789d0137b6");
}

} // namespace

namespace
{

// Copies that leave the place (monthly snapshots, sandboxes) carry no clear password, in any letter case.
TEST_F(PasswordsTest, CopiesLeaveOutClearPasswordsAndKeepTheLoginOfTheirUsers)
{
    const std::int32_t legacy = user;
    store("pw", "Alt-Geheim");
    const std::int32_t current = db.newNamedRecord(kKindUser, "Bert", {});
    ASSERT_TRUE(SetUserPassword(db, current, "Neu-Geheim1"));
    const std::int32_t shouted = db.newNamedRecord(kKindUser, "Carl", {});
    // An item written in other letters by some other program: keys compare without case.
    std::string line;
    ASSERT_TRUE(db.getRecordLine(shouted, line));
    db.putRecordLine(shouted, line + ",PW=" + encodeStoredValue(std::string_view("Gross")));
    db.flushCacheAndSaveDB();
    ASSERT_EQ(db.getField(shouted, "pw"), "Gross");
    const std::string copyPath = dir.file("copy/Daten.cvd");
    std::filesystem::create_directories(dir.file("copy"));

    ASSERT_TRUE(saveCopyWithoutClearPasswords(db, copyPath));
    std::string bytes = testsupport::readFileBytes(copyPath);
    for (char& c : bytes)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* item : {",pw=", ",\"pw="})
        EXPECT_EQ(bytes.find(item), std::string::npos) << item;
    TMiniDB copy;
    ASSERT_TRUE(copy.openFile(copyPath, "Clavora"));
    EXPECT_EQ(copy.getField(legacy, "pw"), "");
    EXPECT_TRUE(CheckUserPassword(copy, legacy, "Alt-Geheim", false)); // kept as a digest
    EXPECT_FALSE(CheckUserPassword(copy, legacy, "", false));
    EXPECT_TRUE(CheckUserPassword(copy, current, "Neu-Geheim1", false));
    EXPECT_EQ(copy.getField(current, "pw"), "");
    EXPECT_TRUE(CheckUserPassword(copy, shouted, "Gross", false));
    EXPECT_EQ(copy.getField(shouted, "pw"), "");
    EXPECT_EQ(copy.getField(shouted, "n"), "Carl");
    // The original keeps its fields.
    EXPECT_EQ(db.getField(legacy, "pw"), "Alt-Geheim");
}

TEST(PasswordItems, KeysCompareWithoutCase)
{
    for (const char* item : {"pw=x", "PW=x", "Pw2=", "pW2=abc", "pw="})
        EXPECT_TRUE(isPasswordItem(item)) << item;
    for (const char* item : {"pw", "pw3=x", "pwd=x", "n=pw", "xpw=1", "p=w"})
        EXPECT_FALSE(isPasswordItem(item)) << item;
}

} // namespace
