#pragma once
// The fixture of the tests that drive the program as it starts: the main window built by the same start-up that
// app/main.cpp runs (services, login chain, menus), offscreen, driven by keys and menu items. Only the dialogs are
// scripted and the end of the application is recorded instead of leaving a message loop that the test does not run.
#include "handover/BasketTableUnit.h"
#include "store/ItemKinds.h"
#include "support/TestPaths.h"
#include "handover/ui/BasketWinUnit.h"
#include "output/PictureSource.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/GridListPrint.h"
#include "output/ui/OutputSetup.h"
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
#include "tables/FieldCatalogue.h"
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
#include "tables/TableUnit.h"
#include "frames/ui/LinkedFilesFrameUnit.h"
#include "tables/ui/TableGridUnit.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/KeyPartsSetup.h"
#include "shell/DesktopServices.h"
#include "shell/ui/DemoTour.h"
#include "shell/ui/FloorplanPlace.h"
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
#include "shell/BulkToolServices.h"
#include "shell/FeatureServices.h"
#include "shell/HeldKeysServices.h"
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
#include "tables/ui/StringGrid.h"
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

inline constexpr const char* kPassword = "Wald-Weg-2026!";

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
    // While trigger runs: every print window is confirmed, and in the window after the PDF the document is kept
    // (opened first where asked), as a user does. Answers the class names of the windows met.
    static std::vector<std::string> confirmingPrints(TClavoraForm& form, const std::function<void()>& trigger,
                                                     bool openFirst)
    {
        std::vector<std::string> met;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, &met, openFirst] {
            TWindowFrame* top = form.TopModalFrame();
            if (!top || !top->modalLoopRunning())
                return;
            TContentFrame* content = top->content();
            const std::string name = content ? content->metaObject()->className() : "?";
            if (met.empty() || met.back() != name)
                met.push_back(name);
            if (auto* after = qobject_cast<TAfterPDFFrame*>(content)) {
                if (openFirst)
                    after->OpenFileBtn->click();
                after->KeepBtn->click();
                if (top->modalLoopRunning())
                    top->CloseWithResult(kModalCancel);
            } else {
                top->CloseWithResult(kModalOk);
            }
        });
        poll->start(5);
        trigger();
        poll->stop();
        delete poll;
        return met;
    }
    // While apply runs: the receipt's print window is confirmed, and in the window after the PDF the document is
    // opened and kept, as a user does. Answers the class names of the windows met.
    static std::vector<std::string> applyWithReceipt(TClavoraForm& form, QAbstractButton* apply)
    {
        return confirmingPrints(
            form, [apply] { apply->click(); }, true);
    }
    // The documents filed while trigger runs, its print windows confirmed and its documents kept.
    std::vector<std::string> keptBy(TClavoraForm& form, const std::function<void()>& trigger) const
    {
        const std::vector<std::string> before = documentFiles();
        (void)confirmingPrints(form, trigger, false);
        std::vector<std::string> added;
        for (const std::string& file : documentFiles())
            if (std::find(before.begin(), before.end(), file) == before.end())
                added.push_back(file);
        return added;
    }

    // The receipt documents filed in the client's documents folder, in the order of their names.
    std::vector<std::string> documentFiles() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file() && (it->path().extension() == ".pdf" || it->path().extension() == ".docx"))
                files.push_back(it->path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Logged in without a user name, the doors page with a door "Eingang" made and saved through its buttons; nullptr
    // (a failure) when the program did not get there.
    static TFrameDoors2View* doorsPageWithASavedDoor(TClavoraForm& form)
    {
        logIn(form, "", "");
        EXPECT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgDoors, true);
        auto* page = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        EXPECT_NE(page, nullptr);
        if (!shellSession().LoggedIn || !page)
            return nullptr;
        page->NewBtn->click();
        page->DoorNameEd->setText("Eingang");
        page->SaveBtn->click();
        return page;
    }

    // A key with five pieces in stock and a person, both saved, for handovers.
    static std::pair<std::int32_t, std::int32_t> savedKeyAndPerson(const char* keyName = "K",
                                                                   const char* personName = "P")
    {
        TMiniDB& db = *MainDB;
        const std::int32_t key = db.newRecord(kKindKey);
        db.setField(key, "n", keyName);
        db.setField(key, "cnt", "5");
        db.setField(key, "total", "5");
        const std::int32_t person = db.newRecord(kKindPerson);
        db.setField(person, "n", personName);
        db.flushCacheAndSaveDB();
        return {key, person};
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
