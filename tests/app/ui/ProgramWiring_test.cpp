// The program as it starts: the main window built by the same start-up that app/main.cpp runs (services, login
// chain, menus, services), offscreen, driven by keys and menu items. Only the dialogs are scripted and the end
// of the application is recorded instead of leaving a message loop that the test does not run.
#include "handover/BasketTableUnit.h"
#include "store/ItemKinds.h"
#include "support/TestPaths.h"
#include "handover/ui/BasketWinUnit.h"
#include "import/ui/ImportForm.h"
#include "output/PictureSource.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/PrintSelectUnit.h"
#include "tests/app/ui/RunningProgram.h"

#include "admin/ui/FloorplanFrameUnit.h"
#include "admin/ui/SettingsUnit.h"
#include "app/Subsystems.h"
#include "foundation/CacheUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/FieldCatalogue.h"
#include "shell/ShellSession.h"
#include "frames/FrameBuildings2Unit.h"
#include "frames/FrameDoors2Unit.h"
#include "frames/FrameKeysUnit.h"
#include "frames/PersonPhotoUnit.h"
#include "frames/PrintService.h"
#include "frames/ui/FrameBuildings2View.h"
#include "frames/ui/FrameCabinetView.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/FrameCylsView.h"
#include "frames/ui/FrameGroupsView.h"
#include "frames/LinkedFilesUnit.h"
#include "frames/ui/FindForm.h"
#include "shell/TableUnit.h"
#include "frames/ui/LinkedFilesFrameUnit.h"
#include "shell/ui/TableGridUnit.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "shell/DesktopServices.h"
#include "shell/ui/DemoTour.h"
#include "store/HolderLists.h"
#include "store/HistoryUnit.h"
#include "foundation/StringList.h"
#include "frames/ui/KeyHoldersView.h"
#include "shell/ui/WindowFrameUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "handover/DemoData.h"
#include "handover/ui/FrameTransferUnit.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/InstallForm.h"
#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/KeyBoxForm.h"
#include "shell/FileSections.h"
#include "shell/InstallSetup.h"
#include "shell/LoginLogic.h"
#include "admin/ui/AdminSetup.h"
#include "import/ui/ImportSetup.h"
#include "shell/DBAdminCommand.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/PagePrints.h"
#include "shell/ShellPages.h"
#include "shell/StartModes.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/RecordCombos.h"
#include "shell/ui/StringGrid.h"
#include "shell/ui/UsersView.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"
#include "support/FakeServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kPassword = "Wald-Weg-2026!";

class ProgramWiringTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        InstallMenuAllowed = true;
    }

    void TearDown() override
    {
        InstallMenuAllowed = true;
        RunningProgram::TearDown();
    }

    // The program also takes its main window down when it ends.
    void runProgram(std::vector<std::string> switches, const std::function<void(TClavoraForm&)>& body)
    {
        RunningProgram::runProgram(std::move(switches), body);
        EXPECT_EQ(ClavoraMainWindow(), nullptr);
    }

    // A client folder with an empty data file and the register that lists it as the only client.
    void registerClient(const std::string& folder)
    {
        dir("data/" + folder);
        write("data/automaticRegister.csv", "\xEF\xBB\xBF\r\nKurz\tName\t\t\t\t\r\n" + folder + "\tWerk " + folder +
                                                "\t\t\t" + base + folder + "/\t\r\n");
    }

    static TFrameLogin& loginPage(TClavoraForm& form) { return *LoginFrameOf(form); }
    static TFrameUsers& usersPage(TClavoraForm& form)
    {
        auto* users = qobject_cast<TFrameUsers*>(form.pageWidget(pgUsers));
        EXPECT_NE(users, nullptr);
        return *users;
    }
    static std::string labelTexts(QWidget* parent)
    {
        std::string all;
        for (const QLabel* label : parent->findChildren<QLabel*>())
            all += label->text().toStdString() + "\n";
        return all;
    }
    // While apply runs: the receipt's print window is confirmed, and in the window after the PDF the document is
    // opened and kept, as a user does. Answers the class names of the windows met.
    static std::vector<std::string> applyWithReceipt(TClavoraForm& form, QAbstractButton* apply)
    {
        std::vector<std::string> met;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, &met] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning())
                return;
            TContentFrame* content = top->content();
            const std::string name = content ? content->metaObject()->className() : "?";
            if (met.empty() || met.back() != name)
                met.push_back(name);
            if (auto* after = qobject_cast<TAfterPDFFrame*>(content)) {
                after->OpenFileBtn->click();
                after->KeepBtn->click();
                if (top->modalLoopRunning())
                    top->CloseWithResult(kModalCancel);
            } else {
                top->CloseWithResult(kModalOk);
            }
        });
        poll->start(5);
        apply->click();
        poll->stop();
        delete poll;
        return met;
    }

    // The receipt documents filed in the client's documents folder, in the order of their names.
    std::vector<std::string> documentFiles() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file() && (it->path().extension() == ".pdf" || it->path().extension() == ".docx"))
                files.push_back(it->path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    struct THoldingView {
        std::int32_t holderType = 0;
        std::int64_t holder = 0;
        std::string quantity;
        std::string guid;
    };
    // The key's holdings as the database holds them now.
    static std::vector<THoldingView> holdingsOf(std::int32_t key)
    {
        std::vector<THoldingView> out;
        const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, 0, true);
        if (holdings)
            for (const auto& h : *holdings)
                out.push_back({h->holderType, h->holderId, h->quantity, h->guid});
        return out;
    }

    // What a handover changes on a key: the stock count, the holdings of each holder type, the counts of its cabinet
    // links and its links to persons and key rings, as the database holds them now.
    struct TKeyState {
        int cnt = 0;
        int total = 0;
        std::map<std::pair<std::int32_t, std::int64_t>, int> holdings; // (holder type, holder) -> pieces
        int cabinetCt = 0;
        int cabinetTl = 0;
        std::vector<std::int32_t> persons; // links kind 5
        std::vector<std::int32_t> rings;   // links kind 14
        bool operator==(const TKeyState&) const = default;
    };
    static TKeyState keyState(std::int32_t key)
    {
        TKeyState state;
        state.cnt = std::atoi(MainDB->getField(key, "cnt").c_str());
        state.total = std::atoi(MainDB->getField(key, "total").c_str());
        for (const THoldingView& h : holdingsOf(key))
            state.holdings[{h.holderType, h.holder}] += std::atoi(h.quantity.c_str());
        TItemList links;
        MainDB->getLinks(key, 8, links);
        for (const TItemValue cabinet : links) {
            state.cabinetCt += std::atoi(MainDB->getLinkAttr(key, static_cast<std::int32_t>(cabinet), "ct").c_str());
            state.cabinetTl += std::atoi(MainDB->getLinkAttr(key, static_cast<std::int32_t>(cabinet), "tl").c_str());
        }
        for (const auto& [kind, out] : {std::pair{std::uint8_t{5}, &state.persons}, {std::uint8_t{14}, &state.rings}}) {
            links.clear();
            MainDB->getLinks(key, kind, links);
            for (const TItemValue id : links)
                out->push_back(static_cast<std::int32_t>(id));
        }
        return state;
    }
    // The handover kinds ("a=Trans<kind>") of the key's history lines, oldest first.
    static std::vector<int> handoverHistory(std::int32_t key)
    {
        TStringList lines;
        ListHistory(kKindKey, key, lines);
        std::vector<int> kinds;
        for (int i = 0; i < lines.count(); ++i)
            if (const std::size_t at = lines[i].find("a=Trans"); at != std::string::npos)
                kinds.push_back(std::atoi(lines[i].c_str() + at + 7));
        return kinds;
    }
};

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

