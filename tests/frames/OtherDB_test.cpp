// A key holder's link to another database: storing it under the holder's lock and the key-holder right, and
// starting the second instance with a fake process launcher: one argument per item, the login only as a one-time
// token in a file the user alone can read.
#include "frames/OtherDBUnit.h"

#include "FramesTestSupport.h"
#include "foundation/PgmSet.h"
#include "platform/ProcessLauncher.h"
#include "store/Passwords.h"
#include "support/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// The tests cover the two halves of a link to another database: SetOtherDB stores the path in the
// holder's record, and StartOtherDatabase launches a second instance with it. A recording launcher
// takes the place of real processes, so the arguments can be read from its requests. For a
// logged-in user with a password, the start first writes a token file and passes only its name.
// The user is therefore set in the session before the start, and the tests remove the files that a
// successful start leaves.
class OtherDBTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        // Installed before any test body runs, so that no start reaches a real process.
        setProcessLauncher(&launcher);
        TUpdateBracket update(*db);
        holder = db->newRecord(5);
        db->setField(holder, "n", "Meier");
        db->setField(2, "n", "anna");
        // User 2 needs a password, because a login file is written only for users who have one.
        EXPECT_TRUE(SetUserPassword(*db, 2, "Wald-Weg-2026!"));
    }
    // The launcher and the session are shared by the whole program. The pointer is reset before
    // the fixture's launcher is destroyed, and the user is logged out so that the next test starts
    // without a login.
    void TearDown() override
    {
        setProcessLauncher(nullptr);
        storeSession().LoggedInUserId = 0;
        FramesDbTest::TearDown();
    }
    RecordingLauncher launcher;
    std::int32_t holder = 0;
};

TEST_F(OtherDBTest, StoresThePathAndWritesNothingForAnUnchangedOne)
{
    EXPECT_TRUE(SetOtherDB(holder, "/srv/andere Daten"));
    EXPECT_EQ(fieldInFile(holder, "otherDB"), "/srv/andere Daten");
    const std::string before = fileBytes();
    // False means here that nothing was stored, not that something failed: the path is the same
    // and the file keeps its bytes.
    EXPECT_FALSE(SetOtherDB(holder, "/srv/andere Daten"));
    EXPECT_EQ(fileBytes(), before);
    // An empty path is a change like any other and clears the stored one.
    EXPECT_TRUE(SetOtherDB(holder, ""));
    EXPECT_EQ(fieldInFile(holder, "otherDB"), "");
}

TEST_F(OtherDBTest, StoringNeedsTheRightToEditKeyHolders)
{
    // The missing right also gives false, the same answer as an unchanged path. Only the error box
    // tells the two apart.
    auth.Levels[UserCanEditPersons] = UaNo;
    EXPECT_FALSE(SetOtherDB(holder, "/srv/daten"));
    EXPECT_EQ(fieldInFile(holder, "otherDB"), "");
    EXPECT_FALSE(boxes(TMsgDlgType::Error).empty()) << "the refusal is shown";
}

TEST_F(OtherDBTest, PathThatIsNeitherFileNorFolderStartsNothing)
{
    EXPECT_FALSE(StartOtherDatabase(dir.file("fehlt")));
    // The path is checked before the launcher is called, so the user gets one error box and no
    // request is made.
    EXPECT_TRUE(launcher.requests.empty());
    ASSERT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
    EXPECT_EQ(boxes(TMsgDlgType::Error)[0], OtherDbPathErrorText());
}

// The name becomes part of the test's name and so may hold no blanks. The switch includes its
// equals sign, because the path is put directly behind it.
struct TargetCase {
    const char* name;
    bool file;
    const char* switchName;
};

class OtherDBStartTest : public OtherDBTest, public testing::WithParamInterface<TargetCase>
{
};

