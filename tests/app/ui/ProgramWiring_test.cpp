// The program as it starts: the main window built by the same start-up that app/main.cpp runs (services, login
// chain, menus, services), offscreen, driven by keys and menu items. Only the dialogs are scripted and the end
// of the application is recorded instead of leaving a message loop that the test does not run.
#include "tests/app/ui/ProgramWiring.h"
#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "admin/ui/PlanForm.h"
#include "admin/ui/RelationsForm.h"
#include "handover/ui/BasketGridUnit.h"

#include "foundation/Base32.h"
#include "foundation/DateClock.h"
#include "foundation/ProgramModes.h"
#include "foundation/RootLanguages.h"
#include "foundation/ui/FieldRules.h"
#include "foundation/ui/LngCaptions.h"
#include "admin/SettingsUnit.h"
#include "frames/OtherDBUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "frames/ui/ExtraDbLinkForm.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/MetafileConverter.h"
#include "foundation/MyMetafile.h"
#include "foundation/StoppableWait.h"
#include "support/MetafileSamples.h"
#include "support/NeverAnsweringHelper.h"
#include "platform/ProcessLauncher.h"
#include "store/AccessProtectUnit.h"
#include "store/StoreSession.h"
#include "store/TimeBackUnit.h"
#include "shell/UnitCV100Win.h"
#include "frames/ui/FramesSetup.h"
#include "shell/MainSettings.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/MainWindowLayout.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/TablePrinting.h"
#include "tables/FieldTestDatabase.h"
#include "tables/GridCells.h"
#include "tables/GridExport.h"
#include "support/KeyboardWalk.h"
#include "store/KeySystems.h"
#include "shell/ui/PageCombos.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QWindow>

#include <iterator>
#include <set>

namespace
{

namespace fs = std::filesystem;

// The path of a first start as the run script gives it: an empty new client, a login without users, the first
// user made on the users page, and a login as that user.
TEST_F(ProgramWiringTest, AFirstStartOnANewClientMakesTheFirstUserAndLogsInWithIt)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        ASSERT_TRUE(MainDB && MainDB->isOpen());
        TFrameLogin& login = loginPage(form);
        EXPECT_EQ(login.LoginNameCombo->count(), 0);
        // The login page says what to do on a client without users.
        const std::string hint = lngNumberedTextRec(66).Text;
        ASSERT_FALSE(hint.empty());
        EXPECT_NE(labelTexts(login.LoginGroupBox).find(hint.substr(0, 30)), std::string::npos);
        // The hint stands inside the box, below its frame line and caption.
        {
            const QGroupBox* box = login.LoginGroupBox;
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QStyle* style = box->style();
            const int below =
                std::max(style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box).top() + 1,
                         style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box).bottom());
            for (const QLabel* label : box->findChildren<QLabel*>())
                EXPECT_TRUE(label->isHidden() || label->y() > below) << label->text().toStdString();
        }
        const std::string noUsersYet = lngNumberedTextRec(122).Text.substr(0, 15);
        EXPECT_NE(labelTexts(login.LogoPanel).find(noUsersYet), std::string::npos);

        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(storeSession().LoggedInUserId, 0);
        for (int right = UserCanEditPersons; right <= UserCanPrint; ++right)
            EXPECT_EQ(gUserAuth->Levels[static_cast<std::size_t>(right)], UaYesAll) << right;
        EXPECT_EQ(gUserAuth->Levels[UserCan_Last_AllesVerboten], UaNo);

        // Edit > Settings passes the right test and opens the settings window.
        bool settingsShown = false;
        QTimer::singleShot(0, [&settingsShown] {
            if (TSettingsFrame* settings = settingsFrame()) {
                settingsShown = true;
                settings->CloseBtn->click();
            }
        });
        menu(form, "Settings1");
        EXPECT_TRUE(settingsShown);
        // The offscreen platform does not hand the activation back to the main window as a desktop does.
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));

        menu(form, "Users1");
        ASSERT_EQ(form.currentPage(), pgUsers);
        TFrameUsers& users = usersPage(form);
        key(form, Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(shellSession().UsersViewState, 2);
        // Typed as a user types: a click into each field, then the keys.
        for (auto [field, text] : {std::pair{users.UserNameEd, "Anna"}, std::pair{users.UserPW1Ed, kPassword},
                                   std::pair{users.UserPW2Ed, kPassword}}) {
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 4, field->height() / 2));
            QTest::keyClicks(field, text);
        }
        key(form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(shellSession().UsersViewState, 0);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
        const std::int32_t anna = shellSession().UsersViewUserId;
        ASSERT_NE(anna, 0);
        EXPECT_EQ(MainDB->getField(anna, "n"), "Anna");

        // The rights editor opens for her (the dialog itself is the users page's seam here).
        std::int32_t editorShown = 0;
        const TEditUserRightsFn realEditor = usersViewRightsEditor();
        usersViewRightsEditor() = [&editorShown](std::int32_t userId, std::string&) {
            editorShown = userId;
            return false;
        };
        users.AuthorisationsBtn->click();
        usersViewRightsEditor() = realEditor;
        EXPECT_EQ(editorShown, anna);
        EXPECT_EQ(shellSession().UsersViewState, 0);

        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        ASSERT_TRUE(MainDB->isOpen());
        EXPECT_EQ(login.LoginNameCombo->findText("Anna"), 0);
        EXPECT_EQ(labelTexts(login.LogoPanel).find(noUsersYet), std::string::npos);
        EXPECT_TRUE(login.OpeningRefusedLabel->isHidden());

        logIn(form, "anna", "falsch");
        EXPECT_FALSE(shellSession().LoggedIn);
        logIn(form, "Anna", kPassword);
        EXPECT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(storeSession().LoggedInUserId, anna);
        EXPECT_TRUE(endCodes.empty());
    });
}

// Ctrl+N / Ctrl+E / Ctrl+S and the Edit menu's Neu / Ändern / Speichern reach the users page.
TEST_F(ProgramWiringTest, EditKeysAndEditMenuItemsActOnTheUsersPage)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        menu(form, "Users1");
        TFrameUsers& users = usersPage(form);

        menu(form, "New1");
        ASSERT_EQ(shellSession().UsersViewState, 2);
        users.UserNameEd->setText("Bert");
        users.UserPW1Ed->setText(kPassword);
        users.UserPW2Ed->setText(kPassword);
        menu(form, "Save1");
        ASSERT_EQ(shellSession().UsersViewState, 0);
        const std::int32_t bert = shellSession().UsersViewUserId;
        ASSERT_NE(bert, 0);

        key(form, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(shellSession().UsersViewState, 1);
        users.RealNameEd->setText("Bert Berger");
        key(form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(shellSession().UsersViewState, 0);

        menu(form, "Ed1");
        ASSERT_EQ(shellSession().UsersViewState, 1);
        users.RealNameEd->setText("B. Berger");
        menu(form, "Save1");
        EXPECT_EQ(shellSession().UsersViewState, 0);
        EXPECT_EQ(MainDB->getField(bert, "nice"), "B. Berger");
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// "Sandkasten ..." makes the sandbox copy and returns to the client choice with the copy registered.
TEST_F(ProgramWiringTest, TheSandboxCommandMakesTheCopy)
{
    registerClient("nord");
    gBaseDataFolder = base;
    runProgram({}, [this](TClavoraForm& form) {
        TFrameLogin& login = loginPage(form);
        ASSERT_FALSE(login.MandantPanel->isHidden());
        login.MandantGrid->cells().setRow(1);
        login.MandantGridDblClick();
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);

        dialogs.answer(mrYes);
        menu(form, "Sandbox1");
        EXPECT_FALSE(shellSession().LoggedIn);
        for (const std::string& text : texts(TMsgDlgType::Error))
            ADD_FAILURE() << text;
        EXPECT_NE(dialogs.last().text, notAvailableText());
        const TMandantInfoRec* sandbox = nullptr;
        for (const TMandantInfoRec& client : gClientRegister)
            if (client.sandbox)
                sandbox = &client;
        ASSERT_NE(sandbox, nullptr);
        EXPECT_EQ(sandbox->shortName, "nord");
        EXPECT_TRUE(fs::exists(fs::path(sandbox->dataPath) / "Data-nord.cvd")) << sandbox->dataPath;
        EXPECT_EQ(fs::path(sandbox->dataPath).parent_path().parent_path().string() + "/", base);
        EXPECT_FALSE(login.MandantPanel->isHidden());
    });
}

// F10 and "Logout" on the login page with a client chosen go back to the client list; only the list ends the
// program.
class LogoutKeyTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(LogoutKeyTest, ReturnsToTheClientListAndEndsOnlyFromIt)
{
    const bool byKey = GetParam();
    registerClient("nord");
    gBaseDataFolder = base;
    runProgram({}, [this, byKey](TClavoraForm& form) {
        auto logout = [&form, byKey] {
            if (byKey)
                key(form, Qt::Key_F10);
            else
                menu(form, "Logout1");
        };
        TFrameLogin& login = loginPage(form);
        login.MandantGrid->cells().setRow(1);
        login.MandantGridDblClick();
        ASSERT_TRUE(MainDB->isOpen());
        ASSERT_TRUE(login.MandantPanel->isHidden());

        logout();
        EXPECT_FALSE(login.MandantPanel->isHidden());
        EXPECT_FALSE(MainDB->isOpen());
        EXPECT_TRUE(form.isVisible());

        logout();
        EXPECT_FALSE(form.isVisible());
    });
}

INSTANTIATE_TEST_SUITE_P(FromKeyAndMenu, LogoutKeyTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "F10" : "Menu"; });

