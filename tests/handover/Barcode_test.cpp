// Barcodes: which codes are looked up and what the look-up answers, saving a code under the store's protocol so
// that two workstations cannot give one code twice, and who may edit the code of a record found by look-up.
#include "TransferFixture.h"

#include "foundation/TextChars.h"
#include "handover/BarcodeUnit.h"
#include "store/ItemKinds.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace handovertest;

// Gives K a seven-character code and K2 a six-character one. They lie on either side of the length
// from which a code is looked up, so K2's code is stored yet still answered as too short.
class BarcodeTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        db.setField(K, "bc", "ABC1234");
        db.setField(K2, "bc", "123456");
        // Written to the file because later tests read the codes back through reopened(), which
        // does not see changes held only in this open database.
        db.flushCacheAndSaveDB();
    }
};

struct LookupCase {
    const char* name;
    const char* code;
    bool forK2; // the window shows K2, else look-up use
    TBarcodeLookup answer;
    bool foundK;
};

class BarcodeLookupTest : public BarcodeTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(BarcodeLookupTest, Answers)
{
    const LookupCase& c = GetParam();
    // Starts at -1, neither a record nor the 0 expected for "none", so the test proves that the
    // look-up sets it even when it refuses the code.
    std::int32_t found = -1;
    EXPECT_EQ(LookUpBarcode(c.code, c.forK2 ? K2 : 0, found), c.answer);
    EXPECT_EQ(found, c.foundK ? K : (c.answer == TBarcodeLookup::ShownRecord ? K2 : 0));
}

// Length is judged after trimming: "  ABC123  " has ten characters but six remain, so it is too
// short. With K2 shown, K's code answers OtherRecord and still reports K as the record found.
const LookupCase kLookups[] = {
    {"SixCharactersNeverLookedUp", "123456", false, TBarcodeLookup::TooShort, false},
    {"SixAfterTrimming", "  ABC123  ", false, TBarcodeLookup::TooShort, false},
    {"SevenCharactersFound", "ABC1234", false, TBarcodeLookup::Found, true},
    {"LetterCaseIgnored", "abc1234", false, TBarcodeLookup::Found, true},
    {"Unknown", "ABC1235", false, TBarcodeLookup::Unknown, false},
    {"AnotherRecordsCode", "ABC1234", true, TBarcodeLookup::OtherRecord, true},
    {"FreeForTheShownRecord", "XYZ9876", true, TBarcodeLookup::Unknown, false},
};
INSTANTIATE_TEST_SUITE_P(Codes, BarcodeLookupTest, ::testing::ValuesIn(kLookups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeTest, TheShownRecordsOwnCodeChangesNothing)
{
    // Set without saving, so the look-up has to answer from the open database. The typed code
    // differs in letter case and must still count as K2's own.
    db.setField(K2, "bc", "OWN12345");
    std::int32_t found = 0;
    EXPECT_EQ(LookUpBarcode("own12345", K2, found), TBarcodeLookup::ShownRecord);
}

TEST_F(BarcodeTest, SavingStoresTheTrimmedCodeInTheFileAndReleasesEverything)
{
    EXPECT_EQ(SaveBarcode(K2, "  NEW7777 "), TBarcodeSaveResult::Saved);
    EXPECT_EQ(reopened()->getField(K2, "bc"), "NEW7777");
    // The write access taken for the save must be given back, otherwise this workstation would
    // keep the others from writing.
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(SaveBarcode(K2, ""), TBarcodeSaveResult::Saved) << "an empty code removes the code";
    EXPECT_EQ(reopened()->getField(K2, "bc"), "");
}

TEST_F(BarcodeTest, ACodeAnotherRecordCarriesIsRefused)
{
    // Differs from K's "ABC1234" only in letter case, so the check for duplicates has to ignore
    // case just as the look-up does.
    EXPECT_EQ(SaveBarcode(K2, "abc1234"), TBarcodeSaveResult::InUse);
    EXPECT_EQ(reopened()->getField(K2, "bc"), "123456");
    EXPECT_FALSE(db.hasWriteAccess());
}

TEST_F(BarcodeTest, TwoWorkstationsCannotGiveOneCodeTwice)
{
    // The other workstation gave K3 the code after this one looked it up as free.
    std::int32_t found = 0;
    ASSERT_EQ(LookUpBarcode("SAME7777", K2, found), TBarcodeLookup::Unknown);
    {
        auto other = reopened();
        other->setField(K3, "bc", "SAME7777");
        other->flushCacheAndSaveDB();
    }
    // K3's code is in the file but was never set in this open database. The save can refuse it
    // only by checking the current file contents, not the earlier look-up's answer.
    EXPECT_EQ(SaveBarcode(K2, "SAME7777"), TBarcodeSaveResult::InUse);
    auto after = reopened();
    EXPECT_EQ(after->getField(K2, "bc"), "123456");
    EXPECT_EQ(after->getField(K3, "bc"), "SAME7777");
}

TEST_F(BarcodeTest, ARecordDeletedMeanwhileIsNotWritten)
{
    {
        auto other = reopened();
        ASSERT_TRUE(other->deleteRecord(K2));
        other->flushCacheAndSaveDB();
    }
    EXPECT_EQ(SaveBarcode(K2, "NEW7777"), TBarcodeSaveResult::Refused);
    // The old code can still be read from the deleted record, which shows that the refused save
    // left its fields alone.
    EXPECT_EQ(reopened()->getField(K2, "bc"), "123456");
}

struct EditRightCase {
    const char* name;
    int record; // 0 key, 1 key ring, 2 person, 3 door
    TUserAuthIndex deniedArea;
    bool allowed;
};

class BarcodeEditRightTest : public BarcodeTest, public ::testing::WithParamInterface<EditRightCase>
{
};

TEST_P(BarcodeEditRightTest, FollowsTheRightOfTheRecordsKind)
{
    const EditRightCase& c = GetParam();
    const std::int32_t door = named(kKindDoor, "T");
    const std::int32_t records[] = {K, R, P, door};
    // Only the one area is denied. Denying the other kind's right in the allowed cases shows that
    // a key or ring does not depend on the person right, nor a person on the key right.
    gUserAuth->Levels[c.deniedArea] = UaNo;
    EXPECT_EQ(BarcodeEditAllowed(records[c.record]), c.allowed);
    // The door is refused without a message: no right would help there, so the error list stays
    // empty although the answer is false.
    EXPECT_EQ(errors().empty(), c.allowed || c.record == 3) << "a refused right is shown";
}

const EditRightCase kEditRights[] = {
    {"KeyWithKeyRight", 0, UserCanEditPersons, true},      {"KeyWithoutKeyRight", 0, UserCanEditKeys, false},
    {"KeyRingWithoutKeyRight", 1, UserCanEditKeys, false}, {"KeyRingWithKeyRight", 1, UserCanEditPersons, true},
    {"PersonWithPersonRight", 2, UserCanEditKeys, true},   {"PersonWithoutPersonRight", 2, UserCanEditPersons, false},
    {"DoorNeverEditable", 3, UserCanPrint, false},
};
INSTANTIATE_TEST_SUITE_P(Rights, BarcodeEditRightTest, ::testing::ValuesIn(kEditRights),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
