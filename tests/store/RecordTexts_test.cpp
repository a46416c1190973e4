/*
 * Checks the texts made from a whole record: the change report, which compares a logged line with
 * the record in the database, and the record text and line for display. SetUp stores one key
 * record, and loggedWith derives changed versions of its line, so each difference is known
 * exactly. Stored values are encoded, so the expected texts are built with the same encoding.
 */
#include "RecordTestSupport.h"

#include "foundation/StringList.h"
#include "store/ChangeEntries.h"
#include "store/StoredValue.h"

namespace
{

class RecordTextsTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        id = db.newNamedRecord(4, "S1", "");
        db.setField(id, "r", "alt");
        db.setKeySystem(id, 3);
        db.addLinkOneWay(id, 12, 6);
        // Written back here so that the tests start from a stored line.
        db.flushCache();
    }
    void TearDown() override
    {
        // Each report line carries a TChangeEntry object, so these are cleared while the list
        // still exists.
        ClearChangeEntries(report);
        RecordTest::TearDown();
    }
    // The record's line with one item changed (nullptr removes it), as the change log would hold it.
    std::string loggedWith(const char* key, const char* value)
    {
        TQStringList items;
        items.setCommaText(lineOf(id));
        if (value)
            items.setValueX(key, encodeStoredValue(std::string_view(value)));
        else
            items.deleteValue(key);
        return items.commaText();
    }
    std::string stored(const char* value) { return encodeStoredValue(std::string_view(value)); }

    std::int32_t id = 0;
    TStringList report;
};

TEST_F(RecordTextsTest, ChangeReportNamesNewRemovedAndFormerValues)
{
    struct Case {
        std::string logged;
        std::string expected;
    };
    const std::string r = stored("alt");
    // The logged line is the newer state and the database holds the former one. A removed field is
    // marked as such, a changed one shows both values, and a field the record lacks has no r_old
    // counterpart. Equal lines give an empty text.
    const Case cases[] = {
        {lineOf(id), ""},
        {loggedWith("r", nullptr), "r=(entfernt),r_old=" + r},
        {loggedWith("r", "neu"), "r=" + stored("neu") + ",r_old=" + r},
        {loggedWith("n2", "B"), "n2=" + stored("B")},
    };
    for (const Case& c : cases) {
        // Each call appends one line, even when nothing differs, so the last line belongs to the
        // current case.
        db.reportChange(report, 45000.5, id, c.logged, 7);
        TStringList expected;
        // Both sides pass through comma text, so a difference in quoting alone cannot fail the
        // comparison.
        expected.setCommaText(c.expected);
        TStringList got;
        got.setCommaText(report[report.count() - 1]);
        EXPECT_EQ(got.commaText(), expected.commaText()) << c.logged;
    }
    // This entry stems from the first case, which had no differences, and still carries record,
    // user and time.
    auto* entry = static_cast<TChangeEntry*>(report.objects(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->recordId, id);
    EXPECT_EQ(entry->userId, 7);
    EXPECT_EQ(entry->kind, 4);
    EXPECT_EQ(entry->keySystem, 3);
    EXPECT_DOUBLE_EQ(entry->time, 45000.5);
}

TEST_F(RecordTextsTest, ChangeReportOfAMissingRecordCountsEveryFieldAsNew)
{
    // Id 500 does not exist, so kind 6 can only come from the logged c=6. The first character of
    // the stored value is cut off and given as a reference instead.
    db.reportChange(report, 1.0, 500, "i=500,c=6,v=0,n=" + stored("Z") + ",r=&#30;" + stored("a&b").substr(1), 0);
    TStringList got;
    got.setCommaText(report[0]);
    EXPECT_EQ(got.count(), 3);
    EXPECT_EQ(got.value("n"), stored("Z"));
    EXPECT_EQ(decodeStoredValue(got.value("r")), "a&b"); // the logged marker reference is the marker again
    EXPECT_EQ(static_cast<TChangeEntry*>(report.objects(0))->kind, 6);
}

TEST_F(RecordTextsTest, RecordTextShowsPlainFieldsAsStored)
{
    std::string text;
    // With true the values are decoded, so n reads S1; with false, below, they stay encoded.
    ASSERT_TRUE(db.getRecordText(id, true, text));
    EXPECT_NE(text.find("i=1\r\nc=4\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nn=S1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nks=3\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nl6=12\r\n"), std::string::npos); // not run through the reverse shift
    EXPECT_TRUE(text.ends_with("\r\n"));

    ASSERT_TRUE(db.getRecordText(id, false, text));
    EXPECT_NE(text.find("\r\nn=" + stored("S1") + "\r\n"), std::string::npos);

    ASSERT_TRUE(db.purgeRecord(id));
    // A purged id still has a text, whereas the unknown id 77 returns false and empties the text
    // left from the call before.
    ASSERT_TRUE(db.getRecordText(id, true, text));
    EXPECT_NE(text.find("co=4\r\n"), std::string::npos);
    EXPECT_NE(text.find("ui=0\r\n"), std::string::npos);
    EXPECT_FALSE(db.getRecordText(77, true, text));
    EXPECT_EQ(text, "");

    db.setField(id, "n", "x"); // unsaved changes are part of the line
    std::string line;
    ASSERT_TRUE(db.getRecordLine(id, line));
    EXPECT_TRUE(line.ends_with(",n=" + stored("x")));
}

TEST(MonthKeyTest, YearHyphenTwoDigitMonth)
{
    // The leading zero makes the keys sort by time as plain text: 2024-05 comes before 2024-11.
    EXPECT_EQ(MonthKey(2024, 5), "2024-05");
    EXPECT_EQ(MonthKey(2024, 11), "2024-11");
}

} // namespace