const std::pair<const char*, bool (*)()> kWired[] = {
    {"IShellWindows", [] { return service<IShellWindows>() != nullptr; }},
    {"ITablePrinting (the document output's)", [] { return service<ITablePrinting>() == &tablePrintingService(); }},
    {"IGridSpreadsheetWriter", [] { return service<IGridSpreadsheetWriter>() == &gridSpreadsheetWriterService(); }},
    {"ISettingsViews (the keys page's)", [] { return service<ISettingsViews>() == &keysPageSettingsViews(); }},
    {"IInfoFrame (the frames' message frame)", [] { return service<IInfoFrame>() == &infoFrameService(); }},
    {"IMasterDataPages", [] { return service<IMasterDataPages>() != nullptr; }},
    {"IKeysPageActions", [] { return service<IKeysPageActions>() != nullptr; }},
    {"IHandoverWindows", [] { return service<IHandoverWindows>() != nullptr; }},
    {"IBasketWindows", [] { return service<IBasketWindows>() != nullptr; }},
    {"IKeyCabinetRowsMaker", [] { return service<IKeyCabinetRowsMaker>() != nullptr; }},
    {"IPinningDisplayMaker", [] { return service<IPinningDisplayMaker>() != nullptr; }},
    {"IKeyPageServices", [] { return service<IKeyPageServices>() != nullptr; }},
    {"IKeyHoldingServices", [] { return service<IKeyHoldingServices>() != nullptr; }},
    {"IKeyPageDoors", [] { return service<IKeyPageDoors>() != nullptr; }},
    {"IHeldKeysServices", [] { return service<IHeldKeysServices>() != nullptr; }},
    {"IBulkToolServices", [] { return service<IBulkToolServices>() != nullptr; }},
    {"ILinkedFilesWindow", [] { return service<ILinkedFilesWindow>() != nullptr; }},
    {"ISessionSteps", [] { return service<ISessionSteps>() != nullptr; }},
    {"IImportViews", [] { return service<IImportViews>() == &importViewsService(); }},
    {"IAdminViews", [] { return service<IAdminViews>() == &adminViewsService(); }},
    {"IFloorplanView", [] { return service<IFloorplanView>() != nullptr; }},
    {"IFloorplanPlace (the doors page's)", [] { return service<IFloorplanPlace>() == &doorsPagePlaceService(); }},
    {"IObjectSelection", [] { return service<IObjectSelection>() != nullptr; }},
    {"IDBAdminForm (ShowDBAdminForm)", [] { return service<IDBAdminForm>() != nullptr; }},
    {"template pictures of every format Qt reads",
     [] { return dynamic_cast<TQtPictureSource*>(imageSource()) != nullptr; }},
};

TEST_F(ProgramWiringTest, EveryServiceIsInstalledByTheStartUp)
{
    runProgram({"datapath=" + base}, [](TClavoraForm&) {
        for (const auto& [name, installed] : kWired)
            EXPECT_TRUE(installed()) << name;
    });
}

// The wait panels the logic opens itself (an import, the floor plan's picture helper) show over the main window,
// and go with their owner.
TEST_F(ProgramWiringTest, TheLogicsWaitPanelsShowOverTheMainWindow)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        auto visiblePanels = [&form] {
            int shown = 0;
            for (const TWaitPanel* panel : form.findChildren<TWaitPanel*>())
                shown += panel->isVisible() ? 1 : 0;
            return shown;
        };
        {
            const auto panel = openWaitPanel("Bitte warten");
            EXPECT_EQ(visiblePanels(), 1);
        }
        EXPECT_EQ(visiblePanels(), 0);
        // A panel that names no text (the locking plan's, the change log's) says what every wait says: it was empty.
        {
            const auto panel = openWaitPanel({});
            std::vector<std::string> texts;
            for (const TWaitPanel* shown : form.findChildren<TWaitPanel*>())
                if (shown->isVisible())
                    texts.push_back(shown->messageLabel()->text().toStdString());
            EXPECT_EQ(texts, std::vector<std::string>{ShellCoreText(45)});
            EXPECT_FALSE(ShellCoreText(45).empty());
        }
    });
}

// The install item of the File menu: shown only for a program started from its setup, whose bundle beside the
// program file carries the system files to install; an installed program has no bundle. The install window opens
// over the hidden main window, which comes back when the window is cancelled.
class InstallMenuItemTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(InstallMenuItemTest, IsShownOnlyWithTheSetupsBundle)
{
    const bool bundle = GetParam();
    if (bundle) {
        TGrowingMem area;
        ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &area));
        ASSERT_TRUE(AddSection(kSectionMiscSysFiles, "", true, &area));
        write("prog/clavora.bundle", std::string(area.content()));
    }
    runProgram({"datapath=" + base}, [this, bundle](TClavoraForm& form) {
        QAction* install = form.menus()->item("InstallPgmMenu");
        ASSERT_NE(install, nullptr);
        form.menus()->File1Click();
        EXPECT_EQ(install->isVisible(), bundle);
        if (!bundle)
            return;
        EXPECT_TRUE(install->isEnabled());
        bool mainHidden = false;
        std::string caption;
        QTimer::singleShot(0, [&form, &mainHidden, &caption] {
            if (auto* window = qobject_cast<TInstallForm*>(QApplication::activeModalWidget())) {
                mainHidden = !form.isVisible();
                caption = window->windowTitle().toStdString();
                window->CancelBtn->click();
            }
        });
        install->trigger();
        EXPECT_TRUE(mainHidden);
        EXPECT_NE(caption.find(": Clavora (2024-04b)"), std::string::npos) << caption;
        EXPECT_TRUE(form.isVisible());
    });
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutBundle, InstallMenuItemTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SetupBundle" : "Installed";
                         });

// Cancelling the install window, which stood alone while the main window was hidden, leaves the program running
// with its main window.
TEST_F(ProgramWiringTest, TheProgramGoesOnAfterTheInstallWindowIsCancelled)
{
    TGrowingMem area;
    ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &area));
    ASSERT_TRUE(AddSection(kSectionMiscSysFiles, "", true, &area));
    write("prog/clavora.bundle", std::string(area.content()));
    bool cancelled = false;
    bool mainShownAfter = false;
    const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
        whenShown<TInstallForm>([&](TInstallForm& window) {
            cancelled = !form.isVisible();
            window.CancelBtn->click();
        });
        menu(form, "InstallPgmMenu");
        QCoreApplication::processEvents();
        mainShownAfter = form.isVisible();
    });
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(mainShownAfter);
    EXPECT_TRUE(running);
}

// The desktop shows the window title as it stands: the program name appears once.
TEST_F(ProgramWiringTest, TheWindowTitleNamesTheProgramOnce)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        // What the platform shows: the title, with the toolkit's display name appended when the program set one.
        const QString shown = form.windowTitle() + " - " + QApplication::applicationDisplayName();
        EXPECT_EQ(shown.count("Clavora"), 1) << shown.toStdString();
    });
}

// Widgets of the login page that are shown and overlap each other.
std::vector<std::string> overlapping(TFrameLogin& login)
{
    std::vector<QWidget*> shown;
    for (QWidget* w : std::initializer_list<QWidget*>{login.MandantPanel, login.LoginGroupBox, login.FillGroupBox,
                                                      login.OpeningRefusedLabel, login.LogoScrollBox})
        if (!w->isHidden())
            shown.push_back(w);
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                pairs.push_back(shown[i]->objectName().toStdString() + " / " + shown[j]->objectName().toStdString());
    return pairs;
}

// A data folder without write access: the message, then a login page that keeps the client choice, says why and
// lets nobody log in. The folder test is the chain's seam (the tests may run as root, who can write anywhere).
class ReadOnlyFolderTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(ReadOnlyFolderTest, KeepsTheClientChoiceSaysWhyAndLetsNobodyIn)
{
    const bool fromRegister = GetParam();
    loginChainServices().folderWritable = [](const std::string& folder) {
        return folder.find("nord") == std::string::npos;
    };
    std::vector<std::string> switches;
    std::string folder = base + "nord/";
    if (fromRegister) {
        registerClient("nord");
        gBaseDataFolder = base;
    } else {
        switches.push_back("datapath=" + folder);
    }
    runProgram(switches, [this, fromRegister, folder](TClavoraForm& form) {
        TFrameLogin& login = loginPage(form);
        if (fromRegister) {
            login.MandantGrid->cells().setRow(1);
            login.MandantGridDblClick();
        }
        const std::vector<std::string> errors = texts(TMsgDlgType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Keine Schreib-/Lösch-Zugriffsrechte im Datenordner"), std::string::npos);
        EXPECT_NE(errors[0].find(folder), std::string::npos);
        EXPECT_FALSE(MainDB->isOpen());
        EXPECT_TRUE(endCodes.empty());

        EXPECT_TRUE(login.LoginGroupBox->isHidden());
        EXPECT_EQ(login.MandantPanel->isHidden(), !fromRegister);
        ASSERT_FALSE(login.OpeningRefusedLabel->isHidden());
        EXPECT_NE(login.OpeningRefusedLabel->text().toStdString().find(folder), std::string::npos);
        EXPECT_EQ(overlapping(login), std::vector<std::string>{});
        EXPECT_TRUE(form.PageControl()->isVisible());
        EXPECT_TRUE(form.tabVisible(pgHelp));

        login.LoginOkBtnClick();
        key(form, Qt::Key_Return);
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(form.currentPage(), pgLogin);
        EXPECT_FALSE(form.tabVisible(pgKeys));
    });
}

INSTANTIATE_TEST_SUITE_P(ChosenOrGiven, ReadOnlyFolderTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromRegister" : "DataPath";
                         });

