// The main window's menu bar: items, shortcuts, states when a menu opens, and the window commands.
#include "shell/ui/MainMenus.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/ProgramModes.h"
#include "foundation/StatusMsgList.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/MenuAccelerators.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WindowPlacement.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>

#include <gtest/gtest.h>

namespace
{

// Answers the menus from plain public fields, so a test can change an answer between two menu
// calls, as the time-travel test does with sections. Help requests are only counted.
class Host : public IMainMenuHost
{
public:
    QWidget* pageControl() override { return tabs; }
    bool installSectionsPresent() const override { return sections; }
    void helpF1() override { ++helpCalls; }
    QWidget* tabs = nullptr;
    bool sections = true;
    int helpCalls = 0;
};

// The constructor gives host its tab bar before TMainMenus receives the host, so the menus see a
// page control from the start. The tab bar has the form's client area as its parent and is not
// deleted here.
struct MenuForm {
    MenuForm()
    {
        installQtMessagePump();
        form = new TContentForm;
        form->resize(800, 600);
        tabs = new QTabBar(form->clientArea());
        tabs->addTab(QStringLiteral("Login"));
        tabs->setGeometry(10, 50, 300, 30);
        host.tabs = tabs;
        menus = new TMainMenus(form, host);
        form->show();
    }
    // This body runs before the members are destroyed, so host outlives the form. QPointer turns
    // null if the form is already gone, and deleting null does nothing.
    ~MenuForm() { delete form.data(); }
    Host host;
    QPointer<TContentForm> form;
    QTabBar* tabs = nullptr;
    TMainMenus* menus = nullptr;
};

// Every caption of the menu bar has an English translation in the shipped language file.
TEST(MainMenus, ShippedLanguageFileTranslatesEveryCaption)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    MenuForm f;
    int checked = 0;
    for (const QAction* action : f.menus->menuBar()->findChildren<QAction*>()) {
        // Cuts the text at the first tab and drops the ampersands that mark accelerators: "&Datei"
        // followed by a tab and a key name is looked up as "Datei".
        std::string caption = action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).toStdString();
        if (action->isSeparator() || caption.empty() || action->objectName().isEmpty())
            continue;
        // Only the language of the result is compared, not its wording, so a translation can be
        // reworded without touching this test.
        EXPECT_EQ(env.translateTo(caption, lngGerman, lngEnglish, lngEnglish).Lng, lngEnglish)
            << action->objectName().toStdString() << ": " << caption;
        ++checked;
    }
    // Without this the test would also pass if the loop had skipped every action.
    EXPECT_GT(checked, 0);
}

