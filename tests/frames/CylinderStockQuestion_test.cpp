// Every page path that takes a cylinder's pieces into use or lowers its total asks the stock question before the
// access: Cancel keeps the file and the page's inputs, Yes saves the stock below zero.
#include "FramesTestSupport.h"

#include "frames/FrameCylsUnit.h"
#include "frames/FrameDoors2Unit.h"
#include "shell/MainCommands.h"
#include "store/ItemKinds.h"
#include "store/StockUnit.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

namespace
{

// Cylinder 20 counts 1 piece and sits in door 50: none available.
class CylinderStockQuestionTest : public FramesDbTest
{
public:
    // The base class creates the database, so its SetUp comes first. The formatters go in before
    // the list texts are rebuilt, and the cylinders page is set up last, on the finished data.
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InstallKindFormatters(*db);
        // One piece less one linked door leaves 0 available, so each path below has to bring it to
        // -1 by a single step.
        change([](TMiniDB& d) {
            d.setField(20, "ccnt", "1");
            d.link(20, 50, kKindCylinder, kKindDoor);
            d.setField(50, "ks", "1");
            d.setField(51, "ks", "1");
        });
        db->rebuildListTexts();
        cylinders.SetupFrame();
    }
    void TearDown() override
    {
        // Empties the doors slot before the base tears down, so that no page of a finished test
        // stays registered.
        SetPageFrame(pgDoors, nullptr);
        FramesDbTest::TearDown();
    }
    // The bracket is declared after the access and so closes before the access is given up. A
    // failed ASSERT leaves just this helper, and the calling test runs on.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    // Gives the position in the frame's check list, or -1 when the record is not offered there.
    static int lineOf(const TLinkingFrame& frame, std::int32_t id)
    {
        const auto found = std::find_if(frame.CheckLines.begin(), frame.CheckLines.end(),
                                        [id](const TLinkLine& line) { return line.id == id; });
        return found == frame.CheckLines.end() ? -1 : static_cast<int>(found - frame.CheckLines.begin());
    }
    // Reloads from the file before counting, so the result shows what a save wrote and not what
    // the page holds in memory.
    std::int32_t availableInFile()
    {
        (void)db->reloadDB();
        return CylinderAvailable(20, false);
    }

    TFrameCyls cylinders;
    TFrameDoors2 doors;
};

// One way for a user to use up a piece. The steps take the fixture as an argument because the
// table is built before a fixture exists.
struct TStockPath {
    const char* name;
    // Brings the page to the point where the user saves.
    std::function<void(CylinderStockQuestionTest&)> prepare;
    // The user's save; true when it saved.
    std::function<bool(CylinderStockQuestionTest&)> save;
    // Whether the page still shows the user's inputs for another try.
    std::function<bool(CylinderStockQuestionTest&)> stillEditing;
};

// GoogleTest picks this up by overload to print the parameter; without it a failure would show the
// struct's raw bytes.
void PrintTo(const TStockPath& path, std::ostream* out)
{
    *out << path.name;
}

class CylinderStockPathTest : public CylinderStockQuestionTest, public ::testing::WithParamInterface<TStockPath>
{
};

TEST_P(CylinderStockPathTest, AsksBeforeTheAvailabilityGoesBelowZeroAndCancelChangesNothing)
{
    const TStockPath& path = GetParam();
    // The starting point has to be exactly 0: with a piece to spare, the save would have no reason
    // to ask.
    ASSERT_EQ(availableInFile(), 0);
    path.prepare(*this);
    // Taken after prepare, so that anything written while the edit begins does not count against
    // the cancelled save.
    const std::string before = fileBytes();
    dialogs.answer(mrCancel);
    EXPECT_FALSE(path.save(*this));
    // An ASSERT, since last() below needs a recorded request.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(dialogs.last().text, StockBelowZeroQuestion());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_TRUE(path.stillEditing(*this));
    EXPECT_EQ(availableInFile(), 0);

    // The second save starts from the page as Cancel left it, with no new prepare. The requests
    // add up, so 2 means one more question, and Yes takes the stock from 0 to -1.
    dialogs.answer(mrYes);
    EXPECT_TRUE(path.save(*this));
    EXPECT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(availableInFile(), -1);
}

