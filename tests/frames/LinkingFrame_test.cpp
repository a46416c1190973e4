// The linking frame's model: links shown and edited as check lists, saved to the owner or its whole family.
#include "FramesTestSupport.h"

#include "store/KeySystems.h"
#include "store/KindWords.h"

namespace
{

// These tests drive the linking frame without widgets and then look into the saved file to see
// which links arrived. startEdit sets up the owner and fills CheckLines, SetChecked marks
// candidates there, and save stores the marked set in the way the page does. The helpers lineOf
// and checked read the lines by record id, because a line's position changes with the seek phrase.
// Dialog answers are queued before save, since the family question is put inside it.
class LinkingFrameTest : public FramesDbTest
{
protected:
    // The page asks about the family first, then holds the write access and the update bracket around the frame's
    // save.
    bool save(TLinkingFrame& frame, std::int32_t id, std::uint8_t kind)
    {
        // The question comes before the write access is taken, so that no dialog waits for the
        // user while the database is held. The frame has to remember the answer, because SaveLinks
        // is not given it.
        frame.AskFamilyBeforeSave(id);
        TWriteAccess access(*db);
        EXPECT_TRUE(access.held());
        (void)db->reloadDB();
        // Declared after the write access and so destroyed before it: the bracket closes while the
        // access is still held. The result of SaveLinks is already fixed by then.
        TUpdateBracket update(*db);
        return frame.SaveLinks(id, kind);
    }

    // Link editing of the owner's links to records of linkKind.
    void startEdit(TLinkingFrame& frame, std::int32_t owner, std::uint8_t linkKind, std::int32_t system = 0)
    {
        // This is the kind of the records offered, not the owner's own. With 3, owner 43 is
        // offered records 50 and 51, while save is given 2, the kind under which those records
        // link back.
        frame.LinkKind = linkKind;
        frame.SetOwnerRecord(owner, system);
        frame.EnterLinkEdit();
        frame.StartLinkEdit(0);
    }

