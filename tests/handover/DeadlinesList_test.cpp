// The deadlines page's content on the scenario database: the limit day, leavers, departments, order and the
// message when nothing is due.
#include "TransferFixture.h"

#include "handover/DeadlinesList.h"

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// Issues keys through real transfer orders and then lists the holdings that are due, either by one
// of the page's choices or by a typed date. Rows and Holdings of a result run in parallel, so the
// tests identify a row by the key or holder of the holding at its index. The dates depend on the
// fixture's fixed day: a seven-day limit that includes 27 February 2025 but not the 28th puts
// today at 20 February.
class DeadlinesTest : public TransferFixture
{
protected:
    // Issues one of key to holder with a deadline ("yyyy-mm-dd" packed; 0 none).
    void issue(std::int32_t key, TTransferEndpoint to, TPackedDate deadline, const std::string& marking = {})
    {
        // The order takes the piece from stock, and its deadline and marking must be set before it
        // is executed. A failed ASSERT here leaves only this helper, so the test itself would go
        // on.
        auto o = order(tmIssue, key, {kEndpointStock, 0}, to);
        o->Deadline = deadline;
        o->Marking = marking;
        ASSERT_TRUE(ExecuteTransferOrder(o.get()));
    }
    // Index -1 means that the text holds a typed date.
    TDeadlinesResult list(int index, const std::string& text = {}, const std::string& department = {})
    {
        return ListDeadlines({index, text, department});
    }
};

TEST_F(DeadlinesTest, ADeadlineOnTheLimitIsDueOneADayLaterIsNot)
{
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 27));
    issue(K2, {kEndpointPerson, P2}, packDate(2025, 2, 28));
    const TDeadlinesResult week = list(kDeadlinesSevenDays);
    ASSERT_EQ(week.Rows.size(), 1u);
    EXPECT_EQ(week.Holdings->at(0)->item, K);
    EXPECT_EQ(list(-1, "28.02.2025").Rows.size(), 2u) << "a typed date is the limit";
    // Both deadlines lie after today, so the short list is empty and so is the count below, which
    // uses today as its limit.
    EXPECT_EQ(list(kDeadlinesToday).Rows.size(), 0u);
    EXPECT_EQ(CountDueHoldings(), 0) << "the page's choice does not count";
}

TEST_F(DeadlinesTest, RowsComeSortedByDeadlineWithTheirTexts)
{
    // The later deadline is issued first, so rows in the order of issue would fail.
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 19), "A7");
    issue(K2, {kEndpointPerson, P2}, packDate(2025, 2, 10));
    const TDeadlinesResult today = list(kDeadlinesToday);
    ASSERT_EQ(today.Rows.size(), 2u);
    EXPECT_EQ(today.Holdings->at(0)->item, K2);
    EXPECT_EQ(today.Rows[1].Key, db.getDisplayName(K) + " (A7)");
    EXPECT_EQ(today.Rows[1].Quantity, "1");
    EXPECT_EQ(today.Rows[1].Deadline, isoDateToDisplayText("2025-02-19"));
    EXPECT_EQ(CountDueHoldings(), 2);
}

TEST_F(DeadlinesTest, ALeaverShowsAllButTheLostHoldings)
{
    // Neither holding has a deadline. K is listed only because its holder has left, and K2 stays
    // out because it is booked as lost, although under the same person.
    issue(K, {kEndpointPerson, P}, 0);
    issue(K2, {kEndpointLost, P}, 0);
    db.setField(P, "Out", "2025-02-01");
    db.flushCacheAndSaveDB();
    const TDeadlinesResult today = list(kDeadlinesToday);
    ASSERT_EQ(today.Rows.size(), 1u);
    EXPECT_EQ(today.Holdings->at(0)->item, K);
}

TEST_F(DeadlinesTest, ADepartmentKeepsKeyRingHoldings)
{
    db.setField(P, "Abt", "Bau");
    db.setField(P2, "Abt", "Verwaltung");
    db.flushCacheAndSaveDB();
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 1));
    issue(K2, {kEndpointPerson, P2}, packDate(2025, 2, 1));
    issue(K3, {kEndpointKeyRing, R}, packDate(2025, 2, 1));
    // The lower-case "bau" has to match the stored "Bau".
    const TDeadlinesResult bau = list(kDeadlinesToday, {}, "bau");
    // K stays through the department of P and K3 because a key ring passes the filter; K2 goes,
    // since P2 belongs to another department.
    ASSERT_EQ(bau.Rows.size(), 2u);
    for (int i = 0; i < bau.Holdings->count(); ++i)
        EXPECT_NE(bau.Holdings->at(i)->holderId, P2);
    // All deadlines are equal, so the test does not rely on which of the two rows comes first.
    const TOwnerInfo* ring = bau.Holdings->at(0)->holderId == R ? bau.Holdings->at(0) : bau.Holdings->at(1);
    EXPECT_TRUE(CanGoToKeyOf(ring));
    EXPECT_FALSE(CanGoToHolderOf(ring));
    // The count ignores the department filter and still includes the holding of P2.
    EXPECT_EQ(CountDueHoldings(), 3);
}

TEST_F(DeadlinesTest, NothingDueGivesTheMessageOfTheChoice)
{
    const TDeadlinesResult week = list(kDeadlinesSevenDays);
    EXPECT_TRUE(week.Rows.empty());
    EXPECT_EQ(week.NoResultText, "bis in 7 Tagen keine Fristüberschreitung gefunden");
    EXPECT_EQ(list(kDeadlinesToday).NoResultText, "bis heute keine Fristüberschreitung gefunden");
    const TDeadlinesResult typed = list(kDeadlinesTypedDate, TodayDeadlineText());
    // A valid typed date comes back as index -1, without a message even though nothing is due.
    EXPECT_EQ(typed.DaysIndex, -1);
    EXPECT_TRUE(typed.NoResultText.empty());
    const TDeadlinesResult bad = list(-1, "kein Datum");
    EXPECT_EQ(bad.DaysIndex, kDeadlinesToday) << "a bad typed date falls back to today";
}

} // namespace
