// Handover rows of the table import: dates, kind words, constellations, the check pass's errors, the orders of the
// import pass, the cabinet of an order and the handover rights, over a client in a temporary folder. The handover
// engine is a recorder here; tests/import/ui runs the real one.
#include "store/CoreModelTestSupport.h"

#include "foundation/DateUnit.h"
#include "import/ImportHandoverRows.h"
#include "shell/Services.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

// Records the handovers it is asked to carry out; refuses the key named in refuseKey with a text. Asked, it also
// notes the key's stock as the order found it.
class TRowTransfers : public IImportTransfers
{
public:
    // The return value and the failure text travel together: a refusal fills the text for the
    // row's error, and success leaves it untouched.
    TImportTransferResult ExecuteImportTransfer(const TImportTransfer& transfer, std::string& failure) override
    {
        // Called before the refusal test, so a test also sees the stock of an order that is then
        // refused. The empty default must be tested first, since calling an empty std::function
        // throws.
        if (stockSeen)
            stockSeen(transfer.Key);
        if (transfer.Key == refuseKey) {
            failure = "Der Datensatz wird bearbeitet von anna@pc2";
            return TImportTransferResult::Refused;
        }
        done.push_back(transfer);
        return TImportTransferResult::Done;
    }
    // Holds carried-out orders only, in call order; a refused one never gets here. The fixture's
    // recorder lives through a whole test, so table tests clear this before each case.
    std::vector<TImportTransfer> done;
    // The default of -1 is meant to match no key; a test sets it back to -1 to let orders through
    // again.
    std::int32_t refuseKey = -1;
    std::function<void(std::int32_t key)> stockSeen;
};

// Saves and restores the date order the profile applies.
class DayFirstDates
{
public:
    // The initialisers copy the three globals before the body changes them, so the destructor puts
    // back what was set before this object existed.
    DayFirstDates() : m_order(gDateOrder), m_sep(gDateSep), m_text(gPackedDateToText)
    {
        // Without a day-first order "03.05.2021" could be read as 5 March, and the expected dates
        // below would depend on what ran earlier in the process.
        setDateFormatFromSample("DD.MM.YYYY");
    }
    // The format is global state, so a test that left it changed would alter date reading and date
    // text for later tests in the same process.
    ~DayFirstDates()
    {
        gDateOrder = m_order;
        gDateSep = m_sep;
        gPackedDateToText = m_text;
    }

private:
    char m_order, m_sep;
    PackedDateFormatter m_text;
};