// A data file that cannot be loaded in a writable folder: the messages name the damaged file, never missing write
// access, and the file stays as it was.
TEST_F(ProgramWiringTest, ADamagedDataFileIsNamedAsSuchAndLeftAlone)
{
    static constexpr char kDamaged[] = "\x01\r\nLastID=20\r\ni=1,c=12\r\n\0\0\0garbage\r\n";
    const std::string damaged(kDamaged, sizeof kDamaged - 1);
    write("data/Data.cvd", damaged);
    runProgram({"datapath=" + base}, [this](TClavoraForm&) {
        const std::vector<std::string> errors = texts(TMsgDlgType::Error);
        ASSERT_FALSE(errors.empty());
        for (const std::string& text : errors)
            EXPECT_EQ(text.find("Schreibrechte"), std::string::npos) << text;
        EXPECT_NE(errors.back().find("Datenbank-Ladefehler"), std::string::npos) << errors.back();
        EXPECT_NE(errors.back().find(base + "Data.cvd"), std::string::npos) << errors.back();
        EXPECT_FALSE(MainDB->isOpen());
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(endCodes, std::vector<int>{1});
    });
    EXPECT_EQ(read("data/Data.cvd"), damaged);
}

// The Help page shows the shipped help in the program's language: the login help once a client is open, the start
// page after the login.
TEST_F(ProgramWiringTest, TheHelpPageShowsTheShippedPages)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        form.ShowPage(pgHelp, true);
        auto* browser = form.pageWidget(pgHelp)->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_NE(browser->toPlainText().toStdString().find("Mandant ohne Benutzer"), std::string::npos)
            << browser->toPlainText().toStdString();
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_NE(browser->toPlainText().toStdString().find("Erste Schritte"), std::string::npos);
    });
    for (const char* language : {"de", "en"})
        for (const char* page : {"index.html", "login.html"})
            EXPECT_TRUE(
                fs::is_regular_file(fs::path(CLAVORA_SOURCE_DIR) / "data/System/Languages" / language / "Help" / page))
                << language << "/" << page;
}

// The field catalogue is found where the running program looks for its system files.
TEST_F(ProgramWiringTest, TheShippedFieldCatalogueLoads)
{
    runProgram({"datapath=" + base}, [](TClavoraForm&) {
        // The fields found stay alive for the column sets that point at them, and come back afterwards.
        TFields found;
        MoveCatalogueFields(FieldCatalogue, found);
        EXPECT_TRUE(LoadFieldCatalogue(FieldCatalogue, false));
        EXPECT_NE(FieldCatalogue.FindByName("key.name"), nullptr);
        if (const TField* name = FieldCatalogue.FindByName("key.name")) {
            EXPECT_EQ(name->ID, 147);
        }
        FieldCatalogue.clear();
        MoveCatalogueFields(found, FieldCatalogue);
    });
}

// The login page's numbered hints ship in German and English.
TEST(LoginHintTexts, ShipInGermanAndEnglish)
{
    TLngEnvironment env;
    ASSERT_NE(env.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    for (int n : {66, 120, 121, 122, 123, 124, 125, 126, 127}) {
        const TTranslationsGroup* group = env.findGroupById(n);
        ASSERT_NE(group, nullptr) << n;
        for (TLngId language : {lngGerman, lngEnglish}) {
            const TLngPhrase* phrase = group->phraseOf(language);
            EXPECT_TRUE(phrase && !phrase->text().empty()) << n << " in " << int(language);
        }
    }
}

// A login fills only the page it shows, as at the program's start: the keys page of the session before stays
// unfilled (100,000 keys would double the login's time) and shows the current keys, one added after the logout
// included, when it is shown again, from the tab bar as from a jump to the page.
class ReloginPagesTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(ReloginPagesTest, AHiddenPageIsFilledWhenItIsShownNotAtTheLogin)
{
    const bool byTab = GetParam();
    std::int32_t first = 0;
    {
        TMiniDB db;
        ASSERT_TRUE(db.openDB(base, "Data", "Clavora"));
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(db);
        first = db.newRecord(kKindKey);
        db.setField(first, "n", "K 1");
        db.updateListText(first);
        // The doors page is the start page, so the keys page is hidden after the login.
        ASSERT_TRUE(db.setIniValue(0, "stic", "3"));
        update.end();
        access.end();
        db.closeDB();
    }
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        auto listedKeys = [&form] {
            auto* keys = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
            return keys ? keys->listedIds() : std::vector<std::int32_t>{};
        };
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_EQ(pageCallbacks().currentPage(), pgDoors);
        pageCallbacks().showPage(pgKeys, true);
        ASSERT_EQ(listedKeys(), std::vector<std::int32_t>{first});
        pageCallbacks().showPage(pgDoors, true);
        menu(form, "Logout1");
        ASSERT_FALSE(shellSession().LoggedIn);

        ASSERT_TRUE(MainDB && MainDB->isOpen());
        std::int32_t added = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            TUpdateBracket update(*MainDB);
            added = MainDB->newRecord(kKindKey);
            MainDB->setField(added, "n", "K 2");
            MainDB->updateListText(added);
            update.end();
        }

        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_EQ(pageCallbacks().currentPage(), pgDoors);
        ASSERT_NE(form.pageWidget(pgKeys), nullptr);
        // The hidden page still lists what it listed before the logout.
        EXPECT_EQ(listedKeys(), std::vector<std::int32_t>{first}) << "the login filled the hidden keys page";

        if (byTab)
            form.PageControl()->setCurrentIndex(pgKeys);
        else
            pageCallbacks().showPage(pgKeys, true);
        ASSERT_EQ(pageCallbacks().currentPage(), pgKeys);
        std::vector<std::int32_t> listed = listedKeys();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::int32_t>{first, added}));
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

INSTANTIATE_TEST_SUITE_P(ShownBy, ReloginPagesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Tab" : "Jump"; });

// The key holders' photo store is opened on first need, inside the client's folder, and closed by the logout.
TEST_F(ProgramWiringTest, TheLogoutClosesTheKeyHoldersPhotoStore)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgPersons, true);
        ASSERT_NE(form.pageWidget(pgPersons), nullptr);
        EXPECT_EQ(PhotoStoreFileName().rfind(base, 0), 0u) << PhotoStoreFileName();
        ASSERT_TRUE(OpenPhotoStore(true));
        ASSERT_NE(PhotoStore(), nullptr);
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(PhotoStore(), nullptr);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

} // namespace

namespace
{

class RecordingLauncher final : public ProcessLauncher
{
public:
    RecordingLauncher() { setProcessLauncher(this); }
    ~RecordingLauncher() override { setProcessLauncher(nullptr); }
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        return true;
    }
    std::string findExecutable(std::string_view) override { return {}; }

    std::vector<ProcessRequest> requests;
};

// The history page's line popup starts the read-only instance on the line's moment, in the station's language; a
// month without snapshot is refused with core text 106 and starts nothing.
class TimeTravelTest : public ProgramWiringTest
{
protected:
    void TearDown() override
    {
        setDateClock(nullptr);
        ProgramWiringTest::TearDown();
    }
    // 3 June 2026, 9:30 UTC.
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2026} / 6 / 3} + std::chrono::minutes{570}};
};

class TimeTravelCommandTest : public TimeTravelTest, public testing::WithParamInterface<TLngId>
{
};

TEST_P(TimeTravelCommandTest, TheHistoryPopupStartsTheInstanceOrSaysWhyNot)
{
    const bool english = GetParam() == lngEnglish;
    setDateClock(&clock);
    RecordingLauncher launcher;
    runProgram({"datapath=" + base, english ? "lng=EN" : "lng=DE"}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        // The opening wrote the month's snapshot; the login wrote a history line.
        const std::string snapshot = base + "TimeTravel/2026/2026-06.cvd";
        ASSERT_TRUE(fs::exists(snapshot));
        form.CreatePageFrame(pgHistory);
        auto* history = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
        ASSERT_NE(history, nullptr);
        history->FillHistory(0, 0, {});
        history->GridPopupPopup();
        ASSERT_TRUE(history->TimeTravel1->isEnabled());
        EXPECT_EQ(history->TimeTravel1->text().toStdString(), english ? "Time travel" : "Zeitreise");

        history->TimeTravel1->trigger();
        ASSERT_EQ(launcher.requests.size(), 1u);
        const std::vector<std::string>& arguments = launcher.requests[0].arguments;
        ASSERT_GE(arguments.size(), 5u);
        EXPECT_EQ(arguments[0], "window=small");
        ASSERT_TRUE(arguments[1].starts_with("timetravel="));
        const TDateTime moment = base32ToDouble(std::string_view(arguments[1]).substr(11));
        EXPECT_NEAR(moment, nowUtc(), 20.0 / 86400) << "the line's moment";
        EXPECT_GE(moment, nowUtc()) << "the change the line tells of is in";
        EXPECT_EQ(arguments[2], "datafile=" + snapshot);
        EXPECT_EQ(arguments[3], "datapath=" + base);
        EXPECT_EQ(arguments.back(), "multistart");
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), english ? "Lng=EN" : "Lng=DE"), arguments.end());
        EXPECT_TRUE(errors().empty());

        fs::remove(snapshot);
        history->TimeTravel1->trigger();
        EXPECT_EQ(launcher.requests.size(), 1u);
        EXPECT_EQ(dialogs.last().text, english ? "There is no information to go back to the chosen point in time."
                                               : "F\xC3\xBCr den gew\xC3\xA4hlten Zeitpunkt ist keine "
                                                 "R\xC3\xBC"
                                                 "cksprunginformation vorhanden.");
    });
}