// The buildings page is the real view: a building made through its widgets is stored and listed.
TEST_F(ProgramWiringTest, TheBuildingsPageSavesABuilding)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgBuildings, true);
        auto* page = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgBuildings), static_cast<IPageView*>(page));
        page->NewBtn->click();
        page->BuildingNameEd->setText("Haus");
        page->BuildingName2Ed->setText("Nord");
        page->SaveBtn->click();
        const std::int32_t id = page->page().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getDisplayName(id), "Haus [Nord]");
        EXPECT_GE(page->ListingFrame->ListBox->count(), 1);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());

        // The logout lets the page reset the one-building question's defaults.
        struct TOneBuilding : testsupport::TIdleAdminViews {
            void OnlyThisHouseDefaults() override { ++reset; }
            int reset = 0;
        } admin;
        {
            const TScopedService<IAdminViews> installed(&admin);
            menu(form, "Logout1");
        }
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_EQ(admin.reset, 1);
    });
}

// The history page is the real view: a record's history handed to it shows the page with the client's lines.
TEST_F(ProgramWiringTest, TheHistoryPageShowsTheWholeClientsLines)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        ShowHistoryOf(0, 0, {});
        auto* page = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgHistory), static_cast<IPageView*>(page));
        EXPECT_EQ(form.currentPage(), pgHistory);
        EXPECT_TRUE(page->TipPanel->isHidden());
        EXPECT_EQ(page->HistoryGrid->cells().cell(1, 0), "Aktion");
    });
}

// The key-groups page is the real view: Ctrl+N and Ctrl+S reach it through the main window's routing.
TEST_F(ProgramWiringTest, TheGroupsPageTakesTheEditKeysAndSavesAGroup)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgGroups, true);
        auto* page = qobject_cast<TFrameGroupsView*>(form.pageWidget(pgGroups));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgGroups), static_cast<IPageView*>(page));
        const auto key = [](char letter) {
            IShellWindows* windows = service<IShellWindows>();
            return windows && windows->HandleShortcutKey(pgGroups, letter);
        };
        EXPECT_FALSE(key('S')) << "no save in view mode";
        EXPECT_TRUE(key('N'));
        page->NameEd->setText("Erdgeschoss");
        EXPECT_TRUE(key('S'));
        const std::int32_t id = page->groups().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Erdgeschoss");
        EXPECT_EQ(page->ListingFrame->ListBox->count(), 1);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The deadlines page is the real view: the login makes it and fills it.
TEST_F(ProgramWiringTest, TheLoginFillsTheDeadlinesPage)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        auto* page = qobject_cast<TFrameLimits*>(form.pageWidget(pgLimits));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgLimits), static_cast<IPageView*>(page));
        EXPECT_EQ(page->LimitsNoResultsPanel->text().toStdString(), DeadlinesText(1));
        EXPECT_TRUE(page->LimitsInfoPanel->isHidden());
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The cylinders page is the real view with the handover folder's pinning display: a cylinder made through its
// widgets is stored with its total.
TEST_F(ProgramWiringTest, TheCylindersPageShowsThePinningAndSavesACylinder)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCylinders, true);
        auto* page = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgCylinders), static_cast<IPageView*>(page));
        EXPECT_EQ(QString::fromLatin1(page->PinsFrame->metaObject()->className()), QStringLiteral("TPinningFrame"));
        page->NewBtn->click();
        page->NameEd->setText("Haupteingang");
        page->TotalEd->setText("3");
        page->SaveBtn->click();
        const std::int32_t id = page->cyls().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Haupteingang");
        EXPECT_EQ(MainDB->getField(id, "ccnt"), "3");
        EXPECT_EQ(page->CountEd->text(), "3");
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The key-cabinets page is the real view: a new cabinet is saved through the edit keys.
TEST_F(ProgramWiringTest, TheCabinetsPageSavesACabinet)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCabinets, true);
        auto* page = qobject_cast<TFrameCabinetView*>(form.pageWidget(pgCabinets));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgCabinets), static_cast<IPageView*>(page));
        const auto key = [](char letter) {
            IShellWindows* windows = service<IShellWindows>();
            return windows && windows->HandleShortcutKey(pgCabinets, letter);
        };
        EXPECT_TRUE(key('N'));
        page->NameEd->setText("Schrank Flur");
        EXPECT_TRUE(key('S'));
        const std::int32_t id = page->cabinets().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Schrank Flur");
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
    {"IMasterDataPages", [] { return service<IMasterDataPages>() != nullptr; }},
    {"IKeysPageActions", [] { return service<IKeysPageActions>() != nullptr; }},
    {"IHandoverWindows", [] { return service<IHandoverWindows>() != nullptr; }},
    {"IBasketWindows", [] { return service<IBasketWindows>() != nullptr; }},
    {"ILinkedFilesWindow", [] { return service<ILinkedFilesWindow>() != nullptr; }},
    {"ISessionSteps", [] { return service<ISessionSteps>() != nullptr; }},
    {"IImportViews", [] { return service<IImportViews>() != nullptr; }},
    {"IImportViews::ExecuteImportForm", [] { return TableImportWindowInstalled(); }},
    {"IImportViews (every method)", [] { return ImportViewsComplete(); }},
    {"IAdminViews", [] { return service<IAdminViews>() != nullptr; }},
    {"IAdminViews (every method)", [] { return AdminViewsComplete(); }},
    {"IFloorplanView", [] { return service<IFloorplanView>() != nullptr; }},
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