// Gives each test fresh records, a user with every right and a recorder in place of the engine.
// Tests describe a row by cell texts and record ids, run it, then compare the returned error and
// the recorded orders.
class HandoverRowsTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // Starts from a clean session, because the login and the rights set further down are
        // shared state and not members of the fixture.
        resetSession();
        K1 = inSystem(4, "K1", 1);
        db.setField(K1, "total", "3");
        db.setField(K1, "cnt", "3");
        meier = named(5, "Meier, Hans");
        schulz = named(5, "Schulz, Eva");
        ring = named(14, "Bund 1");
        cabinet = named(8, "Schrank A");
        otherCabinet = named(8, "Schrank B");
        K2 = inSystem(4, "K2", 1);
        // K2 is linked to a cabinet while K1 has none. Orders for K1 therefore keep the plain
        // stock side "2:0", and only the cabinet test meets "3:" and a name.
        db.link(K2, cabinet, 4, 8);
        storeSession().LoggedInUserId = named(1, "U");
        // Every right is granted here, so a refusal in a test comes from the right which that test
        // takes away and not from the login.
        gUserAuth->SetAllLevels(UaYesAll);
    }
    void TearDown() override
    {
        // The session goes first, while the store it refers to is still there; the base class then
        // takes that down.
        resetSession();
        CoreModelTest::TearDown();
    }

    // The import pass over one row, with the recorder installed.
    std::string importRow(const THandoverValues& values, const THandoverParties& parties, bool returnDateMapped = true,
                          const std::set<std::int32_t>* madeWithoutCount = nullptr)
    {
        THandoverRowContext context;
        // Has to be set: the context starts out as a check pass, which the check test relies on by
        // leaving this field alone.
        context.checkOnly = false;
        context.returnDateMapped = returnDateMapped;
        // Handed on as a pointer, so the caller's set must outlive the call. Null means that no
        // key counts as made without a count.
        context.madeWithoutCount = madeWithoutCount;
        std::string error;
        // The recorder is the installed engine only until this function returns, so it must be in
        // place before the row runs.
        const TScopedService<IImportTransfers> installed(&transfers);
        ImportHandoverRow(error, values, parties, context);
        // An empty text means that the row passed, including a row that had nothing to carry out.
        return error;
    }

    // The values are the ids of key, person, key ring and cabinet, then whether the row names a
    // person and whether it names a key ring. The flags are separate from the ids because a name
    // may have no record yet. A seventh value, left out here, marks a key that the import will
    // make.
    THandoverParties keyToPerson(std::int32_t person) const { return {K1, person, 0, 0, true, false}; }

    // One order in a line: kind item source>dest date xquantity sign [cabinet] prev remark marking.
    std::string describe(const TImportTransfer& o) const
    {
        // Id 0 is written as "0" without asking the store for a name, so a side without a record
        // reads "2:0".
        const auto endpoint = [this](std::int32_t status, std::int32_t id) {
            return std::to_string(status) + ":" + (id ? db.getDisplayName(id) : std::string("0"));
        };
        // A sign of zero prints as "-", the same as a negative one. An issue of one piece of K1
        // reads "2 K1 2:0>4:", the person, then "2021-05-03 x1 -".
        std::string text = std::to_string(o.Kind) + " " + db.getDisplayName(o.Key) + " " +
                           endpoint(o.SourceStatus, o.SourceId) + ">" + endpoint(o.DestStatus, o.DestId) + " " +
                           o.DateText + " x" + std::to_string(o.Quantity) + (o.Sign > 0 ? " +" : " -");
        // This part and the ones after it appear only when set, so an expected line without them
        // also proves that the order carries no cabinet, previous date, remark, marking or
        // deadline.
        if (o.Cabinet)
            text += " [" + db.getDisplayName(o.Cabinet) + "]";
        if (!o.PrevDateText.empty())
            text += " prev " + o.PrevDateText;
        if (!o.Remark.empty())
            text += " r=" + o.Remark;
        if (!o.Marking.empty())
            text += " emb=" + o.Marking;
        // The deadline is a packed date in which 0 means none, so it can be tested like a flag.
        if (o.Deadline)
            text += " due " + packedDateToIsoText(o.Deadline);
        return text;
    }
    // Keeps the order of the list, so comparing the result with the expected lines checks the
    // sequence of the orders as well as their content.
    std::vector<std::string> described(const std::vector<TImportTransfer>& orders) const
    {
        std::vector<std::string> lines;
        for (const TImportTransfer& o : orders)
            lines.push_back(describe(o));
        return lines;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the day-first format
    // covers the whole test.
    DayFirstDates dates;
    TRowTransfers transfers;
    std::int32_t K1 = 0, K2 = 0, meier = 0, schulz = 0, ring = 0, cabinet = 0, otherCabinet = 0;
};

// Takes raw cell texts: issue date, return date, kind word and count. Fields not passed stay
// empty, as for an unmapped column; tests that need a remark, flag or deadline set it on the
// result.
THandoverValues values(std::string issue, std::string back, std::string kind = {}, std::string count = {})
{
    THandoverValues v;
    v.transdate = std::move(issue);
    v.backdate = std::move(back);
    v.transtype = std::move(kind);
    v.transcnt = std::move(count);
    return v;
}

