// Field operations over every record of a kind: the operations, the conditions, the codes the tool takes and the
// rights it needs.
#include "BulkToolFixture.h"

#include "admin/FieldOperations.h"
#include "store/ItemKinds.h"

namespace admintest
{
namespace
{

// Runs RunFieldOperation on a small database and checks what moving, copying, assigning and
// removing do to stored fields, and when the call returns false and leaves the data alone. Records
// are planted through db and saved with flushCacheAndSaveDB before the operation runs; results are
// read back with getField. A refusal shows up as a false return together with unchanged fields, a
// dialog text or a count of errors. The rights tests switch entries in the shared gUserAuth, so
// the order of those switches decides what each later call proves.
class FieldOperationsTest : public BulkToolTest
{
protected:
    // Leaves the value and the condition members at their defaults; tests that need them set them
    // on the returned copy.
    TFieldOperationRequest op(TFieldOperation operation, const std::string& source, const std::string& destination,
                              std::uint8_t kind = kKindPerson)
    {
        TFieldOperationRequest r;
        r.kind = kind;
        r.operation = operation;
        r.source = source;
        r.destination = destination;
        return r;
    }
};

TEST_F(FieldOperationsTest, MovingIncludesDeletedRecords)
{
    const std::int32_t active = named(kKindPerson, "A");
    db.setField(active, "Abt", "Einkauf");
    const std::int32_t deleted = named(kKindPerson, "B");
    db.setField(deleted, "Abt", "Verkauf");
    ASSERT_TRUE(db.deleteRecord(deleted));
    const std::int32_t key = named(kKindKey, "K");
    db.setField(key, "Abt", "bleibt");
    db.flushCacheAndSaveDB();
    // The source is typed with blanks around it and must still find "Abt", so the code is trimmed
    // before use.
    EXPECT_TRUE(RunFieldOperation(op(TFieldOperation::Move, " Abt ", "Abteilung2")));
    EXPECT_EQ(db.getField(active, "Abteilung2"), "Einkauf");
    EXPECT_EQ(db.getField(deleted, "Abteilung2"), "Verkauf");
    EXPECT_EQ(db.getField(active, "Abt"), "");
    // The key carries the same field but is of another kind, so it shows that the operation stays
    // within the requested one.
    EXPECT_EQ(db.getField(key, "Abt"), "bleibt");
    EXPECT_EQ(reopened()->getField(deleted, "Abteilung2"), "Verkauf");
}

TEST_F(FieldOperationsTest, ConditionsCompareExactly)
{
    const std::int32_t three = keyIn("K1", 3);
    // 30 begins with the wanted 3, so a comparison by prefix or substring would write to this
    // record too.
    const std::int32_t thirty = keyIn("K2", 30);
    const std::int32_t none = named(kKindKey, "K3");
    db.flushCacheAndSaveDB();
    TFieldOperationRequest assign = op(TFieldOperation::Assign, "", "r", kKindKey);
    assign.value = "drei";
    assign.ifEquals = true;
    assign.conditionField = "ks";
    assign.conditionValue = "3";
    EXPECT_TRUE(RunFieldOperation(assign));
    EXPECT_EQ(db.getField(three, "r"), "drei");
    EXPECT_EQ(db.getField(thirty, "r"), "");
    EXPECT_EQ(db.getField(none, "r"), "");

    TFieldOperationRequest notEmpty = op(TFieldOperation::Assign, "", "x", kKindKey);
    notEmpty.value = "1";
    notEmpty.ifDiffers = true;
    // conditionValue is not set here, so "differs" means "has some content": 3 and 30 pass, while
    // the key without "ks" is left out.
    notEmpty.conditionField = "ks";
    EXPECT_TRUE(RunFieldOperation(notEmpty));
    EXPECT_EQ(db.getField(three, "x"), "1");
    EXPECT_EQ(db.getField(thirty, "x"), "1");
    EXPECT_EQ(db.getField(none, "x"), "") << "absent counts as empty";
}

TEST_F(FieldOperationsTest, RemoveIgnoresTheDestinationAndCopyKeepsTheSource)
{
    const std::int32_t person = named(kKindPerson, "A");
    db.setField(person, "Abt", "Einkauf");
    db.setField(person, "tel", "123");
    db.flushCacheAndSaveDB();
    EXPECT_TRUE(RunFieldOperation(op(TFieldOperation::Copy, "Abt", "Abt2")));
    EXPECT_EQ(db.getField(person, "Abt"), "Einkauf");
    EXPECT_EQ(db.getField(person, "Abt2"), "Einkauf");
    // The destination holds a blank, an equals sign and a comma, each of which is refused for an
    // assignment. Remove succeeds because it does not look at it.
    EXPECT_TRUE(RunFieldOperation(op(TFieldOperation::Remove, "tel", "bad code=,")));
    EXPECT_EQ(db.getField(person, "tel"), "");
}

TEST_F(FieldOperationsTest, LongSourceAndConditionCodesAreReadCut)
{
    // A field code of exactly the maximum length. The source with "xyz" added and the condition
    // field with "q" added match it only after being cut back; uncut, neither would find the field
    // and "ziel" would stay empty.
    const std::string longest(kMaxFieldCodeLength, 'f');
    const std::int32_t person = named(kKindPerson, "A");
    db.setField(person, longest, "wert");
    db.flushCacheAndSaveDB();
    TFieldOperationRequest copy = op(TFieldOperation::Copy, longest + "xyz", "ziel");
    copy.ifEquals = true;
    copy.conditionField = longest + "q";
    copy.conditionValue = "wert";
    EXPECT_TRUE(RunFieldOperation(copy));
    EXPECT_EQ(db.getField(person, "ziel"), "wert");
}

TEST_F(FieldOperationsTest, CodesThatBreakRecordsOrLinksAreRefused)
{
    const std::int32_t person = named(kKindPerson, "A");
    db.flushCacheAndSaveDB();
    const std::string before = lineOf(person);
    // Besides blanks, separators, quotes and non-ASCII letters, the reserved codes "i" and "c" are
    // refused, and so are "l" or "o" followed by digits.
    const char* const bad[] = {"", " ", "a=b", "a,b", "a b", "\"q\"", "x\ty", "i", "c", "l4", "l12", "o4", "ä"};
    for (const char* code : bad) {
        TFieldOperationRequest assign = op(TFieldOperation::Assign, "", code);
        assign.value = "1";
        EXPECT_FALSE(RunFieldOperation(assign)) << code;
        EXPECT_EQ(dialogs.last().text, "Please enter a field") << code;
    }
    // Comparing the person's whole line catches a write under any code, not just those in the
    // list.
    EXPECT_EQ(lineOf(person), before);
    // The near misses of the reserved codes: "l4" is refused, but "l" alone and "lx" are ordinary
    // fields, as is "n2".
    for (const char* good : {"l", "lx", "o", "old", "k603", "Abt_2", "n2"})
        EXPECT_TRUE(IsEditableFieldCode(good)) << good;

    TFieldOperationRequest condition = op(TFieldOperation::Move, "Abt", "Abt2");
    condition.ifEquals = true;
    EXPECT_FALSE(RunFieldOperation(condition)) << "a ticked condition needs its field";
    EXPECT_FALSE(RunFieldOperation(op(TFieldOperation::Move, "", "Abt2")));
    EXPECT_FALSE(RunFieldOperation(op(TFieldOperation::Copy, "Abt", "")));
}

TEST_F(FieldOperationsTest, UsersRightsAndPasswordsNeedTheUsersRight)
{
    db.setField(U, "pw", "digest");
    db.flushCacheAndSaveDB();
    gUserAuth->Levels[UserCanEditUsers] = UaNo;
    // The kind is persons, yet the field "pw" asks for the users' right: the source code counts as
    // well as the kind.
    EXPECT_FALSE(RunFieldOperation(op(TFieldOperation::Copy, "pw", "r", kKindPerson)));
    TFieldOperationRequest users = op(TFieldOperation::Assign, "", "r", 1);
    users.value = "x";
    EXPECT_FALSE(RunFieldOperation(users));
    EXPECT_EQ(db.getField(U, "r"), "");
    EXPECT_EQ(errors().size(), 2u);

    gUserAuth->Levels[UserCanEditPersons] = UaNo;
    EXPECT_FALSE(RunFieldOperation(op(TFieldOperation::Copy, "Abt", "Abt2", kKindPerson)));
    // The users' right is still withdrawn here, so success shows that an ordinary person field
    // needs the persons' right alone.
    gUserAuth->Levels[UserCanEditPersons] = UaYesAll;
    EXPECT_TRUE(RunFieldOperation(op(TFieldOperation::Copy, "Abt", "Abt2", kKindPerson)));
}

TEST_F(FieldOperationsTest, TheSettingsRecordNeedsTheSettingsRight)
{
    const std::int32_t settings = db.getSettingsRecord(true);
    ASSERT_NE(settings, 0);
    db.setField(settings, "SaveMethod", "1");
    db.flushCacheAndSaveDB();
    gUserAuth->Levels[UserCanSettings] = UaNo;
    // The empty destination cannot be the cause of the refusal, since the same request succeeds
    // below once the right is back.
    EXPECT_FALSE(RunFieldOperation(op(TFieldOperation::Remove, "SaveMethod", "", 12)));
    EXPECT_EQ(db.getField(settings, "SaveMethod"), "1");
    EXPECT_EQ(errors().size(), 1u);
    gUserAuth->Levels[UserCanSettings] = UaYesAll;
    EXPECT_TRUE(RunFieldOperation(op(TFieldOperation::Remove, "SaveMethod", "", 12)));
    EXPECT_EQ(db.getField(settings, "SaveMethod"), "");
}

} // namespace
} // namespace admintest