// A print service that records the jobs of the list prints and answers with the first record choice it can take.
class TWiringPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        jobs.push_back(job);
        return {TPrintOutcome::Cancelled, {}};
    }
    std::vector<TPrintJob> jobs;
};

// "Drucken ..." prints the list of the page shown through its page and "Türen exportieren ..." shows the doors page
// and exports its list with the spreadsheet output preselected; the key-holders and keys pages print their lists.
TEST_F(ProgramWiringTest, TheMainWindowPrintsAndExportsThePageShown)
{
    TWiringPrintService service;
    runProgram({"datapath=" + base}, [this, &service](TClavoraForm& form) {
        // The service the start-up installed gives way to the recording one while the body runs.
        const TScopedService<IReceiptPrinting> swap(&service);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCylinders, true);
        auto* cylinders = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(cylinders, nullptr);
        cylinders->NewBtn->click();
        cylinders->NameEd->setText("Haupteingang");
        cylinders->SaveBtn->click();
        ASSERT_NE(cylinders->cyls().CurrentId, 0);

        menu(form, "Print1");
        ASSERT_EQ(service.jobs.size(), 1u);
        EXPECT_EQ(service.jobs[0].recordKind, 6);
        EXPECT_FALSE(service.jobs[0].preselectSpreadsheet);
        ASSERT_EQ(service.jobs[0].choices.size(), 2u);
        EXPECT_TRUE(service.jobs[0].choices[0].enabled) << "a cylinder is shown";

        menu(form, "ExportDoors1");
        EXPECT_NE(qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors)), nullptr);
        // The notice before the export says what the data folder's path that follows is.
        ASSERT_FALSE(texts(TMsgDlgType::Information).empty());
        const std::string notice = texts(TMsgDlgType::Information).back();
        EXPECT_GT(notice.find('\r'), 0u) << notice;
        ASSERT_EQ(service.jobs.size(), 2u);
        EXPECT_EQ(service.jobs[1].recordKind, 3);
        EXPECT_TRUE(service.jobs[1].preselectSpreadsheet);

        // The key-holders page's print: its person list.
        pageCallbacks().showPage(pgPersons, true);
        EXPECT_TRUE(hasPagePrint(pgPersons));
        (void)RunPagePrint(pgPersons, false);
        ASSERT_EQ(service.jobs.size(), 3u);
        EXPECT_EQ(service.jobs[2].recordKind, 5);
        EXPECT_FALSE(service.jobs[2].preselectSpreadsheet);

        // The keys page's export: its key list with the spreadsheet chosen.
        pageCallbacks().showPage(pgKeys, true);
        EXPECT_TRUE(hasPagePrint(pgKeys));
        (void)RunPagePrint(pgKeys, true);
        ASSERT_EQ(service.jobs.size(), 4u);
        EXPECT_EQ(service.jobs[3].recordKind, 4);
        EXPECT_TRUE(service.jobs[3].preselectSpreadsheet);
    });
}

// "Schließung:" and "Länge:" of the cylinders page open the stock overview on the cylinders with the lock number
// (and the length) as exact phrases in its search.
TEST_F(ProgramWiringTest, TheCylindersLockLabelsPresetTheStockOverview)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgCylinders, true);
        auto* page = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->NameEd->setText("Haupteingang");
        page->LockNrEd->setText(" 12 ");
        page->CylLenEd->setText("30/35");
        page->SaveBtn->click();
        ASSERT_NE(page->cyls().CurrentId, 0);
        for (const bool withLength : {false, true}) {
            std::string lock, length;
            std::vector<std::string> rows;
            QTimer::singleShot(0, [&] {
                TKeyBoxForm* box = keyBoxForm();
                lock = box->SeekLockEd->text().toStdString();
                length = box->SeekLenEd->text().toStdString();
                for (int row = 1; row < box->Grid->cells().rowCount(); ++row)
                    if (box->Grid->cells().object(0, row) != 0)
                        rows.push_back(box->Grid->cells().cell(0, row));
                box->done(2);
            });
            page->cyls().LockLabelClick(withLength);
            EXPECT_EQ(lock, "\"12\"");
            EXPECT_EQ(length, withLength ? "\"30/35\"" : "");
            EXPECT_EQ(rows.size(), 1u) << "the cylinder is found";
        }
        FreeKeyBoxForm();
    });
}

// The doors page is the real view: a door made through its widgets is stored and listed.
TEST_F(ProgramWiringTest, TheDoorsPageSavesADoor)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgDoors), static_cast<IPageView*>(page));
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        const std::int32_t id = page->page().CurrentId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(MainDB->getField(id, "n"), "Eingang");
        EXPECT_GE(page->ListingFrame->ListBox->count(), 1);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The doors page's floor-plan mark follows the picture the plan view in its place adds and removes.
