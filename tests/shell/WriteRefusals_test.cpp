// Writers that are refused or fail half-way: afterwards the write access and every record lock are free again and
// the data file is as it was.
#include "UsersTestSupport.h"

#include "platform/FileLock.h"
#include "shell/LoginLogic.h"
#include "store/DataFileUnit.h"
#include "store/ItemLockUnit.h"
#include "support/FileSizeLimit.h"

#include <functional>
#include <optional>

namespace
{

class WriteRefusals;

struct RefusalCase {
    const char* name;
    // What makes the writer stop: records announced by another workstation, a write that breaks off.
    std::vector<std::int32_t> heldElsewhere;
    bool saveFails = false;
    std::function<void(WriteRefusals&)> arrange;
    // Runs the writer and checks its own answer.
    std::function<void(WriteRefusals&)> write;
};

class WriteRefusals : public UsersDbTest, public ::testing::WithParamInterface<RefusalCase>
{
public:
    TMiniDB& database() { return *db; }
    TUserAuth auth;

    TUserInput existingUser(std::int32_t id, const std::string& name)
    {
        TUserInput input;
        input.userId = id;
        input.name = name;
        input.loggedInUserId = kAnna;
        return input;
    }

protected:
    std::string dataFile() const { return folder("main") + "/Kunde.cvd"; }
    std::string lockFile() const { return dataFile() + ".wpi"; }
};

TEST_P(WriteRefusals, LeaveNoLockAndNothingWritten)
{
    const RefusalCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    db->flushCacheAndSaveDB();
    std::string foreign;
    for (std::int32_t id : c.heldElsewhere)
        foreign += (foreign.empty() ? "bert@pc2=" : ",") + std::to_string(id);
    if (!foreign.empty())
        foreign += "\r\n";
    testsupport::writeFileBytes(lockFile(), foreign);
    const TPresenceMark bert(lockFile(), "bert@pc2"); // that workstation is still running
    const std::string before = testsupport::readFileBytes(dataFile());
    {
        std::optional<testsupport::FileSizeLimit> limit;
        if (c.saveFails)
            limit.emplace(before.size());
        c.write(*this);
    }

    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(db->updateNesting(), 0);
    EXPECT_EQ(db->itemsLock()->readOwnEntry(), "");
    EXPECT_EQ(testsupport::readFileBytes(lockFile()), foreign);
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_FALSE(boxes(TMsgDlgType::Error).empty()) << "the refusal is shown";
    // Another workstation gets the write access at once.
    FileLock probe;
    EXPECT_EQ(probe.acquire(dataFile() + ".wpf"), LockOutcome::Acquired);
}

const RefusalCase kCases[] = {
    {"UserSaveRefusedAtTheRecordLock",
     {3},
     false,
     nullptr,
     [](WriteRefusals& t) {
         const TUserSaveOutcome out = SaveUser(t.database(), t.existingUser(3, "Bernhard"), t.auth);
         EXPECT_EQ(out.result, TUserSaveResult::LockRefused);
     }},
    {"RightsChangeRefusedForTheLastAdministrator",
     {},
     false,
     nullptr,
     [](WriteRefusals& t) {
         TUserInput input = t.existingUser(2, "anna");
         input.rightsChanged = true;
         input.pendingRights = BuildRightsString(2, RightsLevelsFilled(UaNo));
         EXPECT_EQ(SaveUser(t.database(), input, t.auth).result, TUserSaveResult::AdminsLost);
     }},
    {"UserDeleteRefusedAtTheRecordLock",
     {3},
     false,
     nullptr,
     [](WriteRefusals& t) { EXPECT_EQ(DeleteUser(t.database(), 3, 2), TUserDeleteResult::Refused); }},
    // The record itself is locked here; the removal of its links is refused on the second partner.
    {"DeleteRefusedOnTheSecondLinkedRecord",
     {5},
     false,
     [](WriteRefusals& t) {
         t.database().link(3, 4, 1, 2);
         t.database().link(3, 5, 1, 2);
     },
     [](WriteRefusals& t) { EXPECT_FALSE(t.database().deleteRecordLocked(3)); }},
    {"FirstPasswordRefusedAtTheRecordLock",
     {3},
     false,
     nullptr,
     [](WriteRefusals& t) { EXPECT_NE(SetFirstPassword(t.database(), 3, "geheim123", "geheim123"), ""); }},
    {"FormNumberRefusedAtTheSettingsRecord",
     {1},
     false,
     [](WriteRefusals& t) { t.database().setField(1, "FormSeqNo", "41"); },
     [](WriteRefusals&) { EXPECT_EQ(NextFormSeqNo(true), 0); }},
    // The save breaks off: the old file stays, and the error says so.
    {"UserSaveWhoseWriteBreaksOff",
     {},
     true,
     nullptr,
     [](WriteRefusals& t) {
         EXPECT_EQ(SaveUser(t.database(), t.existingUser(3, "Bernhard von Tannenberg"), t.auth).result,
                   TUserSaveResult::SaveRefused); // the page goes on editing
         EXPECT_TRUE(t.database().isModified());  // kept for the next save
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, WriteRefusals, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

} // namespace
