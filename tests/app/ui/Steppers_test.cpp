// The arrows beside a date, a count or a list (the steppers) in the program as it starts: Tab goes from field to
// field in reading order and never lands on an arrow, in every window that has one, so keys typed after a Tab go
// into the next field instead of stepping another; typed with the keyboard alone, a key holder keeps what was typed.
#include "support/KeyboardWalk.h"
#include "tests/app/ui/ProgramWiring.h"

#include "admin/ChangeLogUnit.h"
#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/FloorPlanFrame.h"
#include "foundation/DateUnit.h"
#include "foundation/ui/UpDown.h"
#include "frames/ui/FrameCylsView.h"
#include "frames/ui/FramePersonsView.h"
#include "handover/ui/BasketGridUnit.h"
#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/FristEdUnit.h"
#include "import/ui/ImportForm.h"
#include "output/ui/PrintFieldsFrame.h"
#include "tests/handover/StockIssue.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>

namespace
{

using keyboardwalk::isStepperArrow;
using keyboardwalk::metIn;
using keyboardwalk::nameOf;
using keyboardwalk::tabWalk;

using TNames = std::vector<std::string>;

// The lines of the list, top to bottom.
std::vector<std::string> linesOf(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row)
        texts.push_back(list->item(row)->text().toStdString());
    return texts;
}

class TDoorChoiceForTheWalk : public IObjectSelection
{
public:
    std::int32_t ChooseDoorOnFloor(std::int32_t, const std::string&) override { return door; }
    std::int32_t ChooseBuilding() override { return 0; }
    std::int32_t door = 0;
};

class SteppersTest : public ProgramWiringTest
{
protected:
    // The floor-plan view takes its plan picture from the test's folder.
    void SetUp() override
    {
        ProgramWiringTest::SetUp();
        planJpeg = planPicture();
        setFloorplanFileChooser([this](const std::string&, const std::string&, std::string& chosen) {
            chosen = planJpeg;
            return true;
        });
    }
    void TearDown() override
    {
        setFloorplanFileChooser({});
        FreeBasketForm();
        ProgramWiringTest::TearDown();
    }
    // A door on a floor with a plan, shown on the doors page, and a symbol placed on the plan with its editor open;
    // the door is the one the symbol's door choice gives. Null where a step failed.
    static TFloorPlanFrame* symbolEditorOnTheDoorsPage(TClavoraForm& form, TDoorChoiceForTheWalk& doorChoice)
    {
        {
            TWriteAccess access(*MainDB);
            EXPECT_TRUE(access.held());
            TUpdateBracket update(*MainDB);
            const std::int32_t building = MainDB->newRecord(kKindBuilding);
            MainDB->setField(building, "n", "Haus Nord");
            doorChoice.door = MainDB->newRecord(kKindDoor);
            MainDB->setField(doorChoice.door, "n", "Eingang");
            MainDB->setField(doorChoice.door, "flr", "EG");
            MainDB->link(building, doorChoice.door, kKindBuilding, kKindDoor);
        }
        RefreshAllViews(false);
        pageCallbacks().showPage(pgDoors, true);
        auto* doorsPage = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        if (!doorsPage || !doorsPage->showItem(doorChoice.door))
            return nullptr;
        doorsPage->FloorPlanBtn->click();
        TFloorPlanFrame* plan = floorPlanFrame();
        if (!plan)
            return nullptr;
        plan->AddPlan1->trigger();
        EXPECT_TRUE(plan->PlanShown());
        plan->ImagePopupPopup(QPoint(120, 80));
        plan->InsertDoorSymbol1->trigger();
        return plan->EdPanel->isVisible() ? plan : nullptr;
    }
    // A plan picture for the floor-plan view, in the test's folder.
    std::string planPicture()
    {
        QImage plan(400, 300, QImage::Format_RGB32);
        plan.fill(Qt::white);
        QPainter(&plan).drawLine(0, 150, 399, 150);
        const std::string jpeg = dir("pictures") + "/plan.jpg";
        EXPECT_TRUE(plan.save(QString::fromStdString(jpeg), "JPEG", 95));
        return jpeg;
    }
    std::string planJpeg;
};