TEST_F(ProgramWiringTest, TheDoorsPageFloorPlanMarkFollowsThePicture)
{
    const std::string picture = path("plan.jpg");
    {
        QImage plan(400, 300, QImage::Format_RGB32);
        plan.fill(Qt::white);
        ASSERT_TRUE(plan.save(QString::fromStdString(picture), "JPEG", 95));
    }
    runProgram({"datapath=" + base}, [this, &picture](TClavoraForm& form) {
        logIn(form, "", "");
        pageCallbacks().showPage(pgBuildings, true);
        auto* buildings = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(buildings, nullptr);
        buildings->NewBtn->click();
        buildings->BuildingNameEd->setText("Haus");
        buildings->SaveBtn->click();
        const std::int32_t house = buildings->page().CurrentId;
        ASSERT_NE(house, 0);

        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        const int houseRow = page->HouseCombo->findText("Haus");
        ASSERT_GE(houseRow, 0);
        page->HouseCombo->setCurrentIndex(houseRow);
        emit page->HouseCombo->activated(houseRow);
        page->FloorEd->setText("EG");
        page->SaveBtn->click();
        ASSERT_NE(page->page().CurrentId, 0);
        ASSERT_EQ(MainDB->getField(page->page().CurrentId, "flr"), "EG");
        EXPECT_FALSE(page->FloorPlanBtn->text().contains(QChar(0x2022)));

        page->FloorPlanBtn->click();
        auto* plan = page->findChild<TFloorPlanFrame*>();
        ASSERT_NE(plan, nullptr);
        setFloorplanFileChooser([&picture](const std::string&, const std::string&, std::string& chosen) {
            chosen = picture;
            return true;
        });
        plan->AddPlan1Click();
        EXPECT_TRUE(plan->PlanShown());
        EXPECT_TRUE(page->FloorPlanBtn->text().contains(QChar(0x2022))) << page->FloorPlanBtn->text().toStdString();

        dialogs.answer(mrYes);
        plan->DelPlan1Click();
        EXPECT_FALSE(plan->PlanShown());
        EXPECT_FALSE(page->FloorPlanBtn->text().contains(QChar(0x2022))) << page->FloorPlanBtn->text().toStdString();
        setFloorplanFileChooser({});
        EXPECT_TRUE(errors().empty());
    });
}

// Ctrl+F's search window is the real one: the chosen hit is shown in its page.
TEST_F(ProgramWiringTest, TheSearchWindowShowsTheChosenDoorInItsPage)
{
    runProgram({"datapath=" + base}, [](TClavoraForm& form) {
        logIn(form, "", "");
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Archivraum");
        page->SaveBtn->click();
        const std::int32_t archive = page->page().CurrentId;
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        ASSERT_NE(page->page().CurrentId, archive);
        pageCallbacks().showPage(pgBuildings, true);
        QTimer::singleShot(0, [] {
            TFindForm* find = findForm();
            find->SeekCombo->setEditText("ARCHIV");
            find->SeekBtnClick();
            find->GotoBtn->click();
        });
        menu(form, "Seek1");
        EXPECT_EQ(pageCallbacks().currentPage(), pgDoors);
        EXPECT_EQ(page->page().CurrentId, archive);
        releaseFindForm();
    });
}

// Linking a file to the shown door goes through the real services and ends in the linked-files window.
TEST_F(ProgramWiringTest, AFileLinkedToTheShownDoorIsListedInTheLinkedFilesWindow)
{
    write("docs/plan.pdf", "pdf");
    const std::string document = path("docs/plan.pdf");
    runProgram({"datapath=" + base}, [&document](TClavoraForm& form) {
        logIn(form, "", "");
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        setLinkedFileDialog([&document](const std::string&, std::string& chosen) {
            chosen = document;
            return true;
        });
        std::vector<std::string> names;
        auto* timer = new QTimer(&form);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, &form, [&form, &names, timer] {
            TWindowFrame* top = form.TopModalFrame();
            auto* window = top ? top->findChild<TLinkedFilesFrame*>() : nullptr;
            if (!window || !top->modalLoopRunning())
                return;
            timer->stop();
            for (int row = 1; row < window->Grid->table()->count(); ++row)
                names.push_back(window->Grid->table()->row(row)->GetCellText(2));
            top->WindowCloseBtnClick();
        });
        timer->start();
        menu(form, "AddLinkedFile1");
        EXPECT_EQ(names, (std::vector<std::string>{"plan.pdf"}));
        setLinkedFileDialog({});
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

// The handover page is the real view: its guidance pages come from the shipped help, the return button points to
// the holdings, and an issue without a key asks for one.
TEST_F(ProgramWiringTest, TheHandoverPageShowsItsGuidanceAndStartsHandovers)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgTransfer, true);
        auto* page = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(PageFrame(pgTransfer), static_cast<IPageView*>(page));
        ASSERT_NE(page->HelpBrowser, nullptr);
        const auto shown = [page] { return page->HelpBrowser->toPlainText().toStdString(); };
        EXPECT_NE(shown().find("wird eine \xC3\x9C"
                               "bergabe vorbereitet"),
                  std::string::npos)
            << shown();

        page->ReturnBtn->click();
        EXPECT_NE(shown().find("Eine R\xC3\xBC"
                               "cknahme beginnt"),
                  std::string::npos)
            << shown();
        ASSERT_FALSE(texts(TMsgDlgType::Information).empty());
        EXPECT_NE(texts(TMsgDlgType::Information).back().find("Besitzer-Liste"), std::string::npos);

        page->IssueBtn->click();
        EXPECT_EQ(texts(TMsgDlgType::Error),
                  std::vector<std::string>{"Bitte w\xC3\xA4hlen Sie erst einen Schl\xC3\xBCssel."});
        EXPECT_EQ(page->panel().Order->Kind, 0);
    });
    for (const char* language : {"de", "en"})
        for (const char* name : {"index", "order", "issue", "return", "defect", "lost", "found"})
            EXPECT_TRUE(fs::is_regular_file(fs::path(CLAVORA_SOURCE_DIR) / "data/System/Languages" / language /
                                            "Help/transfer" / (std::string(name) + ".html")))
                << language << "/" << name;
}