TEST_F(HandoverRowsTest, CellDatesStartAtTheirFirstDigitAndMustExist)
{
    // An expected 0 means that no date was read. Words before and after the date are skipped, and
    // "10/05/2021" is read although the format was set with dots. The 29 February pair differs
    // only in the leap year.
    const struct {
        const char* text;
        TPackedDate expected;
    } cases[] = {
        {"03.05.2021", packDate(2021, 5, 3)},
        {"am 3.5.2022 zurück", packDate(2022, 5, 3)},
        {"ca. 10/05/2021", packDate(2021, 5, 10)},
        {"29.02.2024", packDate(2024, 2, 29)},
        {"31.02.2021", 0}, // the day is beyond the month's length
        {"29.02.2023", 0},
        {"31.04.2021", 0},
        {"31.13.2021", 0},
        {"03.05.1912", packDate(1912, 5, 3)}, // the century is the row's business
        {"05.2021", 0},                       // a day is required
        {"zurück", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseImportDate(c.text), c.expected) << c.text;
}

TEST_F(HandoverRowsTest, KindWordsAreFoundUpperCasedAndALaterGroupWins)
{
    // Empty text is open and no error, while text without a known word is unknown, which a row
    // reports. The mixed entries show return winning over issue, and defect and loss each winning
    // over return.
    const struct {
        const char* text;
        THandoverWordKind expected;
    } cases[] = {
        {"", HandoverWordOpen},
        {"Ausgabe", HandoverWordIssue},
        {"issued", HandoverWordIssue},
        {"Distribution", HandoverWordIssue},
        {"Rückgabe", HandoverWordReturn},
        {"rückgabe", HandoverWordReturn}, // "ü" upper-cases to "Ü"
        {"Retoure", HandoverWordReturn},
        {"restitution", HandoverWordReturn},
        {"Ausgabe Rückgabe", HandoverWordReturn},
        {"Rückgabe defekt", HandoverWordDefect},
        {"broken", HandoverWordDefect},
        {"verloren", HandoverWordLost},
        {"Rückgabe, dann verloren", HandoverWordLost},
        {"LOST", HandoverWordLost},
        {"verschenkt", HandoverWordUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandoverKindOfText(c.text), c.expected) << c.text;
}

TEST_F(HandoverRowsTest, ConstellationsOfKeyPersonAndKeyRing)
{
    // KeyAlone is also the answer for a person alone, a ring alone or nothing at all, so it does
    // not prove that there is a key; the row has to test for one itself.
    const struct {
        std::int32_t key, person, ring;
        THandoverConstellation expected;
    } cases[] = {
        {1, 0, 0, THandoverConstellation::KeyAlone},        {1, 1, 0, THandoverConstellation::KeyToPerson},
        {1, 0, 1, THandoverConstellation::KeyOntoKeyRing},  {1, 1, 1, THandoverConstellation::TooManyDetails},
        {0, 1, 1, THandoverConstellation::KeyRingToPerson}, {0, 1, 0, THandoverConstellation::KeyAlone},
        {0, 0, 1, THandoverConstellation::KeyAlone},        {0, 0, 0, THandoverConstellation::KeyAlone},
    };
    for (const auto& c : cases) {
        // Only the ids are set. The named flags keep their defaults, so the answer here rests on
        // which ids are not zero.
        THandoverParties parties;
        parties.key = c.key;
        parties.person = c.person;
        parties.keyRing = c.ring;
        EXPECT_EQ(HandoverConstellation(parties), c.expected) << c.key << c.person << c.ring;
    }
}

// The check pass: the error a row shows, and what it counts.
TEST_F(HandoverRowsTest, CheckPassErrorsAndCounts)
{
    // An unreadable cell adds its text in brackets, as in "(31.13.2021)". The brackets are empty
    // when the fictitious date is on and only a return date is given, since the issue cell then
    // has no text.
    const std::string noDate = "Kein oder fehlerhaftes Datum.";
    // An error and a count are independent. A row without dates is counted but shows no error, a
    // key without a person does both, and a key ring without a person shows the error but is not
    // counted.
    const struct {
        const char* what;
        THandoverValues values;
        THandoverParties parties;
        bool fictitious;
        std::string error;
        int withoutPerson, withoutDate;
    } cases[] = {
        {"fine", values("03.05.2021", "", "Ausgabe", "1"), keyToPerson(meier), false, "", 0, 0},
        {"unknown kind", values("03.05.2021", "", "verschenkt"), keyToPerson(meier), false, "unknown Transfer Type", 0,
         0},
        {"quantity 0", values("03.05.2021", "", "", "0"), keyToPerson(meier), false, CoreText(138), 0, 0},
        {"quantity no number", values("03.05.2021", "", "", "zwei"), keyToPerson(meier), false, CoreText(138), 0, 0},
        {"bad return date", values("03.05.2021", "31.13.2021"), keyToPerson(meier), false, noDate + " (31.13.2021)", 0,
         0},
        {"impossible issue date", values("31.02.2021", ""), keyToPerson(meier), false, noDate + " (31.02.2021)", 0, 0},
        {"bad deadline",
         [] {
             THandoverValues v = values("03.05.2021", "");
             v.deadline = "bald";
             return v;
         }(),
         keyToPerson(meier), false, noDate + " (bald)", 0, 0},
        {"no dates", values("", "", "", "1"), keyToPerson(meier), false, "", 0, 1},
        {"no dates, fictitious date", values("", "", "", "1"), keyToPerson(meier), true, "", 0, 0},
        {"only a return date, fictitious date", values("", "03.05.2021"), keyToPerson(meier), true, noDate + " ()", 0,
         0},
        {"return without return date", values("03.05.2021", "", "Rückgabe"), keyToPerson(meier), false, noDate, 0, 0},
        {"key, person and key ring",
         values("03.05.2021", ""),
         {K1, meier, ring, 0, true, true},
         false,
         "Zu viele Angaben",
         0,
         0},
        {"no key and no key ring",
         values("03.05.2021", ""),
         {0, meier, 0, 0, true, false},
         false,
         "Schlüssel nicht gefunden.",
         0,
         0},
        {"a key alone", values("03.05.2021", ""), {K1, 0, 0, 0, false, false}, false, "Person nicht gefunden.", 1, 0},
        {"a key ring alone",
         values("03.05.2021", ""),
         {0, 0, ring, 0, false, false},
         false,
         "Person nicht gefunden.",
         0,
         0},
        {"a new person, named only", values("03.05.2021", ""), {K1, 0, 0, 0, true, false}, false, "", 0, 0},
        {"a new key the import pass makes",
         values("03.05.2021", ""),
         {0, meier, 0, 0, true, false, true},
         false,
         "",
         0,
         0},
        {"a new key without a person",
         values("03.05.2021", ""),
         {0, 0, 0, 0, false, false, true},
         false,
         "Person nicht gefunden.",
         1,
         0},
        {"a new key without a date", values("", "", "", "1"), {0, meier, 0, 0, true, false, true}, false, "", 0, 1},
        {"a new key ring to a person", values("03.05.2021", ""), {0, meier, 0, 0, true, true}, false, "", 0, 0},
        {"nothing named", values("03.05.2021", ""), {}, false, "Schlüssel nicht gefunden.", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context for each case, because the row adds to its counters and a shared one would
        // carry counts into the next case.
        THandoverRowContext context;
        context.fictitiousDate = c.fictitious;
        // With a return-date column mapped, a return whose cell is empty is an error. Without that
        // column the issue date would serve as the return date, as a case of the import pass
        // shows.
        context.returnDateMapped = true;
        // The old text proves that the row clears the error itself: the cases without an error
        // expect an empty string, not "stale".
        std::string error = "stale";
        // Installed although a check must not use it, so that an order sent by mistake would be
        // recorded and fail the expectation after the loop.
        const TScopedService<IImportTransfers> installed(&transfers);
        ImportHandoverRow(error, c.values, c.parties, context);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(context.rowsWithoutPerson, c.withoutPerson);
        EXPECT_EQ(context.rowsWithoutDate, c.withoutDate);
    }
    EXPECT_TRUE(transfers.done.empty()); // the check pass carries nothing out
}

// The import pass: the orders a row carries out, in their order.
TEST_F(HandoverRowsTest, ImportPassOrders)
{
    // Works on its own copy of the values, so the case tables can wrap a temporary in place.
    const auto withFlag = [](THandoverValues v, const char* flag) {
        v.bigKeyFlag = flag;
        return v;
    };
    // Fills the optional cells to show where each one goes: the first remark and the deadline to
    // the issue, the second remark to the return, and the marking to both.
    const auto withTexts = [](THandoverValues v) {
        v.rem = "neu";
        v.rem2 = "zurück";
        v.keyemboss = "7";
        v.deadline = "01.06.2021";
        return v;
    };
    // When the dates are swapped, 10 May as issue and 1 May as return become an issue on 1 May and
    // a return on 10 May that names the issue date as previous. The year 1912 becomes 2012. A loss
    // takes the place of the return, while a defect is a second order after it.
    const struct {
        const char* what;
        THandoverValues values;
        THandoverParties parties;
        bool returnDateMapped;
        std::vector<std::string> orders;
    } cases[] = {
        {"issue",
         values("03.05.2021", "", "Ausgabe", "1"),
         keyToPerson(meier),
         true,
         {"2 K1 2:0>4:Meier, Hans 2021-05-03 x1 -"}},
        {"dates swapped",
         values("10.05.2021", "01.05.2021", "", "2"),
         keyToPerson(schulz),
         true,
         {"2 K1 2:0>4:Schulz, Eva 2021-05-01 x2 -", "3 K1 4:Schulz, Eva>2:0 2021-05-10 x2 + prev 2021-05-01"}},
        {"return only",
         values("", "am 3.5.2022 zurück", "Rückgabe", "1"),
         keyToPerson(meier),
         true,
         {"3 K1 4:Meier, Hans>2:0 2022-05-03 x1 +"}},
        {"century", values("03.05.1912", ""), keyToPerson(meier), true, {"2 K1 2:0>4:Meier, Hans 2012-05-03 x1 -"}},
        {"return and defect",
         values("03.05.2021", "04.05.2021", "Rückgabe defekt"),
         keyToPerson(meier),
         true,
         {"2 K1 2:0>4:Meier, Hans 2021-05-03 x1 -", "3 K1 4:Meier, Hans>2:0 2021-05-04 x1 + prev 2021-05-03",
          "4 K1 2:0>6:0 2021-05-04 x1 -"}},
        {"the later word wins",
         values("", "04.05.2021", "Ausgabe Rückgabe"),
         keyToPerson(meier),
         true,
         {"3 K1 4:Meier, Hans>2:0 2021-05-04 x1 +"}},
        {"return without a return-date column",
         values("03.05.2021", "", "Rückgabe"),
         keyToPerson(meier),
         false,
         {"3 K1 4:Meier, Hans>2:0 2021-05-03 x1 +"}},
        {"BigKeyFlag 8: a loss",
         withFlag(values("03.05.2021", "04.05.2021"), "8"),
         keyToPerson(meier),
         true,
         {"2 K1 2:0>4:Meier, Hans 2021-05-03 x1 -",
          "5 K1 4:Meier, Hans>5:Meier, Hans 2021-05-04 x1 - prev 2021-05-03"}},
        {"BigKeyFlag 4: a defect",
         withFlag(values("", "04.05.2021"), "4"),
         keyToPerson(meier),
         true,
         {"3 K1 4:Meier, Hans>2:0 2021-05-04 x1 +", "4 K1 2:0>6:0 2021-05-04 x1 -"}},
        {"a key ring to a person",
         values("03.05.2021", ""),
         {0, meier, ring, 0, true, true},
         true,
         {"2 Bund 1 2:0>4:Meier, Hans 2021-05-03 x1 -"}},
        {"a key onto a key ring",
         values("03.05.2021", "04.05.2021"),
         {K1, 0, ring, 0, false, true},
         true,
         {"2 K1 2:0>7:Bund 1 2021-05-03 x1 -", "3 K1 7:Bund 1>2:0 2021-05-04 x1 + prev 2021-05-03"}},
        {"remarks, marking and deadline",
         withTexts(values("03.05.2021", "04.05.2021")),
         keyToPerson(meier),
         true,
         {"2 K1 2:0>4:Meier, Hans 2021-05-03 x1 - r=neu emb=7 due 2021-06-01",
          "3 K1 4:Meier, Hans>2:0 2021-05-04 x1 + prev 2021-05-03 r=zurück emb=7"}},
        {"no dates", values("", "", "Ausgabe"), keyToPerson(meier), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transfers.done.clear();
        // No error is expected even for the row without dates: the import pass leaves it out
        // silently, and it is the check pass that counts it.
        EXPECT_EQ(importRow(c.values, c.parties, c.returnDateMapped), "");
        EXPECT_EQ(described(transfers.done), c.orders);
    }
}

TEST_F(HandoverRowsTest, AnErrorOfTheImportPassCarriesNothingOut)
{
    // The recorder is not cleared between these calls, so the one expectation at the end covers
    // all five rows.
    EXPECT_EQ(importRow(values("03.05.2021", "", "verschenkt"), keyToPerson(meier)), "unknown Transfer Type");
    EXPECT_EQ(importRow(values("03.05.2021", "", "", "0"), keyToPerson(meier)), CoreText(138));
    // Rows the check pass refuses fail here as well instead of passing unnoticed.
    EXPECT_EQ(importRow(values("03.05.2021", ""), {K1, 0, 0, 0, false, false}), "Person nicht gefunden.");
    EXPECT_EQ(importRow(values("03.05.2021", ""), {0, meier, 0, 0, true, false}), "Schlüssel nicht gefunden.");
    EXPECT_EQ(importRow(values("03.05.2021", ""), {K1, meier, ring, 0, true, true}), "Zu viele Angaben");
    EXPECT_TRUE(transfers.done.empty());
}

TEST_F(HandoverRowsTest, TheCabinetOfAnOrder)
{
    // Together with the fixture's link, K2 now has two cabinets, K3 has one and K1 has none, which
    // are the situations the table needs.
    db.link(K2, otherCabinet, 4, 8);
    const std::int32_t K3 = inSystem(4, "K3", 1);
    db.link(K3, cabinet, 4, 8);
    // A cabinet is used only if the key is linked to it. The row's choice decides between two, a
    // single link is enough without a choice, and with two links and no choice the order keeps the
    // plain stock side instead of picking one.
    const struct {
        const char* what;
        std::int32_t key, rowCabinet;
        const char* expected;
    } cases[] = {
        {"no cabinet anywhere", K1, 0, "2 K1 2:0>4:Meier, Hans 2021-05-03 x1 -"},
        {"a cabinet the key is not linked to", K1, cabinet, "2 K1 2:0>4:Meier, Hans 2021-05-03 x1 -"},
        {"the key's only cabinet", K3, 0, "2 K3 3:Schrank A>4:Meier, Hans 2021-05-03 x1 - [Schrank A]"},
        {"the row's cabinet of two", K2, otherCabinet, "2 K2 3:Schrank B>4:Meier, Hans 2021-05-03 x1 - [Schrank B]"},
        {"two cabinets, none in the row", K2, 0, "2 K2 2:0>4:Meier, Hans 2021-05-03 x1 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transfers.done.clear();
        EXPECT_EQ(importRow(values("03.05.2021", ""), {c.key, meier, 0, c.rowCabinet, true, false}), "");
        EXPECT_EQ(described(transfers.done), std::vector<std::string>{c.expected});
    }

    // A return goes back into the cabinet; the person's side stays.
    TImportTransfer back;
    // Built by hand to test the cabinet step alone, without the row around it.
    back.Kind = 3;
    back.Key = K3;
    back.SourceStatus = 4;
    back.SourceId = meier;
    back.DestStatus = 2;
    // The row names no cabinet, so the key's only one is used. It goes to the side with status 2,
    // here the destination, which becomes 3 with the cabinet's id.
    SetOrderCabinet(back, 0);
    EXPECT_EQ(back.SourceStatus, 4);
    EXPECT_EQ(back.DestStatus, 3);
    EXPECT_EQ(back.DestId, cabinet);
    EXPECT_EQ(back.Cabinet, cabinet);
}

// Each order needs the right of its handover kind; a refusal fails the row before any of its orders runs.
TEST_F(HandoverRowsTest, EveryOrderNeedsTheRightOfItsKind)
{
    const std::string refused = "Sie haben keine Berechtigung für diese Übergabe.";
    // The second case allows the issue but not the return and still expects no order, so the
    // rights for the whole row are settled first. A defect on 4 May is refused without its right,
    // while a plain return on that day passes, because only the defect adds the order that needs
    // it.
    const struct {
        TUserAuthIndex denied;
        THandoverValues values;
        std::string error;
        std::size_t done;
    } cases[] = {
        {UserCanKeyIssue, values("03.05.2021", ""), refused, 0},
        {UserCanKeyReturn, values("03.05.2021", "04.05.2021"), refused, 0}, // the issue is not carried out either
        {UserCanKeyReturn, values("03.05.2021", ""), "", 1},
        {UserCanKeyLost, values("", "04.05.2021", "verloren"), refused, 0},
        {UserCanKeyOrder, values("", "04.05.2021", "defekt"), refused, 0},
        {UserCanKeyOrder, values("", "04.05.2021", "Rückgabe"), "", 1},
        {UserCanEditPersons, values("03.05.2021", "04.05.2021"), "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.denied));
        // Grants everything again before taking one right away; otherwise the rights denied in
        // earlier cases would add up.
        gUserAuth->SetAllLevels(UaYesAll);
        gUserAuth->Levels[static_cast<std::size_t>(c.denied)] = UaNo;
        transfers.done.clear();
        EXPECT_EQ(importRow(c.values, keyToPerson(meier)), c.error);
        EXPECT_EQ(transfers.done.size(), c.done);
    }
}

TEST_F(HandoverRowsTest, ARefusalOfTheEngineFailsTheRowWithItsText)
{
    // Refuses only K1, so the row for K2 shows that one refusal does not stop the rows after it.
    transfers.refuseKey = K1;
    EXPECT_EQ(importRow(values("03.05.2021", ""), keyToPerson(meier)), "Der Datensatz wird bearbeitet von anna@pc2");
    EXPECT_EQ(importRow(values("03.05.2021", ""), {K2, meier, 0, 0, true, false}), "");
    // One order, the one for K2: the refused order for K1 was never recorded.
    EXPECT_EQ(transfers.done.size(), 1U);
}

// A key the pass made without a count gets the pieces an issue takes before the engine runs; when the engine refuses
// the order, its stock is put back as it was.
TEST_F(HandoverRowsTest, ARefusedOrderForAKeyTheImportMadeGivesItsStockBack)
{
    // Unlike K1, this key gets neither "cnt" nor "total", so both fields start out empty.
    const std::int32_t made = inSystem(4, "K9", 1);
    const std::set<std::int32_t> madeWithoutCount{made};
    // Reads the store on each call, so the same helper shows the stock before, during and after an
    // order; empty fields read " / ".
    const auto stock = [&] { return db.getField(made, "cnt") + " / " + db.getField(made, "total"); };
    std::string seen;
    // Runs inside the engine call, the only moment when the added pieces of an order that is then
    // refused can be seen.
    transfers.stockSeen = [&](std::int32_t key) {
        if (key == made)
            seen = stock();
    };
    const THandoverParties madeToMeier{made, meier, 0, 0, true, false};

    transfers.refuseKey = made;
    // From an empty stock an issue of 2 needs 2 pieces, so both fields are raised to 2 before the
    // engine is asked.
    EXPECT_EQ(importRow(values("03.05.2021", "", "", "2"), madeToMeier, true, &madeWithoutCount),
              "Der Datensatz wird bearbeitet von anna@pc2");
    EXPECT_EQ(seen, "2 / 2") << "the pieces were there while the engine ran";
    // The fields are empty again and not "0 / 0": the earlier content is put back, not the added
    // pieces subtracted.
    EXPECT_EQ(stock(), " / ");

    // Starts from a stock with numbers in it. An issue of 3 raises "cnt" from 0 to 3 and "total"
    // from 1 to 4, and the refusal brings back 0 and 1.
    db.setField(made, "cnt", "0");
    db.setField(made, "total", "1");
    EXPECT_NE(importRow(values("04.05.2021", "", "", "3"), madeToMeier, true, &madeWithoutCount), "");
    EXPECT_EQ(seen, "3 / 4");
    EXPECT_EQ(stock(), "0 / 1");

    // The same row now runs from the restored "0 / 1", so it reaches "3 / 4" again; had the
    // refusal left pieces behind, the numbers would be higher.
    transfers.refuseKey = -1;
    EXPECT_EQ(importRow(values("04.05.2021", "", "", "3"), madeToMeier, true, &madeWithoutCount), "");
    EXPECT_EQ(stock(), "3 / 4") << "a carried-out order keeps the pieces (the recorder takes none)";
}

TEST_F(HandoverRowsTest, ValuesAreTakenByTheirFieldCodes)
{
    // The result of set tells whether the code belongs to a handover value. "n" is turned down, so
    // its text is not taken; a known code stores the text unchanged, and one stored value is
    // enough to make empty() false.
    THandoverValues v;
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(v.set("transdate", "03.05.2021"));
    EXPECT_TRUE(v.set("BigKeyFlag", "8"));
    EXPECT_FALSE(v.set("n", "K1"));
    EXPECT_EQ(v.transdate, "03.05.2021");
    EXPECT_EQ(v.bigKeyFlag, "8");
    EXPECT_FALSE(v.empty());
}

} // namespace
