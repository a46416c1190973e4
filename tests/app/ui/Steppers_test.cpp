// The arrows beside a date, a count or a list (the steppers) in the program as it starts: Tab goes from field to
// field in reading order and never lands on an arrow, in every window that has one, so keys typed after a Tab go
// into the next field instead of stepping another; typed with the keyboard alone, a key holder keeps what was typed.
#include "tests/app/ui/ProgramWiring.h"

#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/FloorPlanFrame.h"
#include "foundation/DateUnit.h"
#include "frames/ui/FrameCylsView.h"
#include "frames/ui/FramePersonsView.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "handover/ui/BasketGridUnit.h"
#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/FristEdUnit.h"
#include "import/ui/ImportForm.h"
#include "output/ui/PrintFieldsFrame.h"

#include <QAbstractSpinBox>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>

namespace
{

// What a Tab must pass by: an arrow button, or a spin box that shows its arrows and no value of its own. The
// scroll arrows of Qt's own tab bars are Qt's.
bool isStepperArrow(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QToolButton*>(widget))
        return button->arrowType() != Qt::NoArrow && !qobject_cast<const QTabBar*>(button->parentWidget());
    const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget);
    return spin && spin->text().isEmpty();
}

// The widget's name, or that of its nearest named parent (an editable combo's line edit counts as the combo).
std::string nameOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (!at->objectName().isEmpty())
            return at->objectName().toStdString() + (at == widget ? "" : "(inside)");
    return widget ? widget->metaObject()->className() : "(none)";
}

// Presses Tab as a user does, from the field on, until the focus is back at it or stays where it is (a memo takes
// the Tab as text): the widgets met, in order. Fails where the focus lands on a stepper's arrow. The focus is the
// window's own (the offscreen platform leaves the activation with the main window).
std::vector<QWidget*> tabWalk(QWidget* from)
{
    QWidget* window = from->window();
    from->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window->focusWidget(), from) << nameOf(from) << " takes no focus";
    std::vector<QWidget*> met;
    QWidget* at = from;
    for (int step = 0; step < 400; ++step) {
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget* next = window->focusWidget();
        if (!next || next == from || next == at)
            break;
        EXPECT_FALSE(isStepperArrow(next)) << "Tab from " << nameOf(at) << " lands on the arrow " << nameOf(next);
        met.push_back(next);
        at = next;
    }
    return met;
}

// The names of the widgets met inside the container, in the order met.
std::vector<std::string> metIn(const std::vector<QWidget*>& met, const QWidget* container)
{
    std::vector<std::string> names;
    for (const QWidget* widget : met)
        if (container->isAncestorOf(widget))
            names.push_back(nameOf(widget));
    return names;
}

using TNames = std::vector<std::string>;