// The run script's demo client: the login fills the new client with demo records that every page lists, and none
// of them reaches the data file.
TEST_F(ProgramWiringTest, TheDemoDataSwitchFillsTheClientAtTheLoginWithoutSavingIt)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        EXPECT_NE(service<IHandoverWindows>(), nullptr);
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(MainDB->loadState(), 5);
        // Fifteen key holders are drawn, but a drawn name that is already taken makes none: the page lists what was
        // made.
        const int persons = MainDB->countActive(5);
        EXPECT_GE(persons, 10);
        for (const auto& [page, records] :
             {std::pair{pgKeys, 15}, std::pair{pgPersons, persons}, std::pair{pgDoors, 3}}) {
            pageCallbacks().showPage(page, true);
            QWidget* shown = form.pageWidget(page);
            ASSERT_NE(shown, nullptr) << page;
            int listed = 0;
            for (TListingFrame* listing : shown->findChildren<TListingFrame*>())
                listed = std::max(listed, listing->ListBox->count());
            EXPECT_EQ(listed, records) << page;
        }
        TMiniDB onDisk;
        ASSERT_TRUE(onDisk.openFile(MainDB->fileName(), "Clavora"));
        EXPECT_EQ(onDisk.countActive(4), 0);
        EXPECT_EQ(onDisk.countActive(5), 0);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

// The run script's demo client does the program's main job: a key issued on the keys page, returned, issued again,
// lost and found, each through the real handover page from the keys page's buttons, with the receipts made, filed
// and opened and the key's stock, holdings, cabinet counts, holder links and history checked after every step;
// then the demo tour from both menu items, the basket, "merken", the search, bulk renaming and the settings open.
// None of them meets an "unsaved work" refusal: the demo state's history lines are never written, so none of them
// is waiting.
TEST_F(ProgramWiringTest, TheDemoClientIssuesReturnsLosesAndFindsAKeyAndOpensEveryWindow)
{
    SeedDemoRandom(7); // demo data that leave keys in stock
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_EQ(MainDB->loadState(), 5);
        const std::string fileBefore = testsupport::readFileBytes(MainDB->fileName());
        std::vector<std::string> opened;
        auto& open = desktopServices().openAddress;
        const auto realOpen = open;
        open = [&opened](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        const std::vector<std::string> receiptsBefore = documentFiles();

        // A key with stock, and a person who holds nothing of it.
        std::int32_t demoKey = 0;
        TItemList keys;
        (void)MainDB->listActiveIdsOfClass(kKindKey, keys);
        int most = 0;
        for (const TItemValue id : keys)
            if (const int count = std::atoi(MainDB->getField(static_cast<std::int32_t>(id), "cnt").c_str());
                count > most) {
                most = count;
                demoKey = static_cast<std::int32_t>(id);
            }
        ASSERT_NE(demoKey, 0);
        const TKeyState start = keyState(demoKey);
        const std::vector<int> historyBefore = handoverHistory(demoKey);

        pageCallbacks().showPage(pgKeys, true);
        auto* keysPage = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(keysPage, nullptr);
        auto* holdersView = keysPage->findChild<TKeyHoldersView*>();
        ASSERT_NE(holdersView, nullptr);
        auto* transfer = static_cast<TFrameTransfer*>(nullptr);
        std::int32_t person = 0;
        int cabinetStep = 0; // 1 when the piece leaves a cabinet that counts its pieces

        // "Ausgeben" on the keys page, the last person of the handover page's list, "Übernehmen" with a receipt.
        const auto issue = [&] {
            pageCallbacks().showPage(pgKeys, true);
            ASSERT_TRUE(keysPage->keys().SelectItem(demoKey));
            keysPage->TransferBtn->click();
            EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
            transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            ASSERT_NE(transfer, nullptr);
            ASSERT_EQ(transfer->panel().Order->Kind, 2);
            ASSERT_GT(transfer->TransferNewOwnerEd->count(), 1);
            const int index = transfer->TransferNewOwnerEd->count() - 1;
            transfer->TransferNewOwnerEd->setCurrentIndex(index);
            emit transfer->TransferNewOwnerEd->activated(index);
            person = static_cast<std::int32_t>(transfer->panel().TransferNewOwnerEd.selectedId());
            ASSERT_NE(person, 0);
            const TTransferEndpoint& source = transfer->panel().Order->Source;
            cabinetStep =
                source.Id != 0 && !MainDB->getLinkAttr(demoKey, static_cast<std::int32_t>(source.Id), "ct").empty();
            transfer->PrintCheck->setChecked(true);
            // Each change of the demo data ends with the demo state's notice that nothing is saved.
            EXPECT_EQ(applyWithReceipt(form, transfer->TransferApplyBtn),
                      (std::vector<std::string>{"TPrintSelectFrame", "TAfterPDFFrame", "TMsgDlgFrame"}));
            EXPECT_EQ(transfer->panel().Order->Kind, 0) << "applied";
        };
        // A button of the keys page's holders grid on the row of that holding, then "Übernehmen" on the handover
        // page; the steps met on the way.
        const auto onHolding = [&](QPushButton* button, std::int32_t holderType, int kind, bool receipt) {
            std::vector<std::string> met;
            pageCallbacks().showPage(pgKeys, true);
            EXPECT_TRUE(keysPage->keys().SelectItem(demoKey));
            TKeyPageParts* parts = keyPageParts();
            EXPECT_NE(parts, nullptr);
            if (!parts)
                return met;
            int row = -1;
            for (std::size_t i = 0; i < parts->Holders.Rows.size(); ++i)
                if (const TOwnerInfo* h = parts->Holders.Rows[i].holding;
                    h && h->holderId == person && h->holderType == holderType)
                    row = static_cast<int>(i);
            EXPECT_GE(row, 0) << "a holding of type " << holderType;
            parts->Holders.SelectRow(row);
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
            button->click();
            EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
            EXPECT_EQ(transfer->panel().Order->Kind, kind);
            if (transfer->PrintCheck->isEnabled())
                transfer->PrintCheck->setChecked(receipt);
            met = applyWithReceipt(form, transfer->TransferApplyBtn);
            EXPECT_EQ(transfer->panel().Order->Kind, 0) << "applied";
            return met;
        };
        const auto expectHeld = [&](TKeyState expected, std::int32_t holderType, const char* step) {
            SCOPED_TRACE(step);
            if (holderType != 0)
                expected.holdings[{holderType, person}] += 1;
            const TKeyState now = keyState(demoKey);
            EXPECT_EQ(now.cnt, expected.cnt);
            EXPECT_EQ(now.total, expected.total);
            EXPECT_EQ(now.holdings, expected.holdings);
            EXPECT_EQ(now.cabinetCt, expected.cabinetCt);
            EXPECT_EQ(now.cabinetTl, expected.cabinetTl);
            // An issued holding links key and person both ways; a lost one does not.
            const bool linked = holderType == 4;
            EXPECT_EQ(std::count(now.persons.begin(), now.persons.end(), person), linked ? 1 : 0);
            EXPECT_EQ(MainDB->isLinked(person, kKindKey, demoKey), linked);
            EXPECT_EQ(now.rings, start.rings);
        };
        issue();
        ASSERT_FALSE(HasFatalFailure());
        // A piece from stock: one less in stock and in the cabinet it came from; the holder lists gain it.
        TKeyState out = start;
        out.cnt -= 1;
        out.cabinetCt -= cabinetStep;
        expectHeld(out, 4, "issued");
        ASSERT_EQ(documentFiles().size(), receiptsBefore.size() + 1) << "the issue's receipt is filed";
        ASSERT_FALSE(opened.empty()) << "the receipt is opened";
        for (const std::string& file : opened)
            EXPECT_EQ(fs::path(file).extension(), ".pdf") << file;

        EXPECT_EQ(onHolding(holdersView->KeyReturnBtn, 4, 3, true),
                  (std::vector<std::string>{"TPrintSelectFrame", "TAfterPDFFrame", "TMsgDlgFrame"}));
        expectHeld(start, 0, "returned");
        EXPECT_EQ(documentFiles().size(), receiptsBefore.size() + 2) << "the return's receipt is filed";

        issue();
        ASSERT_FALSE(HasFatalFailure());
        expectHeld(out, 4, "issued again");
        // Lost: the holding becomes a lost one of the same holder; nothing comes back into stock.
        EXPECT_EQ(onHolding(holdersView->KeyLostBtn, 4, 5, true),
                  (std::vector<std::string>{"TPrintSelectFrame", "TAfterPDFFrame", "TMsgDlgFrame"}));
        expectHeld(out, 5, "lost");
        EXPECT_EQ(documentFiles().size(), receiptsBefore.size() + 4) << "the loss receipt is filed";
        // Found: the lost piece is back in stock and in its cabinet.
        (void)onHolding(holdersView->KeyFoundBtn, 5, 6, false);
        expectHeld(start, 0, "found");

        std::vector<int> history = historyBefore;
        for (const int kind : {2, 3, 2, 5, 6})
            history.push_back(kind);
        EXPECT_EQ(handoverHistory(demoKey), history) << "one history line per handover, in order";
        EXPECT_EQ(testsupport::readFileBytes(MainDB->fileName()), fileBefore) << "the demo data are never saved";

        // The windows of the main menu.
        const auto modalShown = [&form](const char* item) {
            std::string shown;
            auto* poll = new QTimer(&form);
            QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, &shown] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    shown = modal->metaObject()->className();
                    poll->stop();
                    if (auto* dialog = qobject_cast<QDialog*>(modal))
                        dialog->reject();
                    else
                        modal->close();
                    return;
                }
                TWindowFrame* top = form.TopModalFrame();
                if (!top || !top->modalLoopRunning())
                    return;
                poll->stop();
                shown = top->metaObject()->className();
                top->CloseWithResult(kModalCancel);
            });
            poll->start(5);
            menu(form, item);
            poll->stop();
            delete poll;
            return shown;
        };
        for (const char* item : {"DemoTour1", "DemoTourStart1"}) {
            menu(form, item);
            ASSERT_NE(demoTour(), nullptr) << item;
            EXPECT_TRUE(demoTour()->textPanel()->isVisible()) << item;
            // Ending the tour tells the demo state once, in its message frame.
            (void)applyWithReceipt(form, demoTour()->endButton());
        }
        menu(form, "ShowMem1");
        ASSERT_NE(BasketForm(), nullptr);
        EXPECT_TRUE(BasketForm()->isVisible());
        ASSERT_TRUE(keysPage->keys().SelectItem(demoKey));
        pageCallbacks().showPage(pgKeys, true);
        ProgramWiringTest::key(form, Qt::Key_M, Qt::ControlModifier);
        ASSERT_NE(BasketTableOfWindow(false), nullptr);
        EXPECT_FALSE(BasketTableOfWindow(false)->isEmpty()) << "Ctrl+M put the key into the basket";
        HideBasketForm();
        EXPECT_FALSE(modalShown("Seek1").empty()) << "the search window";
        // Bulk renaming opens on the demo client; the settings (rights area 10) are refused there by the rights
        // rule for a database in a load state other than 0, with the state's text on two lines.
        EXPECT_EQ(modalShown("MassRename1"), "TRenameForm");
        const std::size_t shownBefore = dialogs.requests().size();
        EXPECT_EQ(modalShown("Settings1"), "");
        ASSERT_EQ(dialogs.requests().size(), shownBefore + 1);
        EXPECT_EQ(dialogs.last().text, "Die Datenbank enthält Demo-Daten.\rÄnderungen werden nicht gespeichert.");

        for (const std::string& text : texts(TMsgDlgType::Error))
            EXPECT_EQ(text.find(lngNumberedText(183)), std::string::npos) << text;
        open = realOpen;
    });
    releaseFindForm();
    FreeBasketForm();
}

