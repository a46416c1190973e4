// Retiring pieces of a cylinder: the refusals in their order with the numbered texts, the holdings with their
// consecutive document numbers, and the date stepper.
#include "handover/RetireCylinder.h"

#include "StationTestSupport.h"

#include "foundation/MsgDlgUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/DataFileUnit.h"
#include "store/StockUnit.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{

struct RetireRefusalCase {
    const char* name;
    TRetireInput input;
    int refusal;
};

// Action, count and date are checked in this order and the first fault decides: the row with all
// three wrong reports the action. Blanks around the values are accepted, but a count of blanks
// only is refused like a letter. 29 February passes for 2024 and is refused for 2025. A refusal of
// 0 means the input is accepted.
const RetireRefusalCase kRetireRefusals[] = {
    {"NoAction", {-1, "1", "10.02.2025", ""}, kRetireTextNoAction},
    {"NoActionComesFirst", {-1, "0", "kein Datum", ""}, kRetireTextNoAction},
    {"CountZero", {kRetireDefect, "0", "10.02.2025", ""}, kRetireTextBadCount},
    {"CountNegative", {kRetireDefect, "-3", "10.02.2025", ""}, kRetireTextBadCount},
    {"CountLetter", {kRetireLost, "a", "10.02.2025", ""}, kRetireTextBadCount},
    {"CountEmpty", {kRetireLost, "  ", "10.02.2025", ""}, kRetireTextBadCount},
    {"CountBeforeDate", {kRetireLost, "x", "31.02.2025", ""}, kRetireTextBadCount},
    {"DateNotExisting", {kRetireDefect, "1", "31.02.2025", ""}, kRetireTextInvalidDate},
    {"DayBeyondTheMonth", {kRetireDefect, "1", "29.02.2025", ""}, kRetireTextInvalidDate},
    {"LeapDay", {kRetireDefect, "1", "29.02.2024", ""}, 0},
    {"DateWithoutDay", {kRetireDefect, "1", "02.2025", ""}, kRetireTextInvalidDate},
    {"DateEmpty", {kRetireDefect, "1", "", ""}, kRetireTextInvalidDate},
    {"Accepted", {kRetireDefect, " 2 ", " 10.02.2025 ", " kaputt "}, 0},
};

class RetireInputCheck : public testing::TestWithParam<RetireRefusalCase>
{
};

TEST_P(RetireInputCheck, RefusesInTheWindowsOrder)
{
    TRetireValues values;
    EXPECT_EQ(CheckRetireInput(GetParam().input, values), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RetireInputCheck, testing::ValuesIn(kRetireRefusals),
                         [](const testing::TestParamInfo<RetireRefusalCase>& info) { return info.param.name; });

class RetireCylinderTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        cylinder = named(6, "Z 1");
        // A failure here ends the setup, and the test body then doesn't run.
        ASSERT_NE(db.getSettingsRecord(true), 0);
        db.flushCacheAndSaveDB();
    }
    std::string own() { return db.getField(cylinder, "own"); }

    TScriptedDialogHost dialogs;
    // The host keeps a pointer to the scripted dialogs, so it is declared after them and destroyed
    // before them.
    TScopedDialogHost host{&dialogs};
    std::int32_t cylinder = 0;
};

TEST_F(RetireCylinderTest, TwoRetirementsOnOneDayGetConsecutiveDocumentNumbers)
{
    ASSERT_TRUE(ApplyRetirement(cylinder, {kRetireDefect, "2", "10.02.2025", " kaputt "}));
    ASSERT_TRUE(ApplyRetirement(cylinder, {kRetireLost, "1", "10.02.2025", ""}));
    // The cylinder has no quantity, so there is no available count that could fall below zero and
    // nothing is asked.
    EXPECT_TRUE(dialogs.requests().empty());

    const std::string guid = "\\{[0-9A-F-]{36}\\}";
    // The typed date is stored as year-month-day, the remark is trimmed and the document number is
    // filled to four digits. The second retirement is appended behind ";" and leaves the first as
    // it was. The identifiers differ from run to run, so only their form is compared.
    EXPECT_TRUE(std::regex_match(own(), std::regex("G0=2\\|2025-02-10\\|\\|kaputt\\|0001\\|\\|\\|\\|0\\|" + guid +
                                                   ";F0=1\\|2025-02-10\\|\\|\\|0002\\|\\|\\|\\|0\\|" + guid)))
        << own();
    EXPECT_EQ(NextFormSeqNo(false), 3);
    // The file holds it, as another workstation reads it.
    TMiniDB other;
    // A second database object reads the file itself. The test saves nothing after the
    // retirements, so they must have been written by ApplyRetirement.
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    EXPECT_EQ(other.getField(cylinder, "own"), own());
}

TEST_F(RetireCylinderTest, RefusalShowsItsTextAndDrawsNoNumber)
{
    // The texts have to be loaded for this test. Without them both sides of the comparisons could
    // be empty and still agree, which the check for a non-empty text rules out.
    LanguageScope withTexts(lngGerman, true);
    EXPECT_FALSE(ApplyRetirement(cylinder, {-1, "1", "10.02.2025", ""}));
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
    EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(kRetireTextNoAction).Text);
    EXPECT_FALSE(dialogs.last().text.empty());
    EXPECT_FALSE(ApplyRetirement(cylinder, {kRetireDefect, "-3", "10.02.2025", ""}));
    // A missing action is only a notice, a bad count is shown as an error.
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(kRetireTextBadCount).Text);
    EXPECT_FALSE(ApplyRetirement(cylinder, {kRetireDefect, "3", "30.02.2025", ""}));
    EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(kRetireTextInvalidDate).Text);
    EXPECT_EQ(own(), "");
    // Three refusals later the next number is still the first one, so the input is checked before
    // a number is drawn.
    EXPECT_EQ(NextFormSeqNo(false), 1);
}