// An issue of one piece from stock to the person, dated today.
void issueOnePieceForTheWalk(std::int32_t key, std::int32_t person)
{
    TTransferOrder order;
    order.Kind = tmIssue;
    order.Key = key;
    order.Source = {kEndpointStock, 0};
    order.Dest = {kEndpointPerson, person};
    order.Quantity = 1;
    order.Sign = SignOfTransferKind(tmIssue);
    order.Date = todayPacked();
    EXPECT_TRUE(ExecuteTransferOrder(&order));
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
    void TearDown() override
    {
        setFloorplanFileChooser({});
        FreeBasketForm();
        ProgramWiringTest::TearDown();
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
};

// Each window with a stepper, opened as a user opens it: the handover page, the basket, "Zylinder ausmustern", the
// holding properties, the key holders page while editing, the floor plan's symbol editor, the columns of the loan
// overview, the import window and the change log. A walk with Tab round each window meets its fields in reading
// order and no arrow; afterwards no arrow of any window the program made takes the focus by Tab.
TEST_F(SteppersTest, TheTabKeyGoesFieldToFieldInEveryWindowWithAStepper)
{
    const std::string jpeg = planPicture();
    setFloorplanFileChooser([&jpeg](const std::string&, const std::string&, std::string& chosen) {
        chosen = jpeg;
        return true;
    });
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
        issueOnePieceForTheWalk(key, person);
        const std::unique_ptr<TOwnersInfoList> held = LoadHoldersOf(key, person, false);
        ASSERT_EQ(held->count(), 1);
        TNames properties;
        whenShown<TFristEdForm>([&properties](TFristEdForm& window) {
            properties = metIn(tabWalk(window.EmbossEd), &window);
            window.reject();
        });
        (void)ShowFristEdForm(held->at(0));
        EXPECT_EQ(properties, (TNames{"FristEd", "RemEd", "SaveBtn", "CancelBtn"}));

        // The key holders page editing a new person, down to the remark, which takes the Tab as text.
        pageCallbacks().showPage(pgPersons, true);
        auto* persons = qobject_cast<TFramePersonsView*>(form.pageWidget(pgPersons));
        ASSERT_NE(persons, nullptr);
        persons->NewBtn->click();
        EXPECT_EQ(metIn(tabWalk(persons->MaNameEd), persons->EdPanel),
                  (TNames{"MaAbtEd", "MaNrEd", "FirmaEd", "ExternCheck", "HouseCombo", "RoomEd", "AdrEd", "TelEd",
                          "DateEd", "EMailEd", "InspectionEd", "FileEd", "FileBtn", "MaRemMemo"}));
        persons->CancelBtn->click();

        // The floor plan's symbol editor on the doors page.
        TWriteAccess access(*MainDB);
        ASSERT_TRUE(access.held());
        std::int32_t building = 0;
        {
            TUpdateBracket update(*MainDB);
            building = MainDB->newRecord(kKindBuilding);
            MainDB->setField(building, "n", "Haus Nord");
            doorChoice.door = MainDB->newRecord(kKindDoor);
            MainDB->setField(doorChoice.door, "n", "Eingang");
            MainDB->setField(doorChoice.door, "flr", "EG");
            MainDB->link(building, doorChoice.door, kKindBuilding, kKindDoor);
        }
        access.end();
        RefreshAllViews(false);
        pageCallbacks().showPage(pgDoors, true);
        auto* doorsPage = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(doorsPage, nullptr);
        ASSERT_TRUE(doorsPage->showItem(doorChoice.door));
        doorsPage->FloorPlanBtn->click();
        TFloorPlanFrame* plan = floorPlanFrame();
        ASSERT_NE(plan, nullptr);
        plan->AddPlan1->trigger();
        ASSERT_TRUE(plan->PlanShown());
        plan->ImagePopupPopup(QPoint(120, 80));
        plan->InsertDoorSymbol1->trigger();
        ASSERT_TRUE(plan->EdPanel->isVisible());
        EXPECT_EQ(metIn(tabWalk(plan->DoorEd), plan->EdPanel),
                  (TNames{"SelectDoorBtn", "HintEd", "EdSaveBtn", "EdCancelBtn"}));
        plan->EdCancelBtn->click();
        plan->CloseBtn->click();

        // The columns of the loan overview: the list and its save button.
        bool columnsShown = false;
        QTimer columnsPoll;
        QObject::connect(&columnsPoll, &QTimer::timeout, qApp, [&] {
            TWindowFrame* top = form.TopModalFrame();
            auto* columns = top ? qobject_cast<THandoverProtocolFieldsFrame*>(top->content()) : nullptr;
            if (!columns || !top->modalLoopRunning())
                return;
            columnsPoll.stop();
            columnsShown = true;
            columns->Box->setCurrentRow(1);
            (void)tabWalk(columns->Box);
            top->CloseWithResult(kModalCancel);
        });
        columnsPoll.start(5);
        (void)ShowHandoverProtocolFields(&form);
        EXPECT_TRUE(columnsShown);

        // The import window with a column chosen, whose order the arrows change: Tab goes from the chosen columns
        // to the buttons beside the arrows.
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
        ASSERT_FALSE(import.empty());
        EXPECT_EQ(import.front(), "EscBtn");

        // The change log, whose arrows step the month: Tab goes round from the search to the list.
        TNames log;
        whenShown<TChangeLogForm>([&log](TChangeLogForm& window) {
            log = metIn(tabWalk(window.SeekBtn), &window);
            window.CloseBtn->click();
        });
        menu(form, "ChangeLog1");
        EXPECT_EQ(log, (TNames{"TwoLinesCheck", "Grid"}));

        // Every arrow the program made, shown or not.
        for (const QWidget* widget : QApplication::allWidgets()) {
            if (isStepperArrow(widget)) {
                EXPECT_FALSE(widget->focusPolicy() & Qt::TabFocus) << nameOf(widget) << " takes the focus by Tab";
            }
        }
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