    // Answers the position in CheckLines, or -1 when the record is not offered at the moment.
    // Tests use the -1 to prove that a record is missing from the list.
    static int lineOf(const TLinkingFrame& frame, std::int32_t id)
    {
        for (std::size_t i = 0; i < frame.CheckLines.size(); ++i)
            if (frame.CheckLines[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
    // False means either unchecked or not listed, so a test that needs the difference asks lineOf
    // as well. The line >= 0 test comes first and keeps -1 from becoming a huge index.
    static bool checked(const TLinkingFrame& frame, std::int32_t id)
    {
        const int line = lineOf(frame, id);
        return line >= 0 && frame.CheckLines[static_cast<std::size_t>(line)].checked;
    }
};

TEST_F(LinkingFrameTest, ARecordWithoutFamilySavesWithoutAQuestionOnBothRecords)
{
    TLinkingFrame frame;
    startEdit(frame, 43, 3);
    // Stops the test here when record 50 is not offered; otherwise SetChecked would be called with
    // -1.
    ASSERT_GE(lineOf(frame, 50), 0);
    frame.SetChecked(lineOf(frame, 50), true);
    EXPECT_TRUE(save(frame, 43, 2));
    EXPECT_TRUE(dialogs.requests().empty());
    // One save has to write both directions: 43 lists 50 under kind 3, and 50 lists 43 under kind
    // 2.
    EXPECT_TRUE(linkedInFile(43, 3, 50));
    EXPECT_TRUE(linkedInFile(50, 2, 43));
}

class FamilyAnswer : public LinkingFrameTest, public ::testing::WithParamInterface<int>
{
};

// The edit starts on part 41, so a yes has to reach upwards to the mother 40 and sideways to the
// other part 42. Record 41 gets the link with either answer.
TEST_P(FamilyAnswer, YesWritesTheSetToTheWholeFamilyNoToTheRecordOnly)
{
    const bool yes = GetParam() == mrYes;
    TLinkingFrame frame;
    startEdit(frame, 41, 3);
    frame.SetChecked(lineOf(frame, 50), true);
    dialogs.answer(GetParam());
    EXPECT_TRUE(save(frame, 41, 2));
    // One question covers the three records. The check is fatal because last() below needs a
    // request to look at.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find(ItemKindWord(3, true).Text), std::string::npos) << dialogs.last().text;
    EXPECT_TRUE(linkedInFile(41, 3, 50));
    EXPECT_EQ(linkedInFile(40, 3, 50), yes);
    EXPECT_EQ(linkedInFile(42, 3, 50), yes);
}

INSTANTIATE_TEST_SUITE_P(Answers, FamilyAnswer, ::testing::Values(mrYes, mrNo));

// Before, the answer followed the last record of the family only, so a refused mother was reported as saved.
TEST_F(LinkingFrameTest, SaveAnswersFalseWhenAnyRecordOfTheFamilyWasRefused)
{
    TOtherWorkstation bert(folder(), "Kunde");
    // Only the mother is locked. The save is started from 41, so the refusal hits a record other
    // than the edited one.
    ASSERT_TRUE(bert.lock(40));
    TLinkingFrame frame;
    startEdit(frame, 41, 3);
    frame.SetChecked(lineOf(frame, 50), true);
    dialogs.answer(mrYes);
    // A false answer does not mean that nothing was written: 40 is refused, yet 41 and 42 keep
    // their new link and nothing is rolled back.
    EXPECT_FALSE(save(frame, 41, 2));
    EXPECT_FALSE(boxes(TMsgDlgType::Error).empty()) << "the refusal names the record's workstation";
    EXPECT_FALSE(linkedInFile(40, 3, 50));
    EXPECT_TRUE(linkedInFile(41, 3, 50)) << "the others are still written";
    EXPECT_TRUE(linkedInFile(42, 3, 50));
}

TEST_F(LinkingFrameTest, ChangingTheSeekPhraseKeepsCheckedLinesChecked)
{
    TLinkingFrame frame;
    startEdit(frame, 43, 3);
    frame.SetChecked(lineOf(frame, 50), true);
    frame.SetSeekPhrase("Keller");
    // Record 50 has left CheckLines here, so its check mark must be kept somewhere other than in
    // the line, or the refill below would lose it.
    EXPECT_EQ(lineOf(frame, 50), -1);
    EXPECT_GE(lineOf(frame, 51), 0);
    frame.SetSeekPhrase("");
    EXPECT_TRUE(checked(frame, 50));
    EXPECT_FALSE(checked(frame, 51));
}

TEST_F(LinkingFrameTest, ClipboardLockNumbersCheckExactMatchesOnly)
{
    TLinkingFrame frame;
    startEdit(frame, 10, 6, 1);
    // The blanks and the line end around the number must be cut off before comparing; what is
    // left, 12, selects record 20 and not 21.
    clipboard.content = "  12 \r\n";
    frame.SelectByClipboardLockNumbers();
    EXPECT_TRUE(checked(frame, 20));
    EXPECT_FALSE(checked(frame, 21));
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(LinkingFrameTest, AnEmptyClipboardShowsTheErrorAndChangesNothing)
{
    // A clipboard without text and one holding only white space count as the same error. Each
    // round has its own frame but shares the dialog list, hence the count taken before the call.
    for (const std::optional<std::string>& content :
         {std::optional<std::string>{}, std::optional<std::string>{" \r\n"}}) {
        TLinkingFrame frame;
        startEdit(frame, 10, 6, 1);
        // Checked in advance to show that the failed call also leaves an earlier selection alone.
        frame.SetChecked(lineOf(frame, 21), true);
        clipboard.content = content;
        const std::size_t before = dialogs.requests().size();
        frame.SelectByClipboardLockNumbers();
        ASSERT_EQ(dialogs.requests().size(), before + 1);
        EXPECT_EQ(dialogs.last().text, CoreText(150));
        EXPECT_FALSE(checked(frame, 20));
        EXPECT_TRUE(checked(frame, 21));
    }
}

TEST_F(LinkingFrameTest, AOneWayLinkIsStoredOnTheOwnerOnly)
{
    TLinkingFrame frame;
    frame.OneWay = true;
    // Owner and candidates are both of kind 7 here, so the owner itself would turn up in the list
    // if it were not left out.
    startEdit(frame, 10, 7, 1);
    ASSERT_GE(lineOf(frame, 11), 0);
    EXPECT_EQ(lineOf(frame, 10), -1) << "the owner is no candidate of its own";
    frame.SetChecked(lineOf(frame, 11), true);
    EXPECT_TRUE(save(frame, 10, 7));
    EXPECT_TRUE(linkedInFile(10, 7, 11));
    // With OneWay set the way back is missing, unlike the ordinary save in the first test, which
    // writes both records.
    EXPECT_FALSE(linkedInFile(11, 7, 10));
}

struct CaptionCase {
    const char* caption;
    bool on;
    const char* expected;
};

class TabCaption : public ::testing::TestWithParam<CaptionCase>
{
};

// Marking must be repeatable, since the frame may show its links several times in a row: "Türen •"
// stays as it is and does not become "Türen • •". The mark includes the blank before the dot, and
// both go when it is removed.
TEST_P(TabCaption, GainsTheMarkOnceAndLosesIt)
{
    EXPECT_EQ(MarkedTabCaption(GetParam().caption, GetParam().on), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TabCaption,
                         ::testing::Values(CaptionCase{"Türen", true, "Türen •"},
                                           CaptionCase{"Türen •", true, "Türen •"},
                                           CaptionCase{"Türen •", false, "Türen"}, CaptionCase{"Türen", false, "Türen"},
                                           // The mark alone is too short to count as a mark.
                                           CaptionCase{"•", true, "• •"}, CaptionCase{"", true, " •"}));

TEST_F(LinkingFrameTest, TheTabIsMarkedWhileLinksExist)
{
    TLinkingFrame frame;
    frame.HasTab = true;
    frame.TabCaption = "Türen";
    frame.LinkKind = 3;
    frame.SetOwnerRecord(43, 0);
    frame.ShowLinks();
    EXPECT_EQ(frame.TabCaption, "Türen");

    startEdit(frame, 43, 3);
    frame.SetChecked(lineOf(frame, 50), true);
    ASSERT_TRUE(save(frame, 43, 2));
    frame.ShowViewMode(false);
    frame.ShowLinks();
    // The second call is deliberate: it would add a second mark if the caption were extended
    // blindly.
    frame.ShowLinks();
    EXPECT_EQ(frame.TabCaption, "Türen •");
    ASSERT_EQ(frame.ViewLines.size(), 1u);
    EXPECT_EQ(frame.ViewLines[0].id, 50);

    startEdit(frame, 43, 3);
    // Saving replaces the stored set instead of adding to it, so a save with no line checked
    // removes the link to 50 and with it the mark.
    frame.SelectAll(false);
    ASSERT_TRUE(save(frame, 43, 2));
    frame.ShowViewMode(false);
    frame.ShowLinks();
    EXPECT_EQ(frame.TabCaption, "Türen");
}

TEST_F(LinkingFrameTest, AGrandMasterKeyShowsOneLineForItsLockingSystem)
{
    TLinkingFrame frame;
    frame.LinkKind = 3;
    frame.HasTab = true;
    // The caption starts with the mark to show that it is taken away: the single line names the
    // locking system and does not count as a link, so LinkedIds stays empty too.
    frame.TabCaption = "Türen •";
    frame.SetOwnerRecord(31, 1);
    frame.ShowLinks();
    ASSERT_EQ(frame.ViewLines.size(), 1u);
    EXPECT_EQ(frame.ViewLines[0].text, CoreText(19) + " " + KeySystemName(1));
    EXPECT_EQ(frame.TabCaption, "Türen");
    EXPECT_EQ(frame.LinkedIds.count(), 0);
}

// Without link edit there is nothing to store, which counts as success for record 43, while id 0
// is a failure. The equal file bytes also show that taking the write access and the update bracket
// leaves no trace by itself.
TEST_F(LinkingFrameTest, SavingOutsideLinkEditWritesNothingAndRecordZeroFails)
{
    TLinkingFrame frame;
    frame.LinkKind = 3;
    const std::string before = fileBytes();
    EXPECT_TRUE(save(frame, 43, 2));
    EXPECT_FALSE(save(frame, 0, 2));
    EXPECT_EQ(fileBytes(), before);
}

} // namespace
