// Where the keys go when a window apart from the main window hides or closes, as the program wires it: without a
// window manager nothing else gives them to a window, and the main window's shortcuts stay dead until a click.
#include "tests/app/ui/ProgramWiring.h"

#include "admin/ui/DemoDataForm.h"
#include "foundation/ui/MsgDlgHost.h"
#include "handover/ui/BasketGridUnit.h"
#include "output/ui/HtmlEditorFrame.h"

#include <QMenuBar>
#include <QMessageBox>

namespace
{

// The main window has the activation and one of its own controls the keys: F9 there reaches its command again.
void expectMainWindowHasTheKeys(TClavoraForm& form)
{
    EXPECT_EQ(QApplication::activeWindow(), &form);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), &form) << focus->metaObject()->className();
}

class KeysAfterWindowsTest : public ProgramWiringTest
{
protected:
    // A key in the basket, the basket shown and holding the keys as after a click into it.
    static void basketWithKeys(TClavoraForm& form);
};

void KeysAfterWindowsTest::basketWithKeys(TClavoraForm& form)
{
    if (!BasketTableOfWindow(false) || BasketTableOfWindow(false)->isEmpty()) {
        std::int32_t key = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            key = MainDB->newNamedRecord(kKindKey, "S 1", {});
            MainDB->flushCacheAndSaveDB();
        }
        ASSERT_NE(AddRecordToBasket(key, "", 0, false), nullptr);
    }
    ShowBasketForm();
    TBasketForm* basket = BasketForm();
    ASSERT_NE(basket, nullptr);
    ASSERT_TRUE(basket->isVisible());
    // The basket hands the keys to the main window when it opens with rows; the user clicks into it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    basket->activateWindow();
    // A tool window counts as active while its main window is: wait for the activation itself.
    ASSERT_TRUE(QTest::qWaitFor([basket] { return QApplication::activeWindow() == basket; }));
    basket->Grid->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget()->window(), basket);
}

// Nothing but the program gives its window the activation without a window manager: the main window takes it as
// it shows (at once, not on a window system's word, which never comes there), with a control holding the keys, and
// keeps it after the login typed with Return, so that F9 and Tab reach it without a click. Run as the program
// starts, with nobody activating the window for it.
TEST_F(KeysAfterWindowsTest, TheMainWindowTakesTheKeysAsItShowsAndKeepsThemAfterTheLogin)
{
    PgmParams() = TPgmParams({"datapath=" + base, "multistart"});
    bool activeAsShown = false;
    const int code = RunClavora(PgmParams(), [this, &activeAsShown](TMainProgramHooks& hooks) {
        hooks.createMainWindow = [this, make = hooks.createMainWindow] {
            make();
            setDialogHost(&dialogs);
        };
        hooks.afterFormCreate1 = [&activeAsShown, shows = hooks.afterFormCreate1] {
            shows();
            activeAsShown = ClavoraMainWindow() && QApplication::activeWindow() == ClavoraMainWindow();
        };
        hooks.runMessageLoop = [&activeAsShown] {
            TClavoraForm* form = ClavoraMainWindow();
            EXPECT_NE(form, nullptr);
            if (!form)
                return 0;
            EXPECT_TRUE(activeAsShown) << "the window took the activation itself as it showed";
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            expectMainWindowHasTheKeys(*form);
            TFrameLogin& login = *LoginFrameOf(*form);
            login.LoginPWEd->setFocus();
            QTest::keyClick(login.LoginPWEd, Qt::Key_Return);
            EXPECT_TRUE(shellSession().LoggedIn);
            expectMainWindowHasTheKeys(*form);
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), before) << "Tab went on";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
            EXPECT_TRUE(BasketForm() && BasketForm()->isVisible()) << "F9 reached the main window";
            HideBasketForm();
            return 0;
        };
    });
    setDialogHost(nullptr);
    EXPECT_EQ(code, 0);
    FreeBasketForm();
}