const TStockPath kStockPaths[] = {
    {"CylinderQuantity",
     [](CylinderStockQuestionTest& t) {
         t.cylinders.ShowItem(20);
         ASSERT_TRUE(t.cylinders.BeginEdit());
         // The total drops from 1 to 0 while door 50 keeps its piece: 0 - 1 = -1.
         t.cylinders.Values["ccnt"] = "0";
     },
     [](CylinderStockQuestionTest& t) { return t.cylinders.SaveBtnClick() == TSaveResult::Saved; },
     [](CylinderStockQuestionTest& t) {
         return t.cylinders.EditState == esEditing && t.cylinders.Values["ccnt"] == "0";
     }},
    {"CylinderDoorLink",
     [](CylinderStockQuestionTest& t) {
         t.cylinders.ShowItem(20);
         ASSERT_TRUE(t.cylinders.BeginEdit());
         ASSERT_TRUE(t.cylinders.LinkEdBtnClick(t.cylinders.LinkDoorsFrame));
         // A second door on a total of 1: 1 - 2 = -1.
         t.cylinders.LinkDoorsFrame.SetChecked(t.lineOf(t.cylinders.LinkDoorsFrame, 51), true);
     },
     [](CylinderStockQuestionTest& t) { return t.cylinders.SaveBtnClick() == TSaveResult::Saved; },
     [](CylinderStockQuestionTest& t) {
         const TLinkingFrame& frame = t.cylinders.LinkDoorsFrame;
         const int line = t.lineOf(frame, 51);
         // The line is tested before it serves as an index, as lineOf may give -1.
         return t.cylinders.EditState == esEditing && frame.LinkEditMode && line >= 0 &&
                frame.CheckLines[static_cast<std::size_t>(line)].checked;
     }},
    {"DoorCylinder",
     [](CylinderStockQuestionTest& t) {
         t.doors.ShowItem(51);
         ASSERT_TRUE(t.doors.BeginEdit());
         t.doors.KeySystemChoice = 1;
         t.doors.CylComboEnter();
         t.doors.CylText = "Zyl 12";
         t.doors.CylComboChange();
         // Makes sure the typed text was resolved to cylinder 20; otherwise the save would not
         // touch its stock.
         ASSERT_EQ(t.doors.ReadCylinderInputs().record, 20);
     },
     [](CylinderStockQuestionTest& t) { return t.doors.SaveBtnClick() == TSaveResult::Saved; },
     [](CylinderStockQuestionTest& t) { return t.doors.EditState == esEditing && t.doors.CylText == "Zyl 12"; }},
    {"DoorCopy", [](CylinderStockQuestionTest& t) { t.doors.ShowItem(50); },
     [](CylinderStockQuestionTest& t) { return t.doors.DuplicateItem(); },
     [](CylinderStockQuestionTest& t) { return t.doors.EditState == esView && t.doors.CurrentId == 50; }},
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Paths, CylinderStockPathTest, ::testing::ValuesIn(kStockPaths),
                         [](const ::testing::TestParamInfo<TStockPath>& info) { return info.param.name; });

TEST_F(CylinderStockQuestionTest, AChangeThatLowersNoAvailabilityAsksNothing)
{
    // Already below zero: a save that leaves the pieces alone, and one that frees a door, ask nothing.
    change([](TMiniDB& d) { d.link(20, 51, kKindCylinder, kKindDoor); });
    ASSERT_EQ(availableInFile(), -1);
    cylinders.ShowItem(20);
    ASSERT_TRUE(cylinders.BeginEdit());
    cylinders.Values["r"] = "geprüft";
    EXPECT_EQ(cylinders.SaveBtnClick(), TSaveResult::Saved);
    ASSERT_TRUE(cylinders.BeginEdit());
    ASSERT_TRUE(cylinders.LinkEdBtnClick(cylinders.LinkDoorsFrame));
    // Freeing door 51 raises the availability from -1 to 0.
    cylinders.LinkDoorsFrame.SetChecked(lineOf(cylinders.LinkDoorsFrame, 51), false);
    EXPECT_EQ(cylinders.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(availableInFile(), 0);

    // A total raised along with a new door keeps the pieces covered.
    ASSERT_TRUE(cylinders.BeginEdit());
    // Total and doors are weighed together: 2 - 2 = 0, the same as before the edit, although a
    // door was added.
    cylinders.Values["ccnt"] = "2";
    ASSERT_TRUE(cylinders.LinkEdBtnClick(cylinders.LinkDoorsFrame));
    cylinders.LinkDoorsFrame.SetChecked(lineOf(cylinders.LinkDoorsFrame, 51), true);
    EXPECT_EQ(cylinders.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(availableInFile(), 0);
    EXPECT_TRUE(dialogs.requests().empty());
}

} // namespace