TEST(MainMenus, ItemsCarryTheirShortcuts)
{
    MenuForm f;
    EXPECT_EQ(f.form->menuBar(), f.menus->menuBar());
    const std::pair<const char*, QKeySequence> cases[] = {
        {"Print1", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Logout1", QKeySequence(Qt::Key_F10)},
        {"New1", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Ed1", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Dup1", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"Save1", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Seek1", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"Mem1", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"Refresh1", QKeySequence(Qt::Key_F5)},
        {"ShowMem1", QKeySequence(Qt::Key_F9)},
        {"Barcode1", QKeySequence(Qt::Key_F4)},
        {"KeyBox1", QKeySequence(Qt::Key_F6)},
        {"Plan1", QKeySequence(Qt::Key_F7)},
        {"Floorplan1", QKeySequence(Qt::Key_F8)},
        {"HelpF1", QKeySequence(Qt::Key_F1)},
        {"Kontakt1", QKeySequence(Qt::Key_F2)},
    };
    for (const auto& [name, keys] : cases) {
        QAction* action = f.menus->item(name);
        // Stops the test here, because the next line reads through the pointer. A wrong shortcut
        // only marks a failure and the remaining cases still run.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), keys) << name;
    }
    // Every shortcut is given once, or it would be ambiguous and dead.
    QList<QKeySequence> seen;
    // Walks every action below the menu bar rather than the table above, so a clash with an item
    // missing from the table is found too.
    for (QAction* action : f.menus->menuBar()->findChildren<QAction*>())
        if (!action->shortcut().isEmpty()) {
            EXPECT_FALSE(seen.contains(action->shortcut())) << action->objectName().toStdString();
            seen << action->shortcut();
        }
    EXPECT_FALSE(f.menus->item("ErrMsgMenu")->isVisible());
}

TEST(MainMenus, FileMenuStateInTimeTravel)
{
    MenuForm f;
    // A global that File1Click looks at when it runs, so it has to be set before each call. It is
    // set back to false for the second half, which also leaves it clear for later tests.
    TimeTravelActive = true;
    f.host.sections = true;
    f.menus->File1Click();
    EXPECT_FALSE(f.menus->item("SelDBFile1")->isEnabled());
    EXPECT_FALSE(f.menus->item("Sandbox1")->isEnabled());
    EXPECT_FALSE(f.menus->item("Import1")->isEnabled());
    // The two conditions act separately: present install sections keep the item visible, while
    // time travel disables it.
    EXPECT_TRUE(f.menus->item("InstallPgmMenu")->isVisible());
    EXPECT_FALSE(f.menus->item("InstallPgmMenu")->isEnabled());
    TimeTravelActive = false;
    f.menus->File1Click();
    EXPECT_TRUE(f.menus->item("SelDBFile1")->isEnabled());
    // Without the install files the item goes for the rest of the run.
    f.host.sections = false;
    // One opening without the sections hides the item. The next opening has them again and must
    // still not bring it back.
    f.menus->File1Click();
    f.host.sections = true;
    f.menus->File1Click();
    EXPECT_FALSE(f.menus->item("InstallPgmMenu")->isVisible());
    // This flag is global and outlives the form, so it is set again for the tests that follow.
    InstallMenuAllowed = true;
}

TEST(MainMenus, LanguageMenuIsLeftToTheForm)
{
    MenuForm f;
    ASSERT_NE(f.menus->languageMenu(), nullptr);
    EXPECT_EQ(CaptionWithoutAccelerator(f.menus->languageMenu()->title()).toStdString(), "Sprache");
    // The menu arrives titled but empty, so whoever fills it need not clear entries first.
    EXPECT_TRUE(f.menus->languageMenu()->actions().isEmpty());
}

TEST(MainMenus, WindowSizeAndForeground)
{
    MenuForm f;
    f.menus->SmallWinSize1Click();
    // The fixture resized the form to 800 by 600, so this size shows that the command took effect.
    EXPECT_EQ(FrameRectOf(f.form.data()).size(), QSize(795, 583));
    f.menus->WinForeground1Click();
    EXPECT_TRUE(f.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.menus->item("WinForeground1")->isChecked());
    // Qt hides a window when its flags are changed through setWindowFlags, so the command has to
    // leave the form shown again.
    EXPECT_TRUE(f.form->isVisible());
    f.menus->WinForeground1Click();
    EXPECT_FALSE(f.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(f.menus->item("WinForeground1")->isChecked());
}

TEST(MainMenus, ScreenshotIsWrittenOrItsFailureReported)
{
    MenuForm f;
    TScriptedDialogHost dialogs;
    TScopedDialogHost scope(&dialogs);
    testsupport::TempDir dir;
    std::string target = (dir.path() / "shot").string();
    std::string askedTitle;
    // The lambda captures target by reference, so the later assignments to target change what the
    // dialog answers without installing it again.
    f.menus->setScreenshotFileAsk([&](QWidget*, const std::string& title) {
        askedTitle = title;
        return target;
    });
    f.menus->Screenshot1Click();
    EXPECT_EQ(askedTitle, "Screenshot speichern unter ...");
    // The chosen name was "shot" without an extension, yet the picture is read from "shot.jpg":
    // the command adds the ending.
    QImageReader reader(QString::fromStdString(target + ".jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    // The picture covers the host's page control, here the tab bar, and not the whole form.
    EXPECT_EQ(reader.size(), f.tabs->size());
    EXPECT_TRUE(dialogs.requests().empty());

    // The folder "missing" is not created, so saving fails. The error text must contain this path
    // so the user sees which file was meant.
    target = (dir.path() / "missing" / "shot.jpg").string();
    f.menus->Screenshot1Click();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find(target), std::string::npos);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);

    // Cancelling the dialog writes nothing and says nothing.
    target.clear();
    // An empty name stands for a cancelled dialog. The count stays at 1, which is the error from
    // the previous step.
    f.menus->Screenshot1Click();
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

TEST(MainMenus, ErrorMessagesWindowListsTheStatusLog)
{
    MenuForm f;
    TStatusMsgList log;
    TStatusMsgList* saved = gStatusLog;
    gStatusLog = &log;
    log.addStatusMsg(1, Status::FileNotFound, "Test.routine()", "detail text", "");
    f.menus->ErrMsgMenuClick();
    // Restored before the first ASSERT, which could leave the test early, and before log goes out
    // of scope, so the global does not keep pointing at a destroyed local.
    gStatusLog = saved;
    const auto frames = f.form->windowFrames();
    ASSERT_EQ(frames.size(), 1u);
    const QString text = frames.front()->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("detail text")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("End of list")));
    EXPECT_TRUE(frames.front()->isVisible());
}

TEST(MainMenus, HelpItemGoesToTheHost)
{
    MenuForm f;
    // Triggers the action instead of calling a handler, so the connection from the item to the
    // host is covered as well.
    f.menus->item("HelpF1")->trigger();
    EXPECT_EQ(f.host.helpCalls, 1);
}

} // namespace