// The field catalogue is found where the running program looks for its system files.
TEST_F(ProgramWiringTest, TheShippedFieldCatalogueLoads)
{
    runProgram({"datapath=" + base}, [](TClavoraForm&) {
        FieldCatalogue.clear();
        EXPECT_TRUE(LoadFieldCatalogue(FieldCatalogue, false));
        ASSERT_NE(FieldCatalogue.FindByName("key.name"), nullptr);
        EXPECT_EQ(FieldCatalogue.FindByName("key.name")->ID, 147);
        FieldCatalogue.clear();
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

} // namespace

// The doors page prints through the document output's print dialog, which opens on the main window.
TEST_F(ProgramWiringTest, TheDoorsPagePrintOpensThePrintDialog)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        bool dialogShown = false;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, &dialogShown] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning())
                return;
            poll->stop();
            dialogShown = qobject_cast<TPrintSelectFrame*>(top->content()) != nullptr;
            top->CloseWithResult(kModalCancel);
        });
        poll->start(5);
        EXPECT_FALSE(page->page().Print(false)) << "cancelled";
        EXPECT_TRUE(dialogShown);
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
}

// The doors page as the start page: its keys grid goes to a key and issues it although the keys page was never
// opened before; showing the key makes that page.
TEST_F(ProgramWiringTest, TheDoorsPageAsStartPageGoesToAndIssuesAKeyBeforeTheKeysPageWasOpened)
{
    std::int32_t door = 0;
    std::int32_t key = 0;
    {
        TMiniDB db;
        ASSERT_TRUE(db.openDB(base, "Data", "Clavora"));
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(db);
        key = db.newRecord(kKindKey);
        db.setField(key, "n", "K 7");
        db.setField(key, "cnt", "3");
        db.setField(key, "total", "3");
        door = db.newRecord(kKindDoor);
        db.setField(door, "n", "Lager");
        db.link(door, key, kKindDoor, kKindKey);
        db.updateListText(key);
        db.updateListText(door);
        ASSERT_TRUE(db.setIniValue(0, "stic", "3"));
        update.end();
        access.end();
        db.closeDB();
    }
    for (const bool issue : {false, true}) {
        SCOPED_TRACE(issue ? "Ausgeben" : "go to key");
        runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
            logIn(form, "", "");
            ASSERT_TRUE(shellSession().LoggedIn);
            EXPECT_EQ(pageCallbacks().currentPage(), pgDoors);
            EXPECT_EQ(form.pageWidget(pgKeys), nullptr) << "the keys page was never opened";
            auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->page().showItem(door));
            ASSERT_EQ(page->page().KeyRowIds, std::vector<std::int32_t>{key});
            if (issue) {
                EXPECT_TRUE(page->page().KeysGridIssueKey(0));
                EXPECT_EQ(pageCallbacks().currentPage(), pgTransfer);
                auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
                ASSERT_NE(transfer, nullptr);
                EXPECT_EQ(transfer->panel().Order->Kind, 2);
                EXPECT_EQ(transfer->TransferKeyNameEd->text().toStdString(), "K 7");
            } else {
                EXPECT_TRUE(page->page().KeysGridGotoKey(0));
                EXPECT_EQ(pageCallbacks().currentPage(), pgKeys);
                EXPECT_EQ(CurrentPageItemId(), key);
            }
            EXPECT_NE(form.pageWidget(pgKeys), nullptr);
            EXPECT_TRUE(texts(TMsgDlgType::Information).empty()) << texts(TMsgDlgType::Information).front();
            EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
        });
    }
}