TEST_P(OtherDBStartTest, EachItemIsOneArgumentAndTheLoginTravelsInAFile)
{
    const std::string path = dir.file("andere Daten") + (GetParam().file ? "/Data.cvd" : "");
    // Needed in both cases: it is the target itself or the folder that holds the data file.
    fs::create_directories(dir.file("andere Daten"));
    if (GetParam().file)
        testsupport::writeFileBytes(path, "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
    storeSession().LoggedInUserId = 2;

    ASSERT_TRUE(StartOtherDatabase(path));
    ASSERT_EQ(launcher.requests.size(), 1u);
    const std::vector<std::string>& arguments = launcher.requests[0].arguments;
    // The number and order are fixed: window, target, login file, multistart. The tests further
    // down read the login file at index 2.
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "window=small");
    // The blank in "andere Daten" needs no quotes, because the path travels as a single argument.
    EXPECT_EQ(arguments[1], std::string(GetParam().switchName) + path);
    ASSERT_EQ(arguments[2].rfind("autoLoginFile=", 0), 0u);
    EXPECT_EQ(arguments[3], "multistart");
    // The equals sign matters in this search: "autoLoginFile=" does not contain "autoLogin=", so
    // the allowed switch is not caught.
    for (const std::string& argument : arguments)
        EXPECT_EQ(argument.find("autoLogin="), std::string::npos) << "no login data on the command line";

    const std::string token = arguments[2].substr(std::string("autoLoginFile=").size());
    struct stat info {
    };
    ASSERT_EQ(::stat(token.c_str(), &info), 0);
    // The mask drops the file type bits. What remains must be exactly 0600, read and write for the
    // owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string items = testsupport::readFileBytes(token);
    // The whole content has to match: the word token, user id 2 and two fields of 64 lower-case
    // hex digits. The password is not among them.
    EXPECT_TRUE(std::regex_match(items, std::regex("token;2;[0-9a-f]{64};[0-9a-f]{64}"))) << items;
    // The fake launcher starts no instance that could use up the file, so the test clears it away.
    fs::remove(token);
}

INSTANTIATE_TEST_SUITE_P(Targets, OtherDBStartTest,
                         testing::Values(TargetCase{"DataFile", true, "datafile="},
                                         TargetCase{"FolderWithBlanks", false, "datapath="}),
                         [](const testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// Each start gets a token of its own under a name of its own.
TEST_F(OtherDBTest, EveryStartHasItsOwnTokenFile)
{
    storeSession().LoggedInUserId = 2;
    ASSERT_TRUE(StartOtherDatabase(dir.path().string()));
    ASSERT_TRUE(StartOtherDatabase(dir.path().string()));
    ASSERT_EQ(launcher.requests.size(), 2u);
    const std::string first = launcher.requests[0].arguments[2];
    const std::string second = launcher.requests[1].arguments[2];
    EXPECT_NE(first, second);
    // Cuts behind the first equals sign, which leaves the path of the token file.
    const auto fileOf = [](const std::string& argument) { return argument.substr(argument.find('=') + 1); };
    EXPECT_NE(testsupport::readFileBytes(fileOf(first)), testsupport::readFileBytes(fileOf(second)));
    fs::remove(fileOf(first));
    fs::remove(fileOf(second));
}

// Without a password of the user there is nothing to prove: the other instance shows its login page.
TEST_F(OtherDBTest, AUserWithoutPasswordGetsNoLoginFile)
{
    {
        // The inner block closes the update before the start below looks for the password.
        TUpdateBracket update(*db);
        db->deleteField(2, "pw2");
    }
    storeSession().LoggedInUserId = 2;
    ASSERT_TRUE(StartOtherDatabase(dir.path().string()));
    ASSERT_EQ(launcher.requests.size(), 1u);
    // Searched without the equals sign this time, so that both the plain switch and the file
    // switch would be found. The start itself still succeeds.
    for (const std::string& argument : launcher.requests[0].arguments)
        EXPECT_EQ(argument.find("autoLogin"), std::string::npos) << argument;
}

TEST_F(OtherDBTest, FailedStartRemovesTheLoginFile)
{
    // The token file is written before the launch, so its name appears in the request even though
    // the launch fails. Nobody would use the file then, and the start has to delete it itself.
    launcher.answer = false;
    storeSession().LoggedInUserId = 2;
    EXPECT_FALSE(StartOtherDatabase(dir.path().string()));
    ASSERT_EQ(launcher.requests.size(), 1u);
    const std::string token = launcher.requests[0].arguments[2].substr(std::string("autoLoginFile=").size());
    EXPECT_FALSE(fs::exists(token));
}

} // namespace