// Every way the basket hides while it has the keys gives them to the main window: F9 (also after the basket's
// refusal box) and the logout.
TEST_F(KeysAfterWindowsTest, WhenTheBasketHidesWithTheKeysTheMainWindowTakesThem)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        const std::vector<std::pair<const char*, std::function<void()>>> hides = {
            {"F9", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9); }},
            {"F9 after the refusal",
             [&form] {
                 TQtDialogHost realBoxes(&form);
                 const TScopedDialogHost boxes(&realBoxes);
                 std::string said;
                 whenShown<QMessageBox>([&said](QMessageBox& box) {
                     said = box.text().toStdString();
                     QTest::keyClick(&box, Qt::Key_Return);
                 });
                 BasketForm()->ReturnBtn->click();
                 EXPECT_EQ(said, lngNumberedText(249));
                 EXPECT_EQ(QApplication::activeWindow(), BasketForm()) << "the box gave the basket its keys back";
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
             }},
            {"the basket command", [&form] { menu(form, "ShowMem1"); }},
        };
        for (const auto& [name, hide] : hides) {
            SCOPED_TRACE(name);
            basketWithKeys(form);
            hide();
            EXPECT_FALSE(BasketForm()->isVisible());
            expectMainWindowHasTheKeys(form);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_F9);
            EXPECT_TRUE(BasketForm()->isVisible()) << "F9 reached the main window";
            HideBasketForm();
        }
        basketWithKeys(form);
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(BasketForm()->isVisible());
        expectMainWindowHasTheKeys(form);
    });
    FreeBasketForm();
}

// The generator opens with the keys in its count field, its text selected for the count typed next; its result box
// gives them back there, also after a click on its button (Return would run it again), the main window keeps its
// page, and when it closes the main window takes the keys.
TEST_F(KeysAfterWindowsTest, TheGeneratorTakesTheKeysInItsCountFieldAndGivesThemBackWhenItCloses)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        TQtDialogHost realBoxes(&form);
        const TScopedDialogHost boxes(&realBoxes);
        const auto expectCountFieldHasTheKeys = [](TDemoDataForm* demo) {
            EXPECT_EQ(QApplication::activeWindow(), demo);
            EXPECT_EQ(QApplication::focusWidget(), demo->CntEd);
            EXPECT_FALSE(demo->CntEd->text().isEmpty());
            EXPECT_EQ(demo->CntEd->selectedText(), demo->CntEd->text());
        };
        const std::vector<std::pair<const char*, std::function<void(TDemoDataForm*)>>> closes = {
            {"Escape", [](TDemoDataForm*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
            {"Schliessen", [](TDemoDataForm* demo) { QTest::mouseClick(demo->EscBtn, Qt::LeftButton); }},
        };
        for (const auto& [name, close] : closes) {
            SCOPED_TRACE(name);
            pageCallbacks().showPage(pgPersons, true);
            menu(form, "RandomData1");
            TDemoDataForm* demo = demoDataForm();
            ASSERT_TRUE(QTest::qWaitForWindowActive(demo));
            expectCountFieldHasTheKeys(demo);

            int results = 0;
            const auto closeResult = [&results] {
                whenShown<QMessageBox>([&results](QMessageBox& box) {
                    ++results;
                    QTest::keyClick(&box, Qt::Key_Return);
                });
            };
            closeResult();
            QTest::keyClicks(QApplication::focusWidget(), "2");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(results, 1);
            expectCountFieldHasTheKeys(demo);
            EXPECT_EQ(form.currentPage(), pgPersons) << "the page of the kind made";

            closeResult();
            QTest::mouseClick(demo->OkBtn, Qt::LeftButton);
            EXPECT_EQ(results, 2);
            expectCountFieldHasTheKeys(demo);

            close(demo);
            EXPECT_FALSE(demo->isVisible());
            expectMainWindowHasTheKeys(form);
        }
    });
}