// The basket: the main window's command shows and hides the window, "merken" puts the current record into it,
// and the logout hides it while the basket keeps its rows.
TEST_F(ProgramWiringTest, TheBasketCommandShowsTheWindowAndTheLogoutHidesIt)
{
    runProgram({"datapath=" + base}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        ASSERT_NE(CurrentPageItemId(), 0);

        menu(form, "ShowMem1");
        ASSERT_NE(BasketForm(), nullptr);
        EXPECT_TRUE(BasketForm()->isVisible());
        menu(form, "ShowMem1");
        EXPECT_FALSE(BasketForm()->isVisible());

        menu(form, "Mem1");
        ASSERT_NE(BasketTableOfWindow(false), nullptr);
        EXPECT_FALSE(BasketTableOfWindow(false)->isEmpty()) << "the door is in the basket";
        ShowBasketForm();
        ASSERT_TRUE(BasketForm()->isVisible());
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(BasketForm()->isVisible());
        EXPECT_FALSE(BasketTableOfWindow(false)->isEmpty());
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty());
    });
    FreeBasketForm();
}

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

// The line a record list highlights is the record its page shows (and hands on, "Ausgeben" included), whether the
// mouse or the keys moved the highlight: on every page with a record list of the demo client.
class ListKeysTest : public ProgramWiringTest, public testing::WithParamInterface<std::pair<int, std::uint8_t>>
{
};