// Each window with a stepper, opened as a user opens it: the handover page, the basket, "Zylinder ausmustern", the
// holding properties, the key holders page while editing, the floor plan's symbol editor, the columns of the loan
// overview, the import window and the change log. A walk with Tab round each window meets its fields in reading
// order and no arrow; afterwards no arrow of any window the program made takes the focus by Tab.
TEST_F(SteppersTest, TheTabKeyGoesFieldToFieldInEveryWindowWithAStepper)
{
    TDoorChoiceForTheWalk doorChoice;
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        const TScopedService<IObjectSelection> doors(&doorChoice);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const auto [key, person] = savedKeyAndPerson("K 1", "Meier");
        RefreshAllViews(false);

        // The handover page, an issue started: the read-only fields (clerk, stock before and after) are passed.
        pageCallbacks().showPage(pgTransfer, true);
        auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        ASSERT_NE(transfer, nullptr);
        TItemList keys;
        (void)keys.add(key);
        ASSERT_TRUE(transfer->startTransfer(tmIssue, person, 0, {}, {}, {}, 0, &keys, {}, {}));
        EXPECT_EQ(metIn(tabWalk(transfer->TransferKeyEmbossCombo), transfer->TransferGroupBox),
                  (TNames{"TransferOldOwnerEd", "TransferNewOwnerEd", "TransferGoNewOwnerBtn", "TransferDateEd",
                          "TransferLimitEd", "TransferRemEd", "TransferAdjustQuantityEd", "PrintCheck", "BestandCheck",
                          "getSignatureCheck", "TransferCancelBtn", "TransferApplyBtn"}));
        transfer->TransferCancelBtn->click();

        // The basket, issuing to a person.
        menu(form, "ShowMem1");
        TBasketForm* basket = BasketForm();
        ASSERT_NE(basket, nullptr);
        ASSERT_NE(AddRecordToBasket(key, "", 0, true), nullptr);
        QTest::keyClick(basket->Grid, Qt::Key_A, Qt::ControlModifier);
        basket->ModeToPersonBtn->click();
        EXPECT_EQ(metIn(tabWalk(basket->NewOwnerCombo), basket->IssuePanel),
                  (TNames{"DateEd", "PrintSingleCheck", "PrintOverviewCheck", "OverviewForAllCheck", "ApplyBtn",
                          "CancelBtn"}));
        basket->CancelBtn->click();
        HideBasketForm();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

        // "Zylinder ausmustern" for the cylinder the cylinders page shows.
        std::int32_t cylinder = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            cylinder = MainDB->newNamedRecord(kKindCylinder, "Z 1", {});
            MainDB->flushCacheAndSaveDB();
        }
        RefreshAllViews(false);
        pageCallbacks().showPage(pgCylinders, true);
        ASSERT_TRUE(PageFrame(pgCylinders)->showItem(cylinder));
        TNames retire;
        whenShown<TDefectCylForm>([&retire](TDefectCylForm& window) {
            retire = metIn(tabWalk(window.CntEd), &window);
            window.CancelBtn->click();
        });
        // The Edit menu enables the command as it opens.
        for (QObject* holder : form.menus()->item("defectCyl1")->associatedObjects())
            if (auto* edit = qobject_cast<QMenu*>(holder))
                emit edit->aboutToShow();
        menu(form, "defectCyl1");
        EXPECT_EQ(retire, (TNames{"ActionCombo", "DateEd", "RemEd", "OkBtn", "CancelBtn"}));

        // The holding properties of the person's key.
        ASSERT_TRUE(handovertest::issueOnePieceFromStock(key, person));
        const std::unique_ptr<TOwnersInfoList> held = LoadHoldersOf(key, person, false);
        ASSERT_EQ(held->count(), 1);
        TNames properties;
        whenShown<TFristEdForm>([&properties](TFristEdForm& window) {
            properties = metIn(tabWalk(window.EmbossEd), &window);
            window.reject();
        });
        (void)ShowFristEdForm(held->at(0));
        EXPECT_EQ(properties, (TNames{"FristEd", "RemEd", "SaveBtn", "CancelBtn"}));

        // The key holders page editing a new person, down to the remark.
        pageCallbacks().showPage(pgPersons, true);
        auto* persons = qobject_cast<TFramePersonsView*>(form.pageWidget(pgPersons));
        ASSERT_NE(persons, nullptr);
        persons->NewBtn->click();
        EXPECT_EQ(metIn(tabWalk(persons->MaNameEd), persons->EdPanel),
                  (TNames{"MaAbtEd", "MaNrEd", "FirmaEd", "ExternCheck", "HouseCombo", "RoomEd", "AdrEd", "TelEd",
                          "DateEd", "EMailEd", "InspectionEd", "FileEd", "FileBtn", "MaRemMemo"}));
        persons->CancelBtn->click();

        // The floor plan's symbol editor on the doors page.
        TFloorPlanFrame* plan = symbolEditorOnTheDoorsPage(form, doorChoice);
        ASSERT_NE(plan, nullptr);
        // The symbol's arrows have no field beside them: each pair is a stop of its own.
        EXPECT_EQ(metIn(tabWalk(plan->SizeUpDown), plan->EdPanel),
                  (TNames{"PosLeftRight", "PosUpDown", "RotateLeftRight", "DoorEd", "SelectDoorBtn", "HintEd",
                          "EdSaveBtn", "EdCancelBtn"}));
        plan->EdCancelBtn->click();
        plan->CloseBtn->click();

        // The columns of the loan overview: the list, the arrows that move its line, and its save button.
        bool columnsShown = false;
        TNames columnsWalk;
        QTimer columnsPoll;
        QObject::connect(&columnsPoll, &QTimer::timeout, qApp, [&] {
            TWindowFrame* top = form.TopModalFrame();
            auto* columns = top ? qobject_cast<THandoverProtocolFieldsFrame*>(top->content()) : nullptr;
            if (!columns || !top->modalLoopRunning())
                return;
            columnsPoll.stop();
            columnsShown = true;
            columns->Box->setCurrentRow(1);
            columnsWalk = metIn(tabWalk(columns->Box), columns);
            top->CloseWithResult(kModalCancel);
        });
        columnsPoll.start(5);
        (void)ShowHandoverProtocolFields(&form);
        EXPECT_TRUE(columnsShown);
        EXPECT_EQ(columnsWalk, (TNames{"UpDown"})) << "nothing to save yet";

        // The import window with a column chosen, whose order the arrows change: Tab goes from the chosen columns
        // to their arrows and on to the buttons beside them.
        TNames import;
        QTimer importPoll;
        QObject::connect(&importPoll, &QTimer::timeout, qApp, [&] {
            TImportForm* window = importForm();
            if (!window || !window->isVisible())
                return;
            importPoll.stop();
            if (window->GoodBox->count() > 0)
                window->GoodBox->setCurrentRow(0);
            EXPECT_TRUE(window->UpBtn->isEnabled());
            import = metIn(tabWalk(window->GoodBox), window);
            window->reject();
        });
        importPoll.start(5);
        menu(form, "ImportPersons1");
        ASSERT_GE(import.size(), 2U);
        EXPECT_EQ(import[0], "UpDown");
        EXPECT_EQ(import[1], "EscBtn");

        // The change log, whose arrows step the month: Tab goes round from them to the search, the list and on past
        // it to the buttons below.
        TNames log;
        whenShown<TChangeLogForm>([&log](TChangeLogForm& window) {
            log = metIn(tabWalk(window.MonthUpDown), &window);
            window.CloseBtn->click();
        });
        menu(form, "ChangeLog1");
        EXPECT_EQ(log, (TNames{"SeekBtn", "TwoLinesCheck", "Grid", "ExportBtn", "PrintBtn", "CloseBtn"}));

        // Every arrow the program made, shown or not.
        for (const QWidget* widget : QApplication::allWidgets()) {
            if (isStepperArrow(widget)) {
                EXPECT_FALSE(widget->focusPolicy() & Qt::TabFocus) << nameOf(widget) << " takes the focus by Tab";
            }
        }
    });
}