INSTANTIATE_TEST_SUITE_P(GermanAndEnglish, TimeTravelCommandTest, testing::Values(lngGerman, lngEnglish),
                         [](const testing::TestParamInfo<TLngId>& info) {
                             return info.param == lngEnglish ? "English" : "German";
                         });

// The station's language reaches every instance it starts (the time travel above, a second instance on another
// database, a restart on another data file), also after a switch in the Language menu, which marks the language in
// use.
class InstanceLanguageTest : public ProgramWiringTest, public testing::WithParamInterface<TLngId>
{
};

TEST_P(InstanceLanguageTest, EveryInstanceTheProgramStartsShowsItsLanguage)
{
    const TLngId started = GetParam();
    const TLngId switched = started == lngEnglish ? lngGerman : lngEnglish;
    const auto code = [](TLngId language) { return std::string(language == lngEnglish ? "EN" : "DE"); };
    write("other/Data.cvd", "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
    const std::string otherData = path("other/Data.cvd");
    RecordingLauncher launcher;
    runProgram({"datapath=" + base, "lng=" + code(started)}, [&](TClavoraForm& form) {
        QMenu* languages = form.menus()->languageMenu();
        ASSERT_NE(languages, nullptr);
        const auto marked = [languages] {
            std::vector<TLngId> ids;
            for (QAction* item : languages->actions())
                if (const TRootLanguage* language = lngLanguageOfMenuItem(item); language && item->isChecked())
                    ids.push_back(language->id);
            return ids;
        };
        const auto carried = [&launcher] {
            const std::vector<std::string>& arguments = launcher.requests.back().arguments;
            std::vector<std::string> languages;
            std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(languages),
                         [](const std::string& argument) { return argument.starts_with("Lng="); });
            return languages;
        };
        EXPECT_EQ(marked(), std::vector<TLngId>{started});
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);

        ASSERT_TRUE(StartOtherDatabase(otherData));
        EXPECT_EQ(carried(), std::vector<std::string>{"Lng=" + code(started)});

        for (QAction* item : languages->actions())
            if (const TRootLanguage* language = lngLanguageOfMenuItem(item); language && language->id == switched)
                item->trigger();
        EXPECT_EQ(marked(), std::vector<TLngId>{switched});
        ASSERT_TRUE(StartOtherDatabase(otherData));
        EXPECT_EQ(carried(), std::vector<std::string>{"Lng=" + code(switched)});

        dataFilePicker() = [&otherData] { return otherData; };
        menu(form, "SelDBFile1");
        dataFilePicker() = nullptr;
        ASSERT_EQ(launcher.requests.size(), 3u);
        EXPECT_EQ(carried(), std::vector<std::string>{"Lng=" + code(switched)});
        EXPECT_EQ(launcher.requests.back().arguments.back(), "DataPath=" + path("other") + "/");
    });
}

// Info > "Fristenprüfung in den Autostart legen" writes an entry that runs the check in the language the station
// works in, also after a switch in the Language menu: the desktop's locale at the login does not decide it.
TEST_P(InstanceLanguageTest, TheAutostartEntryCarriesTheStationsLanguage)
{
    const TLngId started = GetParam();
    const TLngId switched = started == lngEnglish ? lngGerman : lngEnglish;
    const auto code = [](TLngId language) { return std::string(language == lngEnglish ? "EN" : "DE"); };
    const fs::path autostart = fs::path(path("home/.config")) / "autostart";
    const auto execLines = [&autostart] {
        std::vector<std::string> lines;
        for (const auto& entry : fs::directory_iterator(autostart)) {
            const std::string text = testsupport::readFileBytes(entry.path().string());
            const std::size_t exec = text.find("\nExec=");
            lines.push_back(exec == std::string::npos ? text
                                                      : text.substr(exec + 1, text.find('\n', exec + 1) - exec - 1));
        }
        return lines;
    };
    const std::string check = "\" DeadlineCheck \"datapath=" + base + "\" ";
    const auto carries = [&](const std::vector<std::string>& lines, TLngId language) {
        return lines.size() == 1 && lines[0].starts_with("Exec=\"") &&
               lines[0].ends_with(check + "\"Lng=" + code(language) + "\"");
    };
    runProgram({"datapath=" + base, "lng=" + code(started)}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        menu(form, "DeadlineCheckToAutostart1");
        EXPECT_TRUE(carries(execLines(), started)) << testing::PrintToString(execLines());
        fs::remove_all(autostart);

        for (QAction* item : form.menus()->languageMenu()->actions())
            if (const TRootLanguage* language = lngLanguageOfMenuItem(item); language && language->id == switched)
                item->trigger();
        menu(form, "DeadlineCheckToAutostart1");
        EXPECT_TRUE(carries(execLines(), switched)) << testing::PrintToString(execLines());
    });
}

INSTANTIATE_TEST_SUITE_P(GermanAndEnglish, InstanceLanguageTest, testing::Values(lngGerman, lngEnglish),
                         [](const testing::TestParamInfo<TLngId>& info) {
                             return info.param == lngEnglish ? "English" : "German";
                         });

// The instance that the command starts names its moment in the caption, shows the past in the station's language,
// and leaves nothing beside the month's snapshot.
TEST_F(TimeTravelTest, TheInstanceSaysWhatItShowsAndLeavesNoLockFiles)
{
    setDateClock(&clock);
    std::string snapshot;
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        snapshot = base + "TimeTravel/2026/2026-06.cvd";
        ASSERT_TRUE(fs::exists(snapshot));
        menu(form, "Logout1");
    });
    const std::string moment = doubleToBase32(nowUtc());
    runProgram(
        {"window=small", "timetravel=" + moment, "datafile=" + snapshot, "datapath=" + base, "lng=EN", "multistart"},
        [&](TClavoraForm& form) {
            logIn(form);
            const std::string title = form.windowTitle().toStdString();
            EXPECT_TRUE(title.starts_with("Time travel to the database state of ")) << title;
            EXPECT_NE(title.find("2026"), std::string::npos) << title;
            EXPECT_NE(title.find("09:30"), std::string::npos) << title;
            EXPECT_EQ(MainDB->getLoadErrorText(), "The database shows a past state and cannot be saved.");
            for (const char* extension : {".wpf", ".wpi"})
                EXPECT_FALSE(fs::exists(snapshot + extension)) << extension;
            menu(form, "Logout1");
        });
    TimeTravelActive = false;
    DataReadOnly = false;
    storeSession().TimeTravelDate = 0;
    if (gHistoryLog)
        gHistoryLog->setEnabled(true);
    for (const auto& entry : fs::directory_iterator(fs::path(snapshot).parent_path()))
        EXPECT_TRUE(entry.path().extension() == ".cvd" || entry.path().extension() == ".tbl") << entry.path();
}

} // namespace

namespace
{

// Started on a data folder or a data file (no client list at the login), "Sandkasten ..." > Yes opens the copy at
// the next login, with the red frame and its notice, and an edit lands in the copy; its logout returns to the
// original.
class SandboxStartModeTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(SandboxStartModeTest, YesEntersTheCopyAndItsLogoutTheOriginal)
{
    const bool byFile = GetParam();
    // A data file of another name than the folder's default.
    const std::string original = base + (byFile ? "Schluessel.cvd" : "Data.cvd");
    runProgram({byFile ? "datafile=" + original : "datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_EQ(MainDB->fileName(), original);

        dialogs.answer(mrYes);
        menu(form, "Sandbox1");
        ASSERT_TRUE(MainDB->isOpen());
        const std::string copy = MainDB->fileName();
        EXPECT_NE(copy, original);
        EXPECT_EQ(fs::path(copy).filename(), fs::path(original).filename());
        EXPECT_EQ(fs::path(copy).parent_path().parent_path().string() + "/", base);
        EXPECT_TRUE(SandboxMode);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(MainDB->fileName(), copy);
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            (void)MainDB->newNamedRecord(kKindPerson, "Probe, Paul", {});
            MainDB->flushCacheAndSaveDB();
        }
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());

        dialogs.answer(mrNo); // keep the sandbox
        menu(form, "Logout1");
        EXPECT_FALSE(SandboxMode);
        ASSERT_TRUE(MainDB->isOpen());
        EXPECT_EQ(MainDB->fileName(), original);
        EXPECT_EQ(MainDB->findByName("Probe, Paul", kKindPerson, 0), 0) << "the original stays as it was";
    });
}

INSTANTIATE_TEST_SUITE_P(DataFolderAndDataFile, SandboxStartModeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "DataFile" : "DataPath"; });

