// Details of the handover's history line, the run's notice of backdated handovers, and the date-and-time input.
#include "TransferFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

class TransferHistoryTest : public TransferFixture
{
};

TEST_F(TransferHistoryTest, ALineGoesToTheLogOfItsHandoverYear)
{
    // The clock stands in February 2025, so only the order's own date can lead to the 2024 log.
    auto o = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}, 1, packDate(2024, 12, 30));
    ASSERT_TRUE(ExecuteTransferOrder(o.get()));
    const auto lines2024 = historyLines(2024);
    ASSERT_EQ(lines2024.size(), 1u);
    // Without a DateTimeText on the order, "d" holds the bare date and no time.
    EXPECT_EQ(itemsOf(lines2024[0])["d"], "2024-12-30");
    EXPECT_TRUE(historyLines(2025).empty());
}

TEST_F(TransferHistoryTest, TheItemCarriesClassFourAlsoForAKeyRing)
{
    // R has no "total", so ordering 2 onto a count of 0 must give 2/2.
    db.setField(R, "cnt", "0");
    auto o = order(tmOrder, R, {kEndpointSupplier, 0}, {kEndpointStock, 0}, 2);
    ASSERT_TRUE(ExecuteTransferOrder(o.get()));
    std::string head;
    // R is a record of class 14, but in the role of the item handed over it is written with class
    // 4.
    HistoryHead(head, 4, R, "R");
    EXPECT_EQ(lastHistoryItems()["o"], head);
    EXPECT_EQ(lastHistoryItems()["stock"], "2/2");
}

TEST_F(TransferHistoryTest, TheBackdatingNoticeRisesOnlyAtASecondEarlierBackdatedOrder)
{
    struct Step {
        TPackedDate date;
        TPackedDate earliest;
        int flag;
    };
    // The rows build on each other through the session, so their order matters. 2025-02-10 sets
    // the earliest date, 2025-02-15 leaves it alone, and 2025-02-01 undercuts it and raises the
    // flag.
    const std::vector<Step> steps = {
        {packDate(2025, 2, 20), 0, 0},                     // today
        {packDate(2025, 2, 10), packDate(2025, 2, 10), 0}, // the first backdated one
        {packDate(2025, 2, 15), packDate(2025, 2, 10), 0}, // backdated, but later
        {packDate(2025, 2, 1), packDate(2025, 2, 1), 1},   // earlier still
        {packDate(2025, 1, 20), packDate(2025, 1, 20), 1}, // stays raised
    };
    for (const Step& s : steps) {
        auto o = order(tmOrder, K, {kEndpointSupplier, 0}, {kEndpointStock, C}, 1, s.date);
        ASSERT_TRUE(ExecuteTransferOrder(o.get()));
        EXPECT_EQ(handoverSession().EarliestBackdate, s.earliest) << packedDateToIsoText(s.date);
        EXPECT_EQ(handoverSession().BackdateNoticeFlag, s.flag) << packedDateToIsoText(s.date);
    }
}

struct DateTimeCase {
    const char* text;
    bool ok;
    TPackedDate date;
    std::string dateTime;
};

class ParseDateTimeTest : public ::testing::TestWithParam<DateTimeCase>
{
};

TEST_P(ParseDateTimeTest, ReadsDateAndOptionalTime)
{
    const DateTimeCase& c = GetParam();
    // Both start with values no case expects, so a parser that reports success without writing
    // them is caught. After a refusal they are not looked at.
    TPackedDate date = -1;
    std::string dateTime = "alt";
    EXPECT_EQ(ParseDateTimeText(c.text, date, dateTime), c.ok);
    if (c.ok) {
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(dateTime, c.dateTime);
    }
}

// The hour may have one digit and is padded, 9:05 to 09:05, but minutes need two, so 9:5 is
// refused. A dot may part hour and minutes, and extra blanks do no harm. A date alone leaves the
// date-and-time text empty.
const DateTimeCase kDateTimes[] = {
    {"10.02.2025", true, packDate(2025, 2, 10), ""},
    {"10.02.2025 9:05", true, packDate(2025, 2, 10), "2025-02-10" + kNbsp + "09:05"},
    {"10.02.2025  14.30 ", true, packDate(2025, 2, 10), "2025-02-10" + kNbsp + "14:30"},
    {"10.02.2025 25:00", false, 0, ""},
    {"30.02.2025", false, 0, ""},
    {"29.02.2024 8:00", true, packDate(2024, 2, 29), "2024-02-29" + kNbsp + "08:00"},
    {"10.02.2025 9:5", false, 0, ""},
    {"10.02.2025 mittags", false, 0, ""},
    {"02.2025", false, 0, ""},
    {"", false, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, ParseDateTimeTest, ::testing::ValuesIn(kDateTimes));

TEST(DateOfDateText, ThePartBeforeTheFirstBlank)
{
    EXPECT_EQ(DateOfDateText("10.02.2025 9:05"), packDate(2025, 2, 10));
    EXPECT_EQ(DateOfDateText("10.02.2025"), packDate(2025, 2, 10));
    // An incomplete date yields 0.
    EXPECT_EQ(DateOfDateText("02.2025"), 0);
}

} // namespace