// Another workstation holds the write access: the refused write is reported, not taken for done, so the window
// stays open with the inputs.
TEST_F(RetireCylinderTest, ARefusedWriteIsNotReportedAsDone)
{
    handovertest::Station bert(db.fileName(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    // From here the other station holds the write access until its "end". The steps must keep this
    // order: the first attempt has to fall inside that span and the second after it.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    EXPECT_FALSE(ApplyRetirement(cylinder, {kRetireDefect, "2", "10.02.2025", ""}));
    EXPECT_FALSE(dialogs.requests().empty()) << "the refusal is shown";
    EXPECT_EQ(own(), "");
    ASSERT_EQ(bert.send("end"), "end");
    // The same input succeeds once the access is free, so the refusal left nothing behind that
    // blocks a retry.
    EXPECT_TRUE(ApplyRetirement(cylinder, {kRetireDefect, "2", "10.02.2025", ""}));
    EXPECT_NE(own(), "");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// Before, retiring the one piece of a cylinder installed in a door made "0 available of a total of 1" into "-1 of 1"
// without a word. Now the question every stock below zero asks comes first: Cancel leaves the window open with
// nothing drawn or written, Yes retires. Within the available count, or without a quantity, nothing is asked.
struct BelowZeroCase {
    const char* name;
    const char* quantity; // "ccnt"
    int doors;
    int action;
    const char* count;
    bool asked;
};

class RetireBelowZeroTest : public RetireCylinderTest, public testing::WithParamInterface<BelowZeroCase>
{
};

TEST_P(RetireBelowZeroTest, AskedOnlyWhereTheAvailableCountGoesBelowZero)
{
    const BelowZeroCase& c = GetParam();
    LanguageScope withTexts(lngGerman, true);
    // An empty text is a case of its own here: the cylinder then has no quantity to count from,
    // which isn't the same as a quantity of zero.
    db.setField(cylinder, "ccnt", c.quantity);
    // Each linked door takes one piece off the available count.
    for (int i = 0; i < c.doors; ++i)
        db.link(cylinder, named(3, "T" + std::to_string(i)), 6, 3);
    db.flushCacheAndSaveDB();
    const TRetireInput input{c.action, c.count, "10.02.2025", ""};

    // The answer is set before the call because the question comes up inside it. Where nothing is
    // asked it stays unused, and the retirement goes through although the script says Cancel.
    dialogs.answer(mrCancel);
    EXPECT_EQ(ApplyRetirement(cylinder, input), !c.asked);
    if (c.asked) {
        // Without exactly one request there would be no question to look at below, so a failure
        // ends the test here.
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        EXPECT_EQ(dialogs.last().text, StockBelowZeroQuestion());
        EXPECT_EQ(own(), "");
        EXPECT_EQ(NextFormSeqNo(false), 1) << "no number drawn";

        dialogs.answer(mrYes);
        EXPECT_TRUE(ApplyRetirement(cylinder, input));
        // Requests are counted over the whole test: the cancelled question and the confirmed one
        // make 2. The Yes has to be set anew for the second attempt.
        EXPECT_EQ(dialogs.requests().size(), 2u);
    } else {
        EXPECT_TRUE(dialogs.requests().empty());
    }
    EXPECT_NE(own(), "");
}

// The available count is quantity less doors: 1 - 1 = 0, and retiring 1 gives -1, so it asks. 3 -
// 1 = 2 less 3 is -1 as well. 3 - 1 = 2 less 2 is exactly 0 and passes without a question.
const BelowZeroCase kBelowZero[] = {
    {"InstalledInADoor", "1", 1, kRetireDefect, "1", true},
    {"LostBeyondTheAvailable", "3", 1, kRetireLost, "3", true},
    {"WithinTheAvailable", "3", 1, kRetireDefect, "2", false},
    {"NoQuantity", "", 1, kRetireDefect, "1", false},
};

INSTANTIATE_TEST_SUITE_P(Cylinders, RetireBelowZeroTest, testing::ValuesIn(kBelowZero),
                         [](const testing::TestParamInfo<BelowZeroCase>& info) { return info.param.name; });

TEST_F(RetireCylinderTest, DateStepperStartsFromTodayWithoutADate)
{
    // The fixed clock's today is 2024-03-05.
    EXPECT_EQ(StepRetireDate("", true), gPackedDateToText(packDate(2024, 3, 6)));
    // Text that isn't a date is treated like an empty field, so stepping back gives the day before
    // today.
    EXPECT_EQ(StepRetireDate("kein Datum", false), gPackedDateToText(packDate(2024, 3, 4)));
    // A time behind the date is dropped, and the step carries over into the next year.
    EXPECT_EQ(StepRetireDate(gPackedDateToText(packDate(2024, 12, 31)) + " 12:00", true),
              gPackedDateToText(packDate(2025, 1, 1)));
    // A leading blank doesn't matter, and the step back from 1 March finds the leap day of 2024.
    EXPECT_EQ(StepRetireDate(" " + gPackedDateToText(packDate(2024, 3, 1)), false),
              gPackedDateToText(packDate(2024, 2, 29)));
}

} // namespace