// The demo client as the README starts it (its data folder and "DemoData") and started plainly on the base data
// folder: "Sandkasten ..." > Yes keeps the program running and enters the copy (offered preselected in the client
// list when no folder is named), which holds the demo records and saves what is changed in it. F10, in the copy and
// on the demo client, goes back to the login page, as the login page says, and the demo records are never saved.
class DemoClientSandboxTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
protected:
    // Opens the first client of the login page's list whose sandbox flag is as asked.
    static void chooseClient(TFrameLogin& login, bool sandbox)
    {
        ASSERT_FALSE(login.MandantPanel->isHidden());
        TGridCells& cells = login.MandantGrid->cells();
        for (int row = 1; row < cells.rowCount(); ++row) {
            const auto entry = static_cast<std::size_t>(cells.object(0, row));
            if (entry > 0 && entry < gClientRegister.size() && gClientRegister[entry].sandbox == sandbox) {
                cells.setRow(row);
                login.MandantGridDblClick();
                return;
            }
        }
        ADD_FAILURE() << "no client with the sandbox flag " << sandbox << " in the list";
    }
};

TEST_P(DemoClientSandboxTest, TheSandboxOnTheDemoClientKeepsTheProgramRunning)
{
    const bool namedFolder = GetParam();
    std::vector<std::string> switches{"DemoData"};
    if (namedFolder)
        switches.insert(switches.begin(), "datapath=" + base);
    else
        gBaseDataFolder = base;
    const std::string original = base + "Data.cvd";
    std::string originalBytes;
    runProgram(switches, [&](TClavoraForm& form) {
        TFrameLogin& login = loginPage(form);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_EQ(MainDB->fileName(), original);
        ASSERT_EQ(MainDB->loadState(), TMiniDB::kDemoState);
        const int demoKeys = MainDB->countActive(kKindKey);
        ASSERT_GT(demoKeys, 0);
        originalBytes = testsupport::readFileBytes(original);

        dialogs.answer(mrYes);
        menu(form, "Sandbox1");
        ASSERT_TRUE(endCodes.empty()) << "the program ended";
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(errors().empty()) << errors().front();
        EXPECT_FALSE(shellSession().LoggedIn);
        if (!namedFolder)
            chooseClient(login, true);
        ASSERT_TRUE(MainDB->isOpen());
        const std::string copy = MainDB->fileName();
        EXPECT_NE(copy, original);
        EXPECT_EQ(fs::path(copy).parent_path().parent_path().string() + "/", base);
        EXPECT_TRUE(SandboxMode);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(MainDB->loadState(), TMiniDB::kLoadOk) << "the copy is a client of its own";
        EXPECT_EQ(MainDB->countActive(kKindKey), demoKeys) << "the copy holds the demo records";
        std::int32_t probe = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            probe = MainDB->newNamedRecord(kKindPerson, "Probe, Paul", {});
            MainDB->flushCacheAndSaveDB();
        }
        ASSERT_NE(probe, 0);
        EXPECT_NE(testsupport::readFileBytes(copy).find("\ni=" + std::to_string(probe) + ","), std::string::npos)
            << "saved in the copy";

        dialogs.answer(mrNo); // keep the sandbox
        key(form, Qt::Key_F10);
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(SandboxMode);
        if (!namedFolder)
            chooseClient(login, false);
        ASSERT_TRUE(MainDB->isOpen());
        EXPECT_EQ(MainDB->fileName(), original);

        // The demo client itself: F10 logs out and the next login shows the demo records again.
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(MainDB->loadState(), TMiniDB::kDemoState);
        key(form, Qt::Key_F10);
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(login.isHidden());
        EXPECT_TRUE(endCodes.empty()) << "the program ended";
        EXPECT_EQ(MainDB->findByName("Probe, Paul", kKindPerson, 0), 0);
    });
    EXPECT_TRUE(endCodes.empty());
    EXPECT_EQ(testsupport::readFileBytes(original), originalBytes) << "the demo records are never saved";
}

INSTANTIATE_TEST_SUITE_P(StartedOnAFolderAndPlainly, DemoClientSandboxTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "DataPath" : "Plain"; });

// Started on a data folder, no client list ever offers a sandbox again: quitting the program from inside one asks,
// as its logout does, whether to delete it, and Yes leaves neither the folder nor its register entry behind.
class SandboxQuitTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
};

TEST_P(SandboxQuitTest, QuittingFromInsideASandboxOffersToDeleteIt)
{
    const bool deleteIt = GetParam();
    std::string folder;
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        dialogs.answer(mrYes);
        menu(form, "Sandbox1");
        ASSERT_TRUE(SandboxMode);
        folder = fs::path(MainDB->fileName()).parent_path().string();
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        const std::size_t asked = dialogs.requests().size();
        dialogs.answer(deleteIt ? mrYes : mrNo);
        menu(form, "FileClosePgm");
        EXPECT_FALSE(form.isVisible());
        ASSERT_EQ(dialogs.requests().size(), asked + 1);
        EXPECT_EQ(dialogs.last().text, TClavoraForm::TextOf(44));
    });
    EXPECT_EQ(fs::exists(folder), !deleteIt) << folder;
    reloadClientRegister();
    const bool registered = std::any_of(gClientRegister.begin(), gClientRegister.end(),
                                        [](const TMandantInfoRec& client) { return client.sandbox; });
    EXPECT_EQ(registered, !deleteIt);
}