// Each stepper changes its value with the keyboard alone: the arrows beside a list's entries, the change log's
// month and the floor plan's symbol, which have no field beside them, are reached by Tab and step with the arrow
// keys and PageUp/PageDown; a date steps with PageUp/PageDown and the wheel while it has the focus, and an arrow
// held down goes on stepping.
TEST_F(SteppersTest, EveryStepperStepsWithTheKeyboardAlone)
{
    TDoorChoiceForTheWalk doorChoice;
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        const TScopedService<IObjectSelection> doors(&doorChoice);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        // Keys go to the field that has the focus in the window in front (the offscreen platform leaves the
        // activation with the main window).
        QWidget* front = &form;
        const auto press = [&front](Qt::Key key) { QTest::keyClick(front->focusWidget(), key); };
        const auto tabTo = [&](QWidget* target) {
            for (int step = 0; step < 20 && front->focusWidget() != target; ++step)
                press(Qt::Key_Tab);
            return front->focusWidget() == target;
        };

        // The key holders page: the leaving date typed, stepped with PageUp/PageDown and the wheel in the field;
        // the wheel over the inspection date, which has no focus, changes nothing there; the arrow held down.
        pageCallbacks().showPage(pgPersons, true);
        auto* persons = qobject_cast<TFramePersonsView*>(form.pageWidget(pgPersons));
        ASSERT_NE(persons, nullptr);
        persons->NewBtn->click();
        persons->DateEd->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(persons->DateEd, "10.03.2025");
        press(Qt::Key_PageUp);
        EXPECT_EQ(DateOfDateText(persons->DateEd->text().toStdString()), packDate(2025, 3, 11));
        press(Qt::Key_PageDown);
        press(Qt::Key_PageDown);
        EXPECT_EQ(DateOfDateText(persons->DateEd->text().toStdString()), packDate(2025, 3, 9));
        keyboardwalk::turnWheel(persons->DateEd, 3);
        EXPECT_EQ(DateOfDateText(persons->DateEd->text().toStdString()), packDate(2025, 3, 12));
        keyboardwalk::turnWheel(persons->InspectionEd, 2);
        EXPECT_EQ(persons->InspectionEd->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), persons->DateEd);
        int steps = 0;
        const QMetaObject::Connection counting =
            QObject::connect(persons->DateUpDown, &TUpDown::stepped, [&steps] { ++steps; });
        QTest::mousePress(persons->DateUpDown->UpBtn, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&steps] { return steps >= 3; }, 10000)) << steps << " steps while held";
        QTest::mouseRelease(persons->DateUpDown->UpBtn, Qt::LeftButton);
        QObject::disconnect(counting);
        TPackedDate held = packDate(2025, 3, 12);
        for (int step = 0; step < steps; ++step)
            held = nextDayPacked(held);
        EXPECT_EQ(DateOfDateText(persons->DateEd->text().toStdString()), held);
        persons->CancelBtn->click();

        // The floor plan's symbol: its size, position and rotation from the keys.
        TFloorPlanFrame* plan = symbolEditorOnTheDoorsPage(form, doorChoice);
        ASSERT_NE(plan, nullptr);
        const TDoorCoord placed = plan->Visual->SelectedCoord;
        ASSERT_TRUE(tabTo(plan->SizeUpDown));
        press(Qt::Key_Up);
        EXPECT_EQ(plan->Visual->SelectedCoord.Size, placed.Size + 10);
        ASSERT_TRUE(tabTo(plan->PosLeftRight));
        press(Qt::Key_Right);
        EXPECT_EQ(plan->Visual->SelectedCoord.X, placed.X + 5);
        ASSERT_TRUE(tabTo(plan->PosUpDown));
        press(Qt::Key_Up);
        EXPECT_EQ(plan->Visual->SelectedCoord.Y, placed.Y - 5);
        ASSERT_TRUE(tabTo(plan->RotateLeftRight));
        press(Qt::Key_Right);
        press(Qt::Key_PageUp);
        EXPECT_EQ(plan->Visual->SelectedCoord.Rotation, (placed.Rotation + 2) & 7);
        plan->EdCancelBtn->click();
        plan->CloseBtn->click();

        // The columns of the loan overview: the second line chosen in the list, moved up by the arrows' keys.
        std::vector<std::string> before;
        std::vector<std::string> after;
        QTimer columnsPoll;
        QObject::connect(&columnsPoll, &QTimer::timeout, qApp, [&] {
            TWindowFrame* top = form.TopModalFrame();
            auto* columns = top ? qobject_cast<THandoverProtocolFieldsFrame*>(top->content()) : nullptr;
            if (!columns || !top->modalLoopRunning())
                return;
            columnsPoll.stop();
            before = linesOf(columns->Box);
            columns->Box->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Home);
            press(Qt::Key_Down);
            EXPECT_TRUE(tabTo(columns->UpDown));
            press(Qt::Key_Up);
            after = linesOf(columns->Box);
            EXPECT_TRUE(columns->SaveBtn->isEnabled());
            top->CloseWithResult(kModalCancel);
        });
        columnsPoll.start(5);
        (void)ShowHandoverProtocolFields(&form);
        ASSERT_GE(before.size(), 2U);
        std::swap(before[0], before[1]);
        EXPECT_EQ(after, before);

        // The import window: the first chosen column moved down with the keys.
        std::vector<std::string> columnsBefore;
        std::vector<std::string> columnsAfter;
        QTimer importPoll;
        QObject::connect(&importPoll, &QTimer::timeout, qApp, [&] {
            TImportForm* window = importForm();
            if (!window || !window->isVisible())
                return;
            importPoll.stop();
            columnsBefore = linesOf(window->GoodBox);
            front = window;
            window->GoodBox->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Home);
            EXPECT_TRUE(tabTo(window->UpDown));
            press(Qt::Key_Down);
            columnsAfter = linesOf(window->GoodBox);
            EXPECT_EQ(window->GoodBox->currentRow(), 1);
            window->reject();
            front = &form;
        });
        importPoll.start(5);
        menu(form, "ImportPersons1");
        ASSERT_GE(columnsBefore.size(), 2U);
        std::swap(columnsBefore[0], columnsBefore[1]);
        EXPECT_EQ(columnsAfter, columnsBefore);

        // The change log's month: a month on with Right, back with PageDown.
        std::vector<std::string> months;
        std::vector<std::string> expected;
        whenShown<TChangeLogForm>([&](TChangeLogForm& window) {
            const TDateTime start = window.model.monthDate;
            expected = {changelog::MonthLabel(start), changelog::MonthLabel(changelog::MonthStep(start, 1)),
                        changelog::MonthLabel(changelog::MonthStep(start, -1))};
            const auto month = [&window] { return window.MonthLabel->text().toStdString(); };
            months.push_back(month());
            front = &window;
            window.SeekBtn->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Backtab);
            EXPECT_EQ(window.focusWidget(), window.MonthUpDown);
            press(Qt::Key_Right);
            months.push_back(month());
            press(Qt::Key_PageDown);
            press(Qt::Key_PageDown);
            months.push_back(month());
            front = &form;
            window.CloseBtn->click();
        });
        menu(form, "ChangeLog1");
        EXPECT_EQ(months, expected);
    });
}