TEST_P(ListKeysTest, TheKeysMoveTheRecordShownWithTheHighlight)
{
    const auto [page, kind] = GetParam();
    runProgram({"datapath=" + base, "DemoData"}, [this, page, kind](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        for (const char* name : {"Anger", "Birke", "Cedern", "Dohle"})
            if (MainDB->countActive(kind) < 4)
                (void)MainDB->newNamedRecord(kind, name, {});
        RefreshAllViews(false);
        pageCallbacks().showPage(page, true);
        QWidget* shown = form.pageWidget(page);
        auto* view = dynamic_cast<IPageView*>(shown);
        ASSERT_NE(view, nullptr);
        auto* list = shown->findChild<QListWidget*>(QStringLiteral("ListBox"));
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count(), 4);
        const auto highlighted = [list] {
            return static_cast<std::int32_t>(list->currentItem()->data(Qt::UserRole).toLongLong());
        };

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(list->currentRow(), 1);
        EXPECT_EQ(view->currentId(), highlighted());
        list->setFocus();
        for (const Qt::Key k :
             {Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown}) {
            const std::int32_t before = highlighted();
            QTest::keyClick(list, k);
            EXPECT_NE(highlighted(), before) << "key " << k;
            EXPECT_EQ(view->currentId(), highlighted()) << "key " << k;
        }
        // A click on the line already highlighted shows it again after the page showed another record.
        const std::int32_t last = highlighted();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(view->currentId(), highlighted());
        EXPECT_NE(view->currentId(), last);

        if (page == pgKeys) {
            // A key in stock below the line shown: "Ausgeben" asks nothing before the handover page.
            auto* keys = qobject_cast<TFrameKeysView*>(shown);
            ASSERT_NE(keys, nullptr);
            QTest::keyClick(list, Qt::Key_Home);
            do
                QTest::keyClick(list, Qt::Key_Down);
            while (list->currentRow() + 1 < list->count() &&
                   (MainDB->getClass(highlighted()) != kKindKey || std::atoi(keys->keys().Values["cnt"].c_str()) < 1));
            const std::int32_t key = highlighted();
            keys->TransferBtn->click();
            auto* transfer = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
            ASSERT_NE(transfer, nullptr);
            EXPECT_EQ(transfer->panel().Keys, (std::vector<std::int64_t>{key}));
        }
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}

// The button row keeps its place on every page, whichever of its buttons a mode shows: a second click where "Neu"
// was never lands on another button.
TEST_P(ListKeysTest, TheButtonRowKeepsItsPlaceInEveryMode)
{
    const auto [page, kind] = GetParam();
    runProgram({"datapath=" + base, "DemoData"}, [this, page, kind](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        if (MainDB->countActive(kind) == 0)
            (void)MainDB->newNamedRecord(kind, "Anger", {});
        RefreshAllViews(false);
        pageCallbacks().showPage(page, true);
        QWidget* shown = form.pageWidget(page);
        auto* view = dynamic_cast<IPageView*>(shown);
        ASSERT_NE(view, nullptr);
        QWidget* row = shown->findChild<QWidget*>(page == pgUsers ? "UserBtnPanel" : "BtnPanel");
        ASSERT_NE(row, nullptr);
        auto* list = shown->findChild<QListWidget*>(QStringLiteral("ListBox"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->count(), 0);
        const auto id = static_cast<std::int32_t>(list->item(0)->data(Qt::UserRole).toLongLong());
        // Where the row sits on the page, and the first button's rectangle there.
        const auto place = [shown, row] {
            QApplication::processEvents();
            QRect first;
            for (const QAbstractButton* button : row->findChildren<QAbstractButton*>())
                if (!button->isHidden() && (first.isNull() || button->x() < first.x()))
                    first = button->geometry();
            return std::pair{QRect(row->mapTo(shown, QPoint()), row->size()),
                             first.translated(row->mapTo(shown, QPoint()))};
        };

        view->clear();
        const auto [empty, newButton] = place();
        ASSERT_FALSE(newButton.isNull());
        ASSERT_TRUE(view->showItem(id));
        EXPECT_EQ(place().first, empty) << "a record shown";
        EXPECT_TRUE(place().second.contains(newButton.center())) << "a record shown";
        menu(form, "Ed1");
        ASSERT_TRUE(view->editing());
        EXPECT_EQ(place().first, empty) << "editing";
        view->cancelInput();
        EXPECT_EQ(place().first, empty) << "back in view mode";
        EXPECT_TRUE(place().second.contains(newButton.center())) << "back in view mode";
    });
}

INSTANTIATE_TEST_SUITE_P(EveryRecordList, ListKeysTest,
                         testing::Values(std::pair{pgKeys, kKindKey}, std::pair{pgPersons, std::uint8_t{5}},
                                         std::pair{pgDoors, std::uint8_t{3}}, std::pair{pgCylinders, std::uint8_t{6}},
                                         std::pair{pgCabinets, std::uint8_t{8}},
                                         std::pair{pgBuildings, std::uint8_t{2}}, std::pair{pgGroups, std::uint8_t{7}},
                                         std::pair{pgUsers, kKindUser}));

// A door typed field by field on the demo client: the new cylinder's name typed last keeps the door's name, floor and
// the cylinder's length, and the cylinder made with the door takes the door's locking system, so the cylinders page
// lists it under that system.
TEST_F(ProgramWiringTest, ANewCylinderTypedOnTheDoorsPageKeepsTheTypedDoorAndTakesItsSystem)
{
    runProgram({"datapath=" + base, "DemoData"}, [this](TClavoraForm& form) {
        logIn(form, "", "");
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(page, nullptr);
        page->NewBtn->click();
        ASSERT_EQ(page->page().EditState, esNew);
        QTest::keyClicks(page->DoorNameEd, "Lager");
        QTest::keyClicks(page->FloorEd, "2");
        // "-", "am Gebäude", then the named systems.
        ASSERT_GT(page->KeysystemCombo->count(), 2);
        page->KeysystemCombo->setCurrentIndex(2);
        emit page->KeysystemCombo->activated(2);
        const std::int32_t system = static_cast<std::int32_t>(ComboSelectedId(page->KeysystemCombo, 0));
        ASSERT_NE(system, 0);
        QTest::keyClicks(page->CylLenEd, "30/35");
        page->CylCombo->setFocus();
        QTest::keyClicks(page->CylCombo->lineEdit(), "Lager Zyl");
        EXPECT_EQ(page->DoorNameEd->text(), "Lager");
        EXPECT_EQ(page->FloorEd->text(), "2");
        EXPECT_EQ(page->CylLenEd->text(), "30/35");
        EXPECT_EQ(ComboSelectedId(page->KeysystemCombo, 0), system);
        // The demo client's notice that nothing is saved closes as the user closes it.
        EXPECT_EQ(applyWithReceipt(form, page->SaveBtn), (std::vector<std::string>{"TMsgDlgFrame"}));
        ASSERT_EQ(page->page().EditState, esView);
        const std::int32_t door = page->page().CurrentId;
        EXPECT_EQ(MainDB->getField(door, "n"), "Lager");
        EXPECT_EQ(MainDB->getField(door, "flr"), "2");
        const std::int32_t cylinder = MainDB->firstLink(door, 6);
        ASSERT_NE(cylinder, 0);
        EXPECT_EQ(MainDB->getDisplayName(cylinder), "Lager Zyl");
        EXPECT_EQ(MainDB->getField(cylinder, "len"), "30/35");
        EXPECT_EQ(MainDB->getKeySystemInt(cylinder), system);

        pageCallbacks().showPage(pgCylinders, true);
        auto* cylinders = qobject_cast<TFrameCylsView*>(form.pageWidget(pgCylinders));
        ASSERT_NE(cylinders, nullptr);
        std::cerr << "SYS " << cylinders->ListingFrame->SysCombo->currentText().toStdString() << " shown "
                  << !cylinders->ListingFrame->SysCombo->isHidden() << "\n";
        const std::vector<std::int32_t> listed = cylinders->listedIds();
        EXPECT_NE(std::find(listed.begin(), listed.end(), cylinder), listed.end());
        EXPECT_TRUE(texts(TMsgDlgType::Error).empty()) << texts(TMsgDlgType::Error).front();
    });
}