INSTANTIATE_TEST_SUITE_P(DeletedAndKept, SandboxQuitTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Deleted" : "Kept"; });

// Every window the program places stands whole on the work area with the frame a window manager draws around it,
// title bar included (simulated here: the offscreen platform draws none): the time-travel start's small window, a
// stored placement under a panel or off the screen, the Window menu's two sizes and the basket beside the main
// window; the placement stored at closing brings the window back where it stood.
TEST_F(ProgramWiringTest, EveryPlacedWindowStandsWholeOnTheScreen)
{
    const QMargins frame(5, 30, 5, 5);
    const TFrameMarginsFn platformFrame = frameMarginsSource();
    frameMarginsSource() = [frame](const QWidget*) { return frame; };
    const auto standsWhole = [frame](const QWidget& window, const std::string& what) {
        const QRect area = window.screen()->availableGeometry();
        const QRect outer = window.geometry().marginsAdded(frame);
        EXPECT_TRUE(area.contains(outer)) << what << ": frame " << outer.x() << "," << outer.y() << " " << outer.width()
                                          << "x" << outer.height() << " on " << area.width() << "x" << area.height();
    };
    struct TStart {
        std::string stored;
        bool small;
    };
    for (const TStart& start :
         {TStart{"", true}, TStart{"0;0;900;700", false}, TStart{"-400;-300;900;700", false},
          TStart{"3000;2000;900;700", false}, TStart{"0;0;5000;5000", false}, TStart{"20;40;700;500", false}}) {
        const std::string what = start.small ? std::string("window=small") : "stored " + start.stored;
        StoredWindowState.clear();
        setRegistrySetting("WindowState", start.stored);
        std::vector<std::string> switches{"datapath=" + base};
        if (start.small)
            switches.push_back("window=small");
        std::string closedAt;
        QRect placedAt;
        runProgram(switches, [&](TClavoraForm& form) {
            standsWhole(form, what);
            placedAt = form.geometry();
            menu(form, "OptWinSize1");
            standsWhole(form, what + ", optimal size");
            form.move(form.screen()->availableGeometry().bottomRight() - QPoint(300, 200));
            menu(form, "SmallWinSize1");
            standsWhole(form, what + ", smaller window");
            form.setGeometry(placedAt);
            logIn(form, "", "");
            ASSERT_TRUE(shellSession().LoggedIn);
            menu(form, "ShowMem1");
            ASSERT_NE(BasketForm(), nullptr);
            ASSERT_TRUE(BasketForm()->isVisible());
            standsWhole(*BasketForm(), what + ", basket");
            standsWhole(form, what + ", beside the basket");
            HideBasketForm();
            form.setGeometry(placedAt);
            closedAt = SaveWindowState(&form);
        });
        FreeBasketForm();
        if (start.small)
            continue;
        // The next start puts the window back where it was closed.
        StoredWindowState.clear();
        setRegistrySetting("WindowState", closedAt);
        runProgram({"datapath=" + base}, [&](TClavoraForm& form) { EXPECT_EQ(form.geometry(), placedAt) << what; });
    }
    frameMarginsSource() = platformFrame;
    // The placement read last would place the next test's window.
    StoredWindowState.clear();
}

// What the Manual and Info menus offer, in German and in English.
class MenuCommandsTest : public ProgramWiringTest, public testing::WithParamInterface<bool>
{
protected:
    std::vector<std::string> programSwitches() const { return {"datapath=" + base, GetParam() ? "lng=EN" : "lng=DE"}; }
};

// F1 on every page shows a help page about that page, in the program's language.
TEST_P(MenuCommandsTest, F1OnEveryPageShowsThatPagesHelp)
{
    const std::string folder = GetParam() ? "/en/Help/" : "/de/Help/";
    runProgram(programSwitches(), [&](TClavoraForm& form) {
        std::set<std::string> files;
        const auto helpOf = [&](int page) {
            EXPECT_EQ(form.currentPage(), pgHelp) << page;
            const std::string path = form.helpFilePath();
            EXPECT_NE(path.find(folder), std::string::npos) << page << ": " << path;
            EXPECT_TRUE(fs::is_regular_file(path)) << page << ": " << path;
            EXPECT_TRUE(files.insert(fs::path(path).filename().string()).second) << page << " shows " << path;
        };
        menu(form, "HelpF1"); // the login page, before the menu bar and its keys are there
        helpOf(pgLogin);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        for (int page : {pgBuildings, pgDoors, pgCylinders, pgGroups, pgKeys, pgCabinets, pgPersons, pgLimits,
                         pgHistory, pgUsers}) {
            form.ShowPage(page, true);
            key(form, Qt::Key_F1);
            helpOf(page);
        }
        EXPECT_EQ(files.count("index.html"), 0U);
    });
}

// The website items open their addresses.
TEST_P(MenuCommandsTest, TheWebsiteItemsOpenTheirAddresses)
{
    std::vector<std::string> opened;
    const auto realOpen = desktopServices().openAddress;
    desktopServices().openAddress = [&opened](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    runProgram(programSwitches(), [&](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        std::map<std::string, std::string> addresses;
        for (const char* item : {"HelpInstructionsOnline1", "HomepageInstallTips1", "Prices1", "UpdateHomepage1"}) {
            opened.clear();
            menu(form, item);
            ASSERT_EQ(opened.size(), 1U) << item;
            EXPECT_EQ(opened[0].rfind("https://", 0), 0U) << item << ": " << opened[0];
            EXPECT_GT(opened[0].size(), std::string("https://").size() + 4) << item;
            EXPECT_TRUE(addresses.emplace(opened[0], item).second) << item << ": " << opened[0];
        }
        // The Info menu's copy of the setup notes opens the same.
        opened.clear();
        menu(form, "HomepageInstallTips2");
        ASSERT_EQ(opened.size(), 1U);
        EXPECT_EQ(addresses[opened[0]], "HomepageInstallTips1");
    });
    desktopServices().openAddress = realOpen;
}

// Every menu title and every item shown has an Alt letter of its own within its menu, in the language shown and
// after a switch to the other; Alt and the first letter of the File and Edit menus open them.
TEST_P(MenuCommandsTest, EveryMenuAndItemHasItsOwnAltLetter)
{
    runProgram(programSwitches(), [&](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        QMenuBar* bar = form.menuBar();
        ASSERT_TRUE(bar->isVisible());
        const auto eachMenuHasItsLetters = [](const std::string& language, QWidget* owner, const auto& self) -> void {
            std::map<QString, QString> letters;
            for (QAction* action : owner->actions()) {
                if (action->isSeparator() || !action->isVisible() || action->text().isEmpty())
                    continue;
                if (QMenu* sub = action->menu()) {
                    emit sub->aboutToShow(); // the menu sets its items as it opens
                    self(language, sub, self);
                }
                const QString letter = QKeySequence::mnemonic(action->text()).toString();
                EXPECT_FALSE(letter.isEmpty()) << language << ": " << action->text().toStdString();
                const auto [at, added] = letters.emplace(letter, action->text());
                EXPECT_TRUE(added) << language << ": " << letter.toStdString() << " for "
                                   << action->text().toStdString() << " and " << at->second.toStdString();
            }
        };
        const auto opens = [&](Qt::Key letter, const char* menuName) {
            QMenu* menuOf = form.menus()->item(menuName)->menu();
            ASSERT_NE(menuOf, nullptr);
            // The window is drawn again before the next key, as the running program's loop does.
            QCoreApplication::processEvents();
            key(form, letter, Qt::AltModifier);
            EXPECT_TRUE(menuOf->isVisible()) << menuName << " " << QKeySequence(letter).toString().toStdString();
            menuOf->close();
            // The offscreen platform does not hand the activation back to the main window as a desktop does.
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        };
        const bool english = GetParam();
        eachMenuHasItsLetters(english ? "en" : "de", bar, eachMenuHasItsLetters);
        opens(english ? Qt::Key_F : Qt::Key_D, "File1");
        opens(english ? Qt::Key_E : Qt::Key_B, "Edit1");
        ASSERT_TRUE(form.SwitchProgramLanguage(english ? lngGerman : lngEnglish));
        eachMenuHasItsLetters(english ? "de after the switch" : "en after the switch", bar, eachMenuHasItsLetters);
        opens(english ? Qt::Key_D : Qt::Key_F, "File1");
    });
}

INSTANTIATE_TEST_SUITE_P(GermanAndEnglish, MenuCommandsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "English" : "German"; });

// "Window always on top" on and off, "Save screenshot as" and a language switch, twice over: the page area still
// follows the tabs, a click on a tab shows that page's frame in the page area under the strip, also after the
// window has been resized.
TEST_F(ProgramWiringTest, ThePageAreaFollowsTheTabsAfterTheWindowCommands)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        const std::string shotFile = base + "shot.jpg";
        form.menus()->setScreenshotFileAsk([&shotFile](QWidget*, const std::string&) { return shotFile; });
        QTabBar* tabs = form.PageControl()->tabBar();
        const auto followsTheTabs = [&](const std::string& when) {
            for (int page : {pgPersons, pgDoors, pgKeys, pgHelp}) {
                ASSERT_TRUE(tabs->isTabVisible(page)) << page;
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
                EXPECT_EQ(form.currentPage(), page) << when;
                QWidget* frame = form.pageWidget(page);
                ASSERT_NE(frame, nullptr) << when << ", page " << page;
                EXPECT_EQ(frameSwitcher().current(), frame) << when << ", page " << page;
                EXPECT_TRUE(frame->isVisible()) << when << ", page " << page;
                const QWidget* client = form.clientArea();
                EXPECT_EQ(frame->geometry(), ArrangeMainContentRects(client->width(), client->height()).pageArea)
                    << when << ", page " << page;
            }
        };
        followsTheTabs("at first");
        for (int round = 1; round <= 2; ++round) {
            const std::string when = "round " + std::to_string(round);
            // The window stays the one the desktop knows: a new native window would lose its place, its focus and
            // whatever drives it.
            const WId native = form.winId();
            const QWindow* handle = form.windowHandle();
            bool hidden = false;
            const QMetaObject::Connection watch = QObject::connect(form.windowHandle(), &QWindow::visibleChanged,
                                                                   [&hidden](bool visible) { hidden |= !visible; });
            menu(form, "WinForeground1");
            QObject::disconnect(watch);
            EXPECT_EQ(form.windowHandle(), handle) << when;
            EXPECT_FALSE(hidden) << when << ": the window went away for a moment";
            EXPECT_TRUE(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << when;
            EXPECT_EQ(form.winId(), native) << when;
            EXPECT_TRUE(form.isVisible()) << when;
            followsTheTabs(when + ", on top");
            menu(form, "WinForeground1");
            EXPECT_FALSE(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << when;
            EXPECT_EQ(form.winId(), native) << when;
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            menu(form, "Screenshot1");
            EXPECT_TRUE(fs::exists(shotFile)) << when;
            followsTheTabs(when + ", after the screenshot");
            ASSERT_TRUE(form.SwitchProgramLanguage(round == 1 ? lngEnglish : lngGerman));
            followsTheTabs(when + ", after the language switch");
            form.resize(form.width() - 40, form.height() - 30);
            followsTheTabs(when + ", resized");
        }
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// "Link to another database" offers in its Choose dialog the files Select database offers (the one dialog of both),
// and its OK refuses, with Select database's sentence, a file that cannot be opened as a database: a text file or a
// month snapshot of a client's time travel. The window stays open and no instance is started.
TEST_F(ProgramWiringTest, TheLinkToAnotherDatabaseOffersAndRefusesTheFilesSelectDatabaseDoes)
{
    const std::string header = "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n";
    fs::create_directories(base + "TimeTravel-nord/2026");
    testsupport::writeFileBytes(base + "TimeTravel-nord/2026/2026-11.cvd", header);
    testsupport::writeFileBytes(base + "notes.txt", "Telefon 123\r\n");
    RecordingLauncher launcher;
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        const std::int32_t person = MainDB->newNamedRecord(kKindPerson, "Zander, Anna", {});
        RefreshAllViews(false);
        ASSERT_TRUE(ShowItemInItsPage(person, true));
        // The filters of the next data file dialog, which is then cancelled.
        const auto filtersOfNextDialog = [](QStringList& filters) {
            QTimer::singleShot(0, [&filters] {
                auto* dialog = qobject_cast<QFileDialog*>(trackedModalForm());
                ASSERT_NE(dialog, nullptr);
                filters = dialog->nameFilters();
                dialog->reject();
            });
        };
        QStringList linkFilters;
        std::vector<std::string> refusals;
        bool stayedOpen = true;
        QTimer::singleShot(0, [&] {
            TExtraDbLinkForm* link = extraDbLinkForm();
            filtersOfNextDialog(linkFilters);
            link->ChooseBtn->click();
            for (const char* file : {"TimeTravel-nord/2026/2026-11.cvd", "notes.txt"}) {
                const std::size_t shown = errors().size();
                link->PathEd->setText(QString::fromStdString(base + file));
                link->OkBtn->click();
                stayedOpen = stayedOpen && link->isVisible();
                if (errors().size() == shown + 1)
                    refusals.push_back(errors().back());
            }
            link->reject();
        });
        QAction* action = form.menus()->item("LinkToExtraDB1");
        ASSERT_NE(action, nullptr);
        for (QObject* owner : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                emit menu->aboutToShow();
        action->trigger();

        QStringList selectFilters;
        filtersOfNextDialog(selectFilters);
        ASSERT_TRUE(dataFilePicker());
        EXPECT_EQ(dataFilePicker()(), "");

        EXPECT_EQ(linkFilters.join('|').toStdString(), "Clavora Datenbank (*.cvd *.cvdX)");
        EXPECT_EQ(linkFilters, selectFilters);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(refusals, (std::vector<std::string>{"Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                                      "ffnet werden:\r" +
                                                          base + "TimeTravel-nord/2026/2026-11.cvd",
                                                      "Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                                      "ffnet werden:\r" +
                                                          base + "notes.txt"}));
        EXPECT_TRUE(launcher.requests.empty());
    });
}

// Counts the turns of the wheel that reach a widget.
class TWheelTurnsUnder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            ++turns;
        return false;
    }
    int turns = 0;
};