// A key holder typed with the keyboard alone: the leaving date, Tab, the e-mail address, Tab, the inspection date and
// the Up key, saved. The address is not lost to the leaving date's arrows, and each date is the one typed.
TEST_F(SteppersTest, TypedFieldToFieldTheKeyHolderKeepsWhatWasTyped)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgPersons, true);
        auto* page = qobject_cast<TFramePersonsView*>(form.pageWidget(pgPersons));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        const auto typeInto = [](QWidget* field, const char* text) {
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 4, field->height() / 2));
            QTest::keyClicks(field, text);
        };
        typeInto(page->MaNameEd, "Kim");
        typeInto(page->DateEd, "31.12.2025");
        const auto typeAfterTab = [](const char* text) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), text);
        };
        typeAfterTab("kim@example.org");
        EXPECT_EQ(QApplication::focusWidget(), page->EMailEd);
        typeAfterTab("01.02.2025");
        EXPECT_EQ(QApplication::focusWidget(), page->InspectionEd);
        QTest::keyClick(page->InspectionEd, Qt::Key_Up);
        page->SaveBtn->click();
        EXPECT_TRUE(errors().empty()) << errors().front();
        const std::int32_t kim = page->persons().currentId();
        ASSERT_NE(kim, 0);
        EXPECT_EQ(MainDB->getField(kim, "n"), "Kim");
        EXPECT_EQ(MainDB->getField(kim, "eMail"), "kim@example.org");
        EXPECT_EQ(DateOfDateText(MainDB->getField(kim, "Out")), packDate(2025, 12, 31));
        EXPECT_EQ(DateOfDateText(MainDB->getField(kim, "Insp")), packDate(2025, 2, 2));
    });
}

} // namespace