// A window opened from a window (the template window from the print dialog) hands the print dialog back as it found
// it: the main window still faded behind it with its menu dead, the dialog with the keys, so that Escape and Return
// reach it; and a click on an empty part of the dialog gives it the keys.
TEST_F(KeysAfterWindowsTest, ThePrintDialogKeepsTheKeysAndItsHoldOnTheWindowAfterTheTemplateWindow)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        auto* page = doorsPageWithASavedDoor(form);
        ASSERT_NE(page, nullptr);
        const auto menuDead = [&form] {
            const QList<QAction*> items = form.menuBar()->actions();
            return std::none_of(items.begin(), items.end(), [](const QAction* item) { return item->isEnabled(); });
        };
        const auto keysIn = [](const QWidget* frame) {
            const QWidget* focus = QApplication::focusWidget();
            return focus && (focus == frame || frame->isAncestorOf(focus));
        };
        const std::vector<std::pair<const char*, Qt::Key>> closes = {{"Escape", Qt::Key_Escape},
                                                                     {"Abbrechen", Qt::Key_unknown}};
        for (const auto& [name, closeKey] : closes) {
            SCOPED_TRACE(name);
            int stage = 0;
            bool editorShown = false;
            bool backdropKept = false;
            bool menuKeptDead = false;
            bool keysBack = false;
            bool clickGivesKeys = false;
            bool templateButton = false;
            bool escapeMissed = false;
            bool editorStayed = false;
            // A timer does not fire again while its own handler runs: the template window has a poll of its own.
            auto* editorPoll = new QTimer(&form);
            QObject::connect(editorPoll, &QTimer::timeout, &form, [&] {
                TWindowFrame* top = form.TopModalFrame();
                if (!top || !top->modalLoopRunning() || !qobject_cast<THtmlEditorFrame*>(top->content()))
                    return;
                if (stage == 2) {
                    editorStayed = true;
                    top->CloseWithResult(kModalClose);
                    return;
                }
                stage = 2;
                editorShown = true;
                if (closeKey == Qt::Key_unknown)
                    top->cancelBtn()->click();
                else
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top, closeKey);
            });
            auto* poll = new QTimer(&form);
            QObject::connect(poll, &QTimer::timeout, &form, [&] {
                TWindowFrame* top = form.TopModalFrame();
                if (!top || !top->modalLoopRunning() || !qobject_cast<TPrintSelectFrame*>(top->content()))
                    return;
                if (stage == 3) {
                    escapeMissed = true;
                    top->CloseWithResult(kModalCancel);
                    return;
                }
                stage = 1;
                auto* print = qobject_cast<TPrintSelectFrame*>(top->content());
                templateButton = print->TemplateEdBtn->isEnabled();
                editorPoll->start(5);
                print->TemplateEdBtn->click(); // runs the template window until it closes
                editorPoll->stop();
                backdropKept = form.backdrop() != nullptr && form.backdrop()->isVisible();
                menuKeptDead = menuDead();
                keysBack = QApplication::activeWindow() == &form && keysIn(top);
                // A click on an empty part of the dialog, after the keys went elsewhere.
                form.setFocus();
                QTest::mouseClick(top->fullPanel(), Qt::LeftButton, {}, QPoint(top->fullPanel()->width() / 2, 50));
                clickGivesKeys = keysIn(top);
                stage = 3;
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
            });
            poll->start(5);
            EXPECT_FALSE(page->page().Print(false)) << "cancelled";
            delete poll;
            delete editorPoll;
            EXPECT_TRUE(templateButton);
            EXPECT_TRUE(editorShown);
            EXPECT_FALSE(editorStayed);
            EXPECT_EQ(stage, 3);
            EXPECT_FALSE(escapeMissed) << "Escape ended the print dialog";
            EXPECT_TRUE(backdropKept);
            EXPECT_TRUE(menuKeptDead);
            EXPECT_TRUE(keysBack);
            EXPECT_TRUE(clickGivesKeys);
            EXPECT_EQ(form.TopModalFrame(), nullptr);
            EXPECT_EQ(form.backdrop(), nullptr);
            EXPECT_FALSE(menuDead());
        }
    });
}

} // namespace