// A turn of the wheel over a choice that has no focus changes nothing and goes on to what lies under it: on the
// handover page, with the focus in the deadline and the pointer resting on the new holder, two notches leave "-" as
// it was (the key is not issued to someone else); on the keys page the locking system and the cabinet stay while the
// name has the focus. With the focus, the wheel steps a choice as before. The rule is the program's own: taken off
// before the program starts, its start-up puts it on again.
TEST_F(ProgramWiringTest, AWheelOverAFieldWithoutFocusChangesNothing)
{
    removeFieldRules();
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        std::int32_t key = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            key = savedKeyAndPerson("K 1", "Alpha").first;
            for (const char* name : {"Beta", "Gamma"})
                (void)MainDB->newNamedRecord(kKindPerson, name, {});
            for (const char* name : {"Schrank 1", "Schrank 2"})
                (void)MainDB->newNamedRecord(kKindCabinet, name, {});
            MainDB->flushCacheAndSaveDB();
            for (const char* name : {"Nord", "Ost"})
                ASSERT_NE(KeySystemNumberOfName(name), 0);
        }
        RefreshAllViews(false);
        BuildKeySystemList();
        const auto turnOver = [](QComboBox* combo, int notches) {
            TWheelTurnsUnder under;
            combo->parentWidget()->installEventFilter(&under);
            keyboardwalk::turnWheel(combo, notches);
            combo->parentWidget()->removeEventFilter(&under);
            return under.turns;
        };

        pageCallbacks().showPage(pgTransfer, true);
        auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        ASSERT_NE(transfer, nullptr);
        TItemList keys;
        (void)keys.add(key);
        ASSERT_TRUE(transfer->startTransfer(tmIssue, 0, 0, {}, {}, {}, 0, &keys, {}, {}));
        QComboBox* holder = transfer->TransferNewOwnerEd;
        ASSERT_GE(holder->count(), 3);
        const QString chosen = holder->currentText();
        transfer->TransferLimitEd->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(turnOver(holder, -2), 2) << "the turns go on to the page";
        EXPECT_EQ(holder->currentText(), chosen);
        EXPECT_EQ(QApplication::focusWidget(), transfer->TransferLimitEd);
        transfer->TransferCancelBtn->click();

        pageCallbacks().showPage(pgKeys, true);
        auto* keysPage = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keysPage, nullptr);
        keysPage->NewBtn->click();
        ASSERT_TRUE(keysPage->editing());
        auto* cabinet = keysPage->findChild<QComboBox*>(QStringLiteral("CabinetCombo"));
        ASSERT_NE(cabinet, nullptr);
        for (QComboBox* choice : {keysPage->KeyKeysystemCombo, cabinet}) {
            ASSERT_GE(choice->count(), 3) << choice->objectName().toStdString();
            ASSERT_TRUE(choice->isEnabled()) << choice->objectName().toStdString();
            const int index = choice->currentIndex();
            keysPage->KeyNameEd->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(turnOver(choice, -2), 2) << choice->objectName().toStdString();
            EXPECT_EQ(choice->currentIndex(), index) << choice->objectName().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), keysPage->KeyNameEd) << choice->objectName().toStdString();
            // Chosen by the user, the choice takes the wheel.
            choice->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(turnOver(choice, -1), 0) << choice->objectName().toStdString();
            EXPECT_EQ(choice->currentIndex(), index + 1) << choice->objectName().toStdString();
        }
        keysPage->CancelBtn->click();
    });
}

} // namespace

namespace
{

using keyboardwalk::nameOf;

// A grid nothing is typed into, worked with the keys: Tab from it reaches the next control and Shift+Tab comes
// back, Shift+Tab reaches the one before and Tab comes back. In a window that has the keys, the grid shows them by
// its frame, also with no row chosen. Answers the grid's name.
std::string leaveByTab(QAbstractItemView* grid, const std::string& where)
{
    const std::string name = where + ": " + nameOf(grid);
    SCOPED_TRACE(name);
    QWidget* window = grid->window();
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window->focusWidget(), grid);
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    const auto edge = [grid] { return grid->grab().toImage().pixelColor(0, grid->height() / 2); };
    if (grid->hasFocus()) {
        EXPECT_EQ(edge(), highlight) << "the grid with the keys shows no focus";
    }
    QTest::keyClick(grid, Qt::Key_Tab);
    QWidget* next = window->focusWidget();
    // A field of the grid's own heading (the holders' seek field) is a control of its own.
    EXPECT_TRUE(next && next != grid && next != grid->viewport()) << "Tab stays in the grid";
    if (next && next != grid) {
        if (next->window()->isActiveWindow()) {
            EXPECT_NE(edge(), highlight) << "the frame stays after the keys went on";
        }
        QTest::keyClick(next, Qt::Key_Backtab);
        EXPECT_EQ(window->focusWidget(), grid) << "Shift+Tab from " << nameOf(next);
    }
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Backtab);
    QWidget* before = window->focusWidget();
    EXPECT_TRUE(before && before != grid && before != grid->viewport()) << "Shift+Tab stays in the grid";
    if (before && before != grid) {
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(window->focusWidget(), grid) << "Tab from " << nameOf(before);
    }
    return nameOf(grid);
}

// Every grid a user can reach in the widget (shown, enabled, a Tab stop) that takes no typing.
std::vector<QAbstractItemView*> readOnlyGridsIn(QWidget* root)
{
    std::vector<QAbstractItemView*> grids;
    for (QTableView* grid : root->findChildren<QTableView*>())
        if (grid->isVisible() && grid->isEnabled() && (grid->focusPolicy() & Qt::TabFocus) &&
            grid->editTriggers() == QAbstractItemView::NoEditTriggers)
            grids.push_back(grid);
    return grids;
}

} // namespace

// Each read-only grid of the program's pages and of the windows with lists is left by Tab and Shift+Tab: on the
// keys page the key's holders, on the key holders page the keys held, the history, the deadlines, the cylinder's
// holders, the stock list, the change log, the plan, the relations and "Schlüssel und Besitzer". The Tab that stayed
// in the grid cell by cell never reached the buttons below it.
TEST_F(ProgramWiringTest, TabLeavesEveryGridOfTheProgram)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        std::set<std::string> met;
        const std::pair<int, const char*> pages[] = {
            {pgBuildings, "buildings"}, {pgDoors, "doors"},       {pgCylinders, "cylinders"},
            {pgGroups, "key groups"},   {pgKeys, "keys"},         {pgCabinets, "key cabinets"},
            {pgPersons, "key holders"}, {pgTransfer, "handover"}, {pgLimits, "deadlines"},
            {pgHistory, "history"},     {pgUsers, "users"},
        };
        for (const auto& [page, name] : pages) {
            pageCallbacks().showPage(page, true);
            QApplication::processEvents();
            for (QAbstractItemView* grid : readOnlyGridsIn(form.pageWidget(page)))
                met.insert(leaveByTab(grid, name));
        }
        for (const char* grid : {"OwnersGrid", "KeyGridTable", "HistoryGrid", "LimitsGrid"})
            EXPECT_EQ(met.count(grid), 1U) << grid << " not met among the pages' grids";

        // The windows with lists, each from its command.
        const auto windowGrids = [&met](QWidget& window, const char* name) {
            const std::vector<QAbstractItemView*> grids = readOnlyGridsIn(&window);
            EXPECT_FALSE(grids.empty()) << name;
            for (QAbstractItemView* grid : grids)
                met.insert(leaveByTab(grid, name));
        };
        bool stock = false;
        whenShown<TKeyBoxForm>([&](TKeyBoxForm& window) {
            windowGrids(window, "stock list");
            stock = true;
            window.reject();
        });
        QTest::keyClick(&form, Qt::Key_F6);
        EXPECT_TRUE(stock);
        bool log = false;
        whenShown<TChangeLogForm>([&](TChangeLogForm& window) {
            windowGrids(window, "change log");
            log = true;
            window.CloseBtn->click();
        });
        menu(form, "ChangeLog1");
        EXPECT_TRUE(log);
        bool relations = false;
        whenShown<TRelationsForm>([&](TRelationsForm& window) {
            window.StartBtn->click();
            windowGrids(window, "relations");
            relations = true;
            window.CloseBtn->click();
        });
        menu(form, "Relations1");
        EXPECT_TRUE(relations);
        bool plan = false;
        whenShown<TPlanForm>([&](TPlanForm& window) {
            windowGrids(window, "plan");
            plan = true;
            window.EscBtn->click();
        });
        QTest::keyClick(&form, Qt::Key_F7);
        EXPECT_TRUE(plan);
        bool holders = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            TWindowFrame* top = form.TopModalFrame();
            auto* frame =
                top && top->modalLoopRunning() ? qobject_cast<TKeysAndHoldersFrame*>(top->content()) : nullptr;
            if (!frame)
                return;
            poll.stop();
            windowGrids(*frame, "keys and holders");
            holders = true;
            frame->EscBtn->click();
        });
        poll.start(5);
        menu(form, "ExportKeysAndHoldersExcel2");
        poll.stop();
        EXPECT_TRUE(holders);
    });
}

// F9 opens the basket with the keys in its grid, also without a window manager. Tab goes from cell to cell that
// takes text and, after the last, on to the cabinet and the batch buttons; Shift+Tab from the first such cell goes
// back to the buttons above the grid. Before, the keys stayed in the main window, and inside the basket Tab went
// round the grid for ever.
TEST_F(ProgramWiringTest, TheBasketOpensWithTheKeyboardFocusAndItsButtonsAreReachedByTab)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        std::int32_t first = 0;
        std::int32_t second = 0;
        {
            TWriteAccess access(*MainDB);
            ASSERT_TRUE(access.held());
            first = savedKeyAndPerson("K 1", "Alpha").first;
            second = savedKeyAndPerson("K 2", "Beta").first;
            MainDB->flushCacheAndSaveDB();
        }
        RefreshAllViews(false);
        for (const std::int32_t key : {first, second})
            ASSERT_NE(AddRecordToBasket(key, "", 0, false), nullptr);
        pageCallbacks().showPage(pgKeys, true);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

        key(form, Qt::Key_F9);
        TBasketForm* basket = BasketForm();
        ASSERT_NE(basket, nullptr);
        ASSERT_TRUE(basket->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(basket)) << "the basket has no activation";
        EXPECT_EQ(QApplication::focusWidget(), basket->Grid);

        // Tab by Tab from the grid's first row: its cells that take text, then out of the grid.
        basket->Grid->setFocus(Qt::TabFocusReason);
        basket->Grid->setCurrentIndex(basket->Grid->model()->index(1, bcEntry));
        std::vector<std::pair<int, int>> cells;
        std::vector<std::string> after;
        for (int step = 0; step < 16 && after.size() < 3; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == basket->Grid || basket->Grid->isAncestorOf(focus))
                cells.emplace_back(basket->Grid->currentIndex().row(), basket->Grid->currentIndex().column());
            else
                after.push_back(nameOf(focus));
        }
        using TCell = std::pair<int, int>;
        EXPECT_EQ(cells, (std::vector<TCell>{{1, bcMarking},
                                             {1, bcQuantity},
                                             {1, bcDeadline},
                                             {1, bcRemark},
                                             {2, bcMarking},
                                             {2, bcQuantity},
                                             {2, bcDeadline},
                                             {2, bcRemark}}));
        EXPECT_EQ(after, (std::vector<std::string>{"CabCombo", "SetCabinetBtn", "ModeToPersonBtn"}));

        // Typed into the last cell, Tab ends the editing and goes on too.
        basket->Grid->setFocus(Qt::TabFocusReason);
        basket->Grid->setCurrentIndex(basket->Grid->model()->index(2, bcRemark));
        for (const char c : std::string("Notiz"))
            QTest::keyClick(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(basket->Grid->GetEditText(bcRemark, 2), "Notiz");
        EXPECT_EQ(nameOf(QApplication::focusWidget()), "CabCombo");

        // Back before the first cell that takes text: the buttons above the grid.
        basket->Grid->setFocus(Qt::TabFocusReason);
        basket->Grid->setCurrentIndex(basket->Grid->model()->index(1, bcMarking));
        QTest::keyClick(basket->Grid, Qt::Key_Backtab);
        QWidget* above = QApplication::focusWidget();
        EXPECT_TRUE(above && basket->TopPanel->isAncestorOf(above)) << nameOf(above);

        // Escape hands the keys back to the main window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        HideBasketForm();
    });
    // The basket outlives the program's window: the next test starts with an empty one.
    FreeBasketForm();
}

// The arrows on the page tabs go only to pages whose tab is shown: from "Keys" Right went to "Key cabinets" but Left
// to the hidden "Locking groups" and on to the hidden cylinder list, none of them marked in the tab row.
TEST_F(ProgramWiringTest, TheArrowsOnThePageTabsReachOnlyPagesWithATab)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        QTabBar* bar = form.PageControl()->tabBar();
        std::vector<int> hidden;
        for (int page = 0; page < bar->count(); ++page)
            if (!bar->isTabVisible(page))
                hidden.push_back(page);
        ASSERT_FALSE(hidden.empty()) << "the login leaves pages without a tab";
        pageCallbacks().showPage(pgKeys, true);
        bar->setFocus(Qt::TabFocusReason);
        std::set<int> reached;
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
            for (int step = 0; step < bar->count(); ++step) {
                QTest::keyClick(bar, key);
                reached.insert(form.currentPage());
                EXPECT_TRUE(bar->isTabVisible(form.currentPage())) << "page " << form.currentPage() << " has no tab";
            }
        }
        for (int page = 0; page < bar->count(); ++page)
            EXPECT_EQ(reached.count(page), bar->isTabVisible(page) && bar->isTabEnabled(page) ? 1U : 0U) << page;
    });
}

namespace
{

// A picture whose converter never answers: the program's wait on a helper, from its panel's first pump on.
class WaitsInTheProgramTest : public ProgramWiringTest
{
protected:
    void SetUp() override
    {
        ProgramWiringTest::SetUp();
        m_converter = metafileConverterProgram();
        setMetafileConverterProgram(testsupport::neverAnsweringHelper(helperDir, pids));
        setStoppableWaitPanelDelay(0);
        const QByteArray emf = metafile_samples::Emf();
        picture = helperDir.file("plan.emf");
        testsupport::writeFileBytes(picture, std::string(emf.constData(), static_cast<std::size_t>(emf.size())));
    }
    void TearDown() override
    {
        for (const pid_t pid : testsupport::readHelperPids(pids))
            ::kill(pid, SIGKILL);
        setStoppableWaitPanelDelay(-1);
        setMetafileConverterProgram(m_converter);
        ProgramWiringTest::TearDown();
    }

    // Converts the picture; answers whether its wait was stopped.
    bool convert() const
    {
        TMetafile plan;
        return plan.LoadFromFile(picture).code == Status::ToTerminate;
    }

    testsupport::TempDir helperDir;
    std::string pids = helperDir.file("pids");
    std::string picture;

private:
    std::string m_converter;
};

} // namespace

// The title bar's X while a picture converts: the wait stops at once, and the close comes whole after it, never
// inside the wait's pump. The program ends with its window; with an input still active the close is refused with the
// word that says so, and the program goes on with its window.
TEST_F(WaitsInTheProgramTest, TheMainWindowClosedDuringAWaitNeverLeavesAProgramWithoutAWindow)
{
    using Clock = std::chrono::steady_clock;
    for (const bool inputActive : {false, true}) {
        SCOPED_TRACE(inputActive ? "an input active" : "nothing pending");
        bool stopped = false;
        bool shownAfterTheWait = false;
        bool shownAtTheEnd = false;
        Clock::duration stopTook{};
        const bool running = runProgramInItsLoop({"datapath=" + base}, [&](TClavoraForm& form) {
            if (inputActive) {
                TFrameDoors2View* page = doorsPageWithASavedDoor(form);
                ASSERT_NE(page, nullptr);
                page->NewBtn->click();
                page->DoorNameEd->setText("Keller");
            } else {
                logIn(form);
            }
            Clock::time_point closedAt;
            QTimer::singleShot(1000, &form, [&] {
                closedAt = Clock::now();
                form.windowHandle()->close(); // as the title bar's button asks
            });
            stopped = convert();
            stopTook = Clock::now() - closedAt;
            shownAfterTheWait = form.isVisible();
            const std::size_t warnings = texts(TMsgDlgType::Warning).size();
            for (const auto until = Clock::now() + std::chrono::seconds(10);
                 Clock::now() < until && form.isVisible() && texts(TMsgDlgType::Warning).size() == warnings;)
                QTest::qWait(20);
            shownAtTheEnd = form.isVisible();
        });
        EXPECT_TRUE(stopped) << "the close stopped the wait";
        EXPECT_LT(stopTook, std::chrono::seconds(3));
        EXPECT_TRUE(shownAfterTheWait) << "the close ran inside the wait's pump";
        EXPECT_EQ(shownAtTheEnd, inputActive);
        EXPECT_EQ(running, inputActive) << "a program without its window ended, one with its window runs";
        if (inputActive) {
            EXPECT_EQ(texts(TMsgDlgType::Warning), std::vector<std::string>{ShellText(4)});
        }
        for (const pid_t pid : testsupport::readHelperPids(pids))
            EXPECT_TRUE(testsupport::processEndedWithin(pid, std::chrono::seconds(5))) << pid;
    }
}

// Under a wait no command starts by its key: F1 (the help page), F9 (the basket), Ctrl+N (a new record), F10 (the
// logout) nor a menu's letter with Alt; the page, the login and the records stay as they were, and Escape still
// stops the wait.
TEST_F(WaitsInTheProgramTest, UnderAWaitNoShortcutStartsACommand)
{
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        form.ShowPage(pgKeys, true);
        const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
        QTimer::singleShot(1000, &form, [&] {
            for (const QKeySequence& keys :
                 {QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_F9), QKeySequence(Qt::CTRL | Qt::Key_N),
                  QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_D)}) {
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
                QTest::keySequence(target, keys);
            }
            key(form, Qt::Key_Escape);
        });
        EXPECT_TRUE(convert()) << "Escape stopped the wait";
        EXPECT_EQ(form.currentPage(), pgKeys);
        EXPECT_TRUE(shellSession().LoggedIn);
        EXPECT_FALSE(PageEditing(pgKeys)) << "no new key begun";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
        int windowsShown = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            windowsShown += window->isVisible() && window != &form ? 1 : 0;
        EXPECT_EQ(windowsShown, 0) << "no window opened (" << windowsBefore << " top-level widgets before)";
    });
}
