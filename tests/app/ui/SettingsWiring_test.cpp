// The administration windows of the settings, inventory, export and one-building view as the started program
// reaches them: menu items and the pages' own commands open the real windows; only the file dialogs, the desktop and
// the message boxes are scripted, and the restart is recorded by the process launcher.
#include "tests/app/ui/RunningProgram.h"

#include "admin/InventoryTakingUnit.h"
#include "admin/SettingsUnit.h"
#include "admin/ui/DBExportUnit.h"
#include "admin/ui/DemoDataForm.h"
#include "admin/ui/KeySystemsFormUnit.h"
#include "admin/ui/OnlyThisHouseUnit.h"
#include "admin/ui/SettingsUnit.h"
#include "admin/FloorplanUnit.h"
#include "frames/PersonPhotoUnit.h"
#include "frames/ui/ExtraDbLinkForm.h"
#include "frames/ui/PersonSideParts.h"
#include "import/ImportJournalUnit.h"
#include "output/HtmlTemplateEdit.h"
#include "foundation/DateClock.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFiles.h"
#include "foundation/ui/MsgDlgHost.h"
#include "frames/ui/FrameBuildings2View.h"
#include "frames/ui/FrameDoors2View.h"
#include "frames/ui/FrameKeysView.h"
#include "frames/ui/FrameMotherView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "platform/ProcessLauncher.h"
#include "shell/DesktopServices.h"
#include "tables/ExcelUnit.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "tables/TableUnit.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/WindowFrameUnit.h"
#include "platform/FileLock.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"
#include "support/RecordingLauncher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace
{

namespace fs = std::filesystem;

class SettingsWiringTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        m_desktop = desktopServices();
    }
    void TearDown() override
    {
        desktopServices() = m_desktop;
        setProcessLauncher(nullptr);
        inventoryDialogs() = {};
        dataFilePicker() = nullptr;
        dbExportFileChooser() = nullptr;
        RunningProgram::TearDown();
    }

    void runProgram(const std::function<void(TClavoraForm&)>& body)
    {
        RunningProgram::runProgram([&body](TClavoraForm& form) {
            // Files the program opens for the user are recorded, not handed to the desktop.
            desktopServices().openAddress = [](const std::string&) { return true; };
            desktopServices().exploreFolder = [](const std::string&) { return true; };
            body(form);
        });
    }
    // Runs act on the first modal window of the class that opens while the item runs; the window's class name.
    static std::string whileModal(TClavoraForm& form, const std::function<void()>& trigger,
                                  const std::function<void(QDialog&)>& act)
    {
        std::string shown;
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [poll, &shown, &act] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            poll->stop();
            shown = modal->metaObject()->className();
            act(*modal);
            if (modal->isVisible())
                modal->reject();
        });
        poll->start(5);
        trigger();
        poll->stop();
        delete poll;
        return shown;
    }
    // "Verknüpfung zu anderer Datenbank ..." for the key holder shown, as the edit menu offers it once opened.
    static void linkToOtherDatabase(TClavoraForm& form)
    {
        QAction* item = form.menus()->item("LinkToExtraDB1");
        ASSERT_NE(item, nullptr);
        for (QObject* owner : item->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                emit menu->aboutToShow();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    // An empty data folder, as before a client's first start.
    void startAfresh()
    {
        fs::remove_all(base);
        fs::create_directories(base);
        resetClientRegister();
        gPgmSet.dataPath.clear();
    }
    // The program started anew with these switches (as a restart starts it), on no client chosen before.
    void runAnew(const std::vector<std::string>& switches, const std::function<void(TClavoraForm&)>& body)
    {
        resetClientRegister();
        gPgmSet.dataPath.clear();
        RunningProgram::runProgram(switches, body);
    }
    // The files of the data folder whose path in it is taken, with their bytes.
    std::map<std::string, std::string> filesTaken(const std::function<bool(const std::string& relative)>& taken) const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(base))
            if (const std::string relative = fs::relative(entry.path(), base).string();
                entry.is_regular_file() && taken(relative))
                files[relative] = testsupport::readFileBytes(entry.path().string());
        return files;
    }
    // "Datenbank exportieren ..." to the place it proposes (else to the file named), then "Datenbank auswählen ..." of
    // the file written: the switches of the restart on it.
    std::vector<std::string> exportAndChooseIt(TClavoraForm& form, const std::string& exported, bool asProposed = true)
    {
        dbExportFileChooser() = [&exported, asProposed](const std::string& proposed) {
            return asProposed ? proposed : exported;
        };
        EXPECT_EQ(whileModal(
                      form, [&form] { menu(form, "DBExport1"); },
                      [](QDialog& d) { static_cast<TDBExportForm&>(d).SaveBtn->click(); }),
                  "TDBExportForm");
        EXPECT_TRUE(fs::exists(exported)) << "the export's default place and name";
        setProcessLauncher(&launcher);
        dataFilePicker() = [&exported] { return exported; };
        menu(form, "SelDBFile1");
        setProcessLauncher(nullptr);
        if (launcher.requests.size() != 1)
            return {};
        std::vector<std::string> restart = launcher.requests[0].arguments;
        launcher.requests.clear();
        EXPECT_EQ(restart.back(), "DataFile=" + exported);
        std::erase(restart, "wait:2");
        return restart;
    }
    // The key renamed on its page, as the user edits it.
    static void renameKey(TClavoraForm& form, std::int32_t key, const std::string& name)
    {
        ASSERT_TRUE(ShowItemInItsPage(key, true));
        auto* page = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        ASSERT_NE(page, nullptr);
        menu(form, "Ed1");
        page->KeyNameEd->setText(QString::fromStdString(name));
        page->SaveBtn->click();
        EXPECT_EQ(MainDB->getField(key, "n"), name);
    }
    // What the history says of the record: each line's action and the record's name there.
    static std::vector<std::string> historyOf(std::int32_t id)
    {
        TStringList lines;
        ListHistory(0, id, lines);
        std::vector<std::string> told;
        for (int i = 0; i < lines.count(); ++i) {
            THistoryLineInfoRec info;
            if (ParseHistoryLine(lines.strings(i), info) && info.item.id == id)
                told.push_back(info.action + " " + info.item.name);
        }
        return told;
    }
    static std::int32_t newRecord(std::uint8_t kind, const std::string& name)
    {
        TWriteAccess access(*MainDB);
        EXPECT_TRUE(access.held());
        const std::int32_t id = MainDB->newNamedRecord(kind, name, "");
        MainDB->flushCacheAndSaveDB();
        return id;
    }
    // The key "Haupteingang", made in the data folder's client (0 when it could not be).
    std::int32_t keyMadeInTheClient()
    {
        std::int32_t key = 0;
        runProgram([&key](TClavoraForm& form) {
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            key = newRecord(kKindKey, "Haupteingang");
            menu(form, "Logout1");
        });
        return key;
    }
    RecordingLauncher launcher;

private:
    TDesktopServices m_desktop;
};

TEST_F(SettingsWiringTest, TheSettingsWindowItsTemplatesPageAndTheNamesEditorOpenFromTheMenu)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        int page = -1;
        EXPECT_EQ(whileModal(
                      form, [&form] { menu(form, "Settings1"); },
                      [&page](QDialog& d) {
                          auto& settings = static_cast<TSettingsFrame&>(d);
                          page = settings.PageControl->currentIndex();
                          settings.MinStockCheck->setChecked(true);
                          settings.CloseBtn->click();
                      }),
                  "TSettingsFrame");
        EXPECT_EQ(page, TSettingsFrame::pgInfo);
        EXPECT_TRUE(shellSession().MinStockWarning) << "stored on closing";
        std::string editor;
        int templates = 0;
        EXPECT_EQ(whileModal(
                      form, [&form] { menu(form, "SettingsPrintTemplates1"); },
                      [&](QDialog& d) {
                          auto& settings = static_cast<TSettingsFrame&>(d);
                          page = settings.PageControl->currentIndex();
                          templates = settings.TemplatesPage->findChild<QComboBox*>("TemplateList3")->count();
                          // The issue receipt's button opens the template editor on a sample order.
                          auto* poll = new QTimer(&form);
                          QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, &editor] {
                              TWindowFrame* top = form.TopModalFrame();
                              if (!top || !top->modalLoopRunning())
                                  return;
                              poll->stop();
                              editor = top->content() ? top->content()->metaObject()->className() : "?";
                              top->CloseWithResult(kModalCancel);
                          });
                          poll->start(5);
                          settings.TemplatesPage->findChild<QPushButton*>("TemplateBtn3")->click();
                          delete poll;
                      }),
                  "TSettingsFrame");
        EXPECT_EQ(page, TSettingsFrame::pgTemplates);
        EXPECT_GE(templates, 1);
        EXPECT_EQ(editor, "THtmlEditorFrame");

        EXPECT_EQ(whileModal(
                      form, [&form] { menu(form, "Keysystems1"); },
                      [](QDialog& d) {
                          auto& names = static_cast<TKeySystemsForm&>(d);
                          names.Edits[4]->setText("Nordflügel");
                          names.SaveBtn->click();
                      }),
                  "TKeySystemsForm");
        EXPECT_EQ(KeySystemName(5), "Nordflügel");
        EXPECT_TRUE(errors().empty());
    });
}

TEST_F(SettingsWiringTest, ChoosingAnotherDataFolderRestartsTheProgramOnIt)
{
    write("other/Data.cvd", "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
    const std::string other = path("other/Data.cvd");
    runProgram([this, &other](TClavoraForm& form) {
        setProcessLauncher(&launcher);
        dataFilePicker() = [&other] { return other; };
        menu(form, "SelDBFile1");
        ASSERT_EQ(launcher.requests.size(), 1u);
        EXPECT_EQ(launcher.requests[0].arguments.back(), "DataPath=" + path("other") + "/");
    });
}

// The locking-systems editor gives back a name that is still in use with a notice. The user presses the close
// button of the main window behind the editor meanwhile (the window system's request, as the X11 filter takes it):
// the editor holds the main window back, so nothing closes and nothing stops: the notice stands until it is read,
// and then the names are stored.
TEST_F(SettingsWiringTest, TheMainWindowsCloseBehindTheNamesEditorLeavesItsNoticeStanding)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        const std::int32_t key = newRecord(4, "Generalschl\xC3\xBCssel");
        {
            TWriteAccess access(*MainDB);
            MainDB->setField(key, "ks", "1");
            MainDB->flushCacheAndSaveDB();
        }
        const std::string inUse = KeySystemName(1);
        ASSERT_FALSE(inUse.empty());
        TQtDialogHost boxes;
        setDialogHost(&boxes);
        std::string notice;
        bool stood = false;
        EXPECT_EQ(whileModal(
                      form, [&form] { menu(form, "Keysystems1"); },
                      [&](QDialog& d) {
                          auto& names = static_cast<TKeySystemsForm&>(d);
                          names.Edits[0]->clear();
                          names.Edits[1]->setText("Nordfl\xC3\xBCgel");
                          whenShown<QMessageBox>([&](QMessageBox& box) {
                              notice = box.text().toStdString();
                              EXPECT_FALSE(blockedWindowCloseRequested(form.winId()));
                              stood = QApplication::activeModalWidget() == &box && box.isVisible();
                              QTest::keyClick(&box, Qt::Key_Return);
                          });
                          names.SaveBtn->click();
                      }),
                  "TKeySystemsForm");
        setDialogHost(&dialogs);
        EXPECT_NE(notice.find(inUse), std::string::npos) << notice;
        EXPECT_TRUE(stood) << "the notice stays";
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(KeySystemName(1), inUse) << "given back";
        EXPECT_EQ(KeySystemName(2), "Nordfl\xC3\xBCgel") << "stored";
    });
}

// "Datenbank auswählen ..." offers every data file the program writes and the program restarts on the file chosen,
// never on another one of its folder: the export's "Data-Export.cvdX" beside the live "Data.cvd" opens the export,
// not the live client, and the window's title names the file it shows.
TEST_F(SettingsWiringTest, TheFileChosenIsTheFileOpened)
{
    const std::string header = std::string("\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
    const struct {
        const char* file;
        const char* restart; // the last argument's switch
    } cases[] = {
        {"data/Data-Export.cvdX", "DataFile="}, {"data/Data.cvdX", "DataFile="}, // the folder opens its "Data.cvd"
        {"export/Data.cvdX", "DataPath="},      {"other/Data.cvd", "DataPath="}, {"other/Kunde.cvd", "DataFile="},
    };
    write("data/Data.cvd", header);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        resetClientRegister();
        gPgmSet.dataPath.clear();
        write(c.file, header);
        const std::string chosen = path(c.file);
        RecordingLauncher recorder;
        runProgram([&](TClavoraForm& form) {
            setProcessLauncher(&recorder);
            dataFilePicker() = [&chosen] { return chosen; };
            menu(form, "SelDBFile1");
            setProcessLauncher(nullptr);
            EXPECT_TRUE(errors().empty()) << errors().front();
            ASSERT_EQ(recorder.requests.size(), 1u);
            const std::string& last = recorder.requests[0].arguments.back();
            EXPECT_TRUE(last.starts_with(c.restart)) << last;
        });
        if (recorder.requests.size() != 1)
            continue;
        // The instance the restart starts opens the file chosen.
        std::vector<std::string> arguments = recorder.requests[0].arguments;
        std::erase(arguments, "wait:2");
        resetClientRegister();
        gPgmSet.dataPath.clear();
        RunningProgram::runProgram(arguments, [&](TClavoraForm& form) {
            ASSERT_NE(MainDB, nullptr);
            EXPECT_EQ(MainDB->fileName(), chosen);
            const std::string title = form.windowTitle().toStdString();
            EXPECT_EQ(title.find(chosen) != std::string::npos, std::string_view(c.restart) == "DataFile=") << title;
        });
        fs::remove(chosen);
    }
}

// A file opened by its name keeps a history of its own. The export "Data-Export.cvdX" beside the live "Data.cvd",
// chosen in "Datenbank auswählen ...", restarts the program on it; a key renamed there leaves the client's year log
// and time-travel folder byte for byte as they were, also when the month has no snapshot yet, and the client's time
// travel to now still shows its own name. The export's lines, change log and snapshot go under its own names.
TEST_F(SettingsWiringTest, AFileOpenedByItsNameLeavesTheFoldersLogsAsTheyWere)
{
    const std::string liveName = "Hauptschl\xC3\xBCssel";
    const std::string exportName = "Generalschl\xC3\xBCssel";
    const std::string exported = base + "Data-Export.cvdX";
    const std::string year = std::to_string(currentYearChecked());
    const auto clientLogs = [this] {
        return filesTaken([](const std::string& relative) {
            const bool yearLog = relative.size() == 11 && relative.starts_with("Log") && relative.ends_with(".cvl");
            return yearLog || relative.starts_with("TimeTravel/");
        });
    };
    for (const bool monthSnapshot : {true, false}) {
        SCOPED_TRACE(monthSnapshot ? "with this month's snapshot" : "before this month's snapshot");
        startAfresh();
        std::int32_t key = 0;
        std::vector<std::string> restart;
        runProgram([&](TClavoraForm& form) {
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            key = newRecord(kKindKey, liveName);
            restart = exportAndChooseIt(form, exported);
        });
        ASSERT_NE(key, 0);
        ASSERT_FALSE(restart.empty());
        if (!monthSnapshot)
            for (const auto& entry : fs::recursive_directory_iterator(base + "TimeTravel"))
                if (entry.path().extension() == ".cvd")
                    fs::remove(entry.path());
        const auto before = clientLogs();
        ASSERT_TRUE(before.contains("Log" + year + ".cvl"));
        ASSERT_EQ(before.size(), monthSnapshot ? 3u : 2u) << "the year log, the change log (and the snapshot)";

        runAnew(restart, [&](TClavoraForm& form) {
            ASSERT_EQ(MainDB->fileName(), exported);
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            renameKey(form, key, exportName);
            EXPECT_TRUE(errors().empty()) << errors().front();
            menu(form, "Logout1");
        });

        EXPECT_EQ(clientLogs(), before) << "the client's logs and time travel";
        if (monthSnapshot) {
            std::string snapshot;
            for (const auto& [file, bytes] : before)
                if (file.ends_with(".cvd"))
                    snapshot = base + file;
            TMiniDB past;
            ASSERT_TRUE(past.openPastFile(snapshot, "Clavora"));
            EXPECT_TRUE(enterTimeTravelState(past, nowUtc() + 1));
            EXPECT_EQ(past.getField(key, "n"), liveName) << "the client's time travel to now";
        }
        // The export's own: its year log with the renaming, its change log and this month's snapshot.
        EXPECT_GT(fs::exists(base + "Log-Export " + year + ".cvl") ? fs::file_size(base + "Log-Export " + year + ".cvl")
                                                                   : 0,
                  0u);
        std::size_t ownSnapshots = 0;
        std::size_t ownChangeLogs = 0;
        if (fs::is_directory(base + "TimeTravel-Export"))
            for (const auto& entry : fs::recursive_directory_iterator(base + "TimeTravel-Export")) {
                ownSnapshots += entry.path().extension() == ".cvd";
                ownChangeLogs += entry.path().extension() == ".tbl";
            }
        EXPECT_EQ(ownSnapshots, 1u);
        EXPECT_EQ(ownChangeLogs, 1u);
    }
}

// The export opened by its name keeps the folders a client of its own ("Export") keeps, as it keeps its logs: a photo
// set there for the key holder of the same id, an import journal and a print template go into "Images-Export",
// "ImportJournal-Export" and "PrintTemplates-Export", its floor plans into "Images-Export/Floorplan". The live
// client's photo store, journals and templates stay byte for byte as they were, and it reads its own as before.
TEST_F(SettingsWiringTest, AFileOpenedByItsNameKeepsItsOwnPicturesJournalsAndTemplates)
{
    const std::string exported = base + "Data-Export.cvdX";
    const std::string files = dir("files") + "/";
    const auto picture = [&files](const std::string& name, Qt::GlobalColor colour) {
        QImage image(40, 50, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(files + name), "JPEG"));
        return files + name;
    };
    const std::string livePhoto = picture("live.jpg", Qt::darkGreen);
    const std::string exportPhoto = picture("export.jpg", Qt::darkRed);
    // The key holder's photo through the photo menu of the key holders' page, the file chosen in its dialog; then an
    // import journal and a print template of the client open.
    const auto photoJournalAndTemplate = [&files](TClavoraForm& form, std::int32_t person, const std::string& photo,
                                                  std::string& journal, std::string& moved) {
        ASSERT_TRUE(ShowItemInItsPage(person, true));
        auto* parts = form.pageWidget(pgPersons)->findChild<TPersonSideParts*>();
        ASSERT_NE(parts, nullptr);
        setPhotoFileChooser([photo](const std::string&, const std::string&, std::string& path) {
            path = photo;
            return true;
        });
        emit parts->PhotoPopup->aboutToShow();
        ASSERT_TRUE(parts->AddPhoto1->isEnabled());
        parts->AddPhoto1->trigger();
        setPhotoFileChooser(nullptr);
        EXPECT_TRUE(HasPersonPhoto(person));
        EXPECT_TRUE(SaveImportJournal({"Typ\tPosition", photo}, journal)) << journal;
        testsupport::writeFileBytes(files + "Vorlage.docx", photo);
        EXPECT_EQ(MoveTemplateFileToPrintTemplates(files + "Vorlage.docx", moved), TMoveTemplateResult::Moved);
    };
    const auto clientFolders = [this] {
        return filesTaken([](const std::string& relative) {
            return relative.starts_with("Images/") || relative.starts_with("ImportJournal/") ||
                   relative.starts_with("PrintTemplates/");
        });
    };

    std::int32_t person = 0;
    std::vector<std::string> restart;
    runProgram([&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        person = newRecord(kKindPerson, "Zander, Anna");
        std::string journal;
        std::string moved;
        photoJournalAndTemplate(form, person, livePhoto, journal, moved);
        EXPECT_EQ(PhotoStoreFileName(), base + "Images/Persons.bdb") << "the client's own, as before";
        restart = exportAndChooseIt(form, exported);
        menu(form, "Logout1");
    });
    ASSERT_NE(person, 0);
    ASSERT_FALSE(restart.empty());
    const auto live = clientFolders();
    ASSERT_TRUE(live.contains("Images/Persons.bdb"));
    ASSERT_EQ(live.size(), 3u) << "the photo store, a journal, a template";

    runAnew(restart, [&](TClavoraForm& form) {
        ASSERT_EQ(MainDB->fileName(), exported);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        {
            // The export keeps the person as deleted: the user takes it back first.
            TWriteAccess access(*MainDB);
            MainDB->deleteField(person, "v");
            MainDB->flushCacheAndSaveDB();
        }
        std::string journal;
        std::string moved;
        photoJournalAndTemplate(form, person, exportPhoto, journal, moved);
        EXPECT_EQ(PhotoStoreFileName(), base + "Images-Export/Persons.bdb");
        EXPECT_EQ(FloorplanFolder(), base + "Images-Export/Floorplan/");
        EXPECT_EQ(fs::path(journal).parent_path(), fs::path(base + "ImportJournal-Export"));
        EXPECT_EQ(moved, base + "PrintTemplates-Export/Vorlage.docx");
        EXPECT_TRUE(errors().empty()) << errors().front();
        menu(form, "Logout1");
    });
    EXPECT_TRUE(clientFolders() == live) << "the live client's photo store, journals and templates as they were";
    EXPECT_TRUE(fs::exists(base + "Images-Export/Persons.bdb"));
}

// A client kept in a file of another name ("Schluessel.cvd", always opened by its name) keeps its places under its own
// name ("Log-Schluessel.cvd <year>.cvl", "TimeTravel-Schluessel.cvd", "Images-Schluessel.cvd"), whether its folder
// holds the folder's own "Data.cvd" beside it or not. A copy beside "Data.cvd" leaves the folder's client's logs as
// they were and starts its history with its own lines; the folder's "Data.cvd" renamed (the folder's only data file)
// takes the history it wrote along, and is told so once.
TEST_F(SettingsWiringTest, AFileOpenedByItsNameKeepsItsOwnPlacesBesideTheFoldersClientOrWithoutIt)
{
    const std::string file = base + "Schluessel.cvd";
    const std::string year = std::to_string(currentYearChecked());
    // The places (the log lock is none).
    const auto folderLogs = [this] {
        return filesTaken([](const std::string& relative) {
            return (relative.starts_with("Log") || relative.starts_with("TimeTravel")) && !relative.ends_with(".wpl");
        });
    };
    for (const bool folderClient : {false, true}) {
        SCOPED_TRACE(folderClient ? "beside the folder's Data.cvd" : "in a folder without its Data.cvd");
        startAfresh();
        // The folder's client's history: a key made in the folder's year log and time travel.
        std::int32_t key = 0;
        runProgram([&key](TClavoraForm& form) {
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            pageCallbacks().showPage(pgKeys, true);
            auto* page = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
            ASSERT_NE(page, nullptr);
            page->NewBtn->click();
            page->KeyNameEd->setText("Altschl\xC3\xBCssel");
            page->SaveBtn->click();
            key = page->currentKey();
            menu(form, "Logout1");
        });
        ASSERT_NE(key, 0);
        if (folderClient)
            fs::copy_file(base + "Data.cvd", file);
        else
            fs::rename(base + "Data.cvd", file);
        const auto before = folderLogs();
        ASSERT_TRUE(before.contains("Log" + year + ".cvl"));

        std::vector<std::string> history;
        const std::size_t toldBefore = texts(TMsgDlgType::Information).size();
        runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
            ASSERT_EQ(MainDB->fileName(), file);
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            renameKey(form, key, "Neuer Schl\xC3\xBCssel");
            history = historyOf(key);
            EXPECT_EQ(PhotoStoreFileName(), base + "Images-Schluessel.cvd/Persons.bdb");
            EXPECT_EQ(ClientTimeTravelFolder(), base + "TimeTravel-Schluessel.cvd/");
            EXPECT_TRUE(errors().empty()) << errors().front();
            menu(form, "Logout1");
        });
        const auto after = folderLogs();
        std::map<std::string, std::string> folders;
        for (const auto& [name, bytes] : after)
            if (!name.starts_with("Log-Schluessel.cvd") && !name.starts_with("TimeTravel-Schluessel.cvd"))
                folders[name] = bytes;
        EXPECT_TRUE(after.contains("Log-Schluessel.cvd " + year + ".cvl"));
        if (folderClient) {
            EXPECT_EQ(history, std::vector<std::string>{"Ren Neuer Schl\xC3\xBCssel"}) << "its own lines alone";
            EXPECT_TRUE(folders == before) << "the folder's client's logs and time travel as they were";
            EXPECT_EQ(texts(TMsgDlgType::Information).size(), toldBefore) << "nothing moved";
        } else {
            EXPECT_EQ(history, (std::vector<std::string>{"New Altschl\xC3\xBCssel", "Ren Neuer Schl\xC3\xBCssel"}));
            EXPECT_TRUE(folders.empty()) << "nothing left under the folder's names: " << folders.begin()->first;
            EXPECT_EQ(texts(TMsgDlgType::Information).size(), toldBefore + 1) << "told once";
        }
    }
}

// A, B and A's export in a folder without its own "Data.cvd" (a stick), each opened by its name and the same key
// renamed there: each history holds its own renaming alone, and each has its own photo store and time travel, also
// the export beside A, which the export proposes under a name of its own. A "Data.cvd" copied into the folder later
// moves nothing: each file finds its history where it was, and the new "Data.cvd" none of theirs.
TEST_F(SettingsWiringTest, TwoFilesOfAFolderWithoutItsOwnDataFileNeverShareAHistory)
{
    const std::string stick = dir("stick") + "/";
    const std::int32_t key = keyMadeInTheClient();
    ASSERT_NE(key, 0);
    fs::copy_file(base + "Data.cvd", stick + "A.cvd");
    fs::copy_file(base + "Data.cvd", stick + "B.cvd");
    const std::string exported = stick + "A-Export.cvdX";

    // Each file opened by its name, with the key's name given there.
    struct Opened {
        std::string file;
        std::string name;
        std::string photoStore;
        std::string timeTravel;
    };
    std::vector<Opened> files{{stick + "A.cvd", "A-Eingang", {}, {}},
                              {exported, "Export-Eingang", {}, {}},
                              {stick + "B.cvd", "B-Eingang", {}, {}}};
    std::vector<std::string> exportRestart;
    for (Opened& opened : files) {
        SCOPED_TRACE(opened.file);
        const std::vector<std::string> restart =
            opened.file == exported ? exportRestart : std::vector<std::string>{"DataFile=" + opened.file};
        ASSERT_FALSE(restart.empty());
        runAnew(restart, [&](TClavoraForm& form) {
            ASSERT_EQ(MainDB->fileName(), opened.file);
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            renameKey(form, key, opened.name);
            opened.photoStore = PhotoStoreFileName();
            opened.timeTravel = ClientTimeTravelFolder().value_or(std::string());
            if (opened.file == stick + "A.cvd")
                exportRestart = exportAndChooseIt(form, exported);
            EXPECT_TRUE(errors().empty()) << errors().front();
            menu(form, "Logout1");
        });
    }
    std::set<std::string> photoStores;
    std::set<std::string> timeTravels;
    for (const Opened& opened : files) {
        photoStores.insert(opened.photoStore);
        timeTravels.insert(opened.timeTravel);
    }
    EXPECT_EQ(photoStores.size(), files.size()) << "a photo store of its own each";
    EXPECT_EQ(timeTravels.size(), files.size()) << "a time travel of its own each";

    for (const bool dataFileCopiedIn : {false, true}) {
        SCOPED_TRACE(dataFileCopiedIn ? "after a Data.cvd was copied in" : "each file on its own");
        if (dataFileCopiedIn)
            fs::copy_file(base + "Data.cvd", stick + "Data.cvd");
        for (const Opened& opened : files) {
            SCOPED_TRACE(opened.file);
            runAnew({"DataFile=" + opened.file}, [&](TClavoraForm& form) {
                logIn(form);
                ASSERT_TRUE(shellSession().LoggedIn);
                EXPECT_EQ(historyOf(key), std::vector<std::string>{"Ren " + opened.name});
                EXPECT_EQ(PhotoStoreFileName(), opened.photoStore);
                EXPECT_EQ(ClientTimeTravelFolder(), opened.timeTravel);
                menu(form, "Logout1");
            });
        }
    }
    runAnew({"DataFile=" + stick + "Data.cvd"}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_TRUE(historyOf(key).empty()) << "none of the files' lines";
        menu(form, "Logout1");
    });
}

// An export deleted and made again under its name starts as the copy it is: the key renamed in the earlier export
// shows no line in its history, the person has no photo, and its time travel shows the state it was made with. The
// earlier export's places are kept under another name, and the export proposes a name of its own meanwhile.
TEST_F(SettingsWiringTest, AFileMadeAgainUnderAUsedNameStartsWithoutTheOldHistory)
{
    const std::string exported = base + "Data-Export.cvdX";
    const std::string year = std::to_string(currentYearChecked());
    std::int32_t key = 0;
    std::int32_t person = 0;
    std::vector<std::string> restart;
    runProgram([&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        key = newRecord(kKindKey, "Key 5");
        person = newRecord(kKindPerson, "Employee 1");
        restart = exportAndChooseIt(form, exported);
        menu(form, "Logout1");
    });
    ASSERT_FALSE(restart.empty());
    QImage photo(40, 50, QImage::Format_RGB32);
    photo.fill(Qt::darkRed);
    runAnew(restart, [&](TClavoraForm& form) {
        ASSERT_EQ(MainDB->fileName(), exported);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        renameKey(form, key, "Key 6");
        EXPECT_TRUE(StorePersonPhoto(person, photo));
        EXPECT_EQ(historyOf(key), std::vector<std::string>{"Ren Key 6"});
        menu(form, "Logout1");
    });
    fs::remove(exported);

    runProgram([&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(ProposedExportFile(), base + "Data-Export-2.cvd") << "a name whose places are free";
        restart = exportAndChooseIt(form, exported, false);
        menu(form, "Logout1");
    });
    ASSERT_FALSE(restart.empty());
    runAnew(restart, [&](TClavoraForm& form) {
        ASSERT_EQ(MainDB->fileName(), exported);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_TRUE(historyOf(key).empty());
        EXPECT_FALSE(HasPersonPhoto(person));
        std::vector<std::string> snapshots;
        for (const auto& entry : fs::recursive_directory_iterator(ClientTimeTravelFolder().value()))
            if (entry.path().extension() == ".cvd")
                snapshots.push_back(entry.path().string());
        ASSERT_EQ(snapshots.size(), 1u) << "this month's, of its own";
        TMiniDB past;
        ASSERT_TRUE(past.openPastFile(snapshots[0], "Clavora"));
        // Nothing changed since the snapshot: no change log to replay.
        (void)enterTimeTravelState(past, nowUtc() + 1);
        EXPECT_EQ(past.getField(key, "n"), "Key 5") << "its time travel to now";
        EXPECT_TRUE(errors().empty()) << errors().front();
        menu(form, "Logout1");
    });
    // The earlier export's places, kept aside whole.
    EXPECT_TRUE(fs::exists(base + "Log-Export~1 " + year + ".cvl"));
    EXPECT_TRUE(fs::exists(base + "Images-Export~1/Persons.bdb"));
    EXPECT_TRUE(fs::is_directory(base + "TimeTravel-Export~1"));
}

// The identity of a file copied there: the settings record's GUID, as another file (another client, an export) has
// its own.
void giveIdentity(const std::string& file, const std::string& identity)
{
    TMiniDB db;
    ASSERT_TRUE(db.openFile(file, "Clavora"));
    {
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        db.setField(db.getSettingsRecord(true), "GUID", identity);
        db.flushCacheAndSaveDB();
    }
    db.closeDB();
}

// The names in the folder that hold a "~" (places kept aside).
std::set<std::string> keptAside(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string(); name.find('~') != std::string::npos)
            names.insert(name);
    return names;
}

// A file's history follows it: A.cvd on a stick renamed to B.cvd shows what happened to it as A, and renamed back all
// of it; a copy taken to a laptop, opened there and copied back finds the stick's history where it was. Nothing is
// kept aside, and each move is told once.
TEST_F(SettingsWiringTest, AFileRenamedOrCopiedAwayAndBackKeepsItsHistory)
{
    const std::string stick = dir("stick") + "/";
    const std::string laptop = dir("laptop") + "/";
    const std::int32_t key = keyMadeInTheClient();
    ASSERT_NE(key, 0);
    fs::copy_file(base + "Data.cvd", stick + "A.cvd");
    // Opened by its name: the history so far, then the key renamed there.
    const auto openAndRename = [&](const std::string& file, const std::string& name) {
        std::vector<std::string> history;
        runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
            ASSERT_EQ(MainDB->fileName(), file);
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            history = historyOf(key);
            renameKey(form, key, name);
            EXPECT_EQ(ClientTimeTravelFolder(), clientFolderPath(fs::path(file).parent_path().string(),
                                                                 fs::path(file).filename().string(), "TimeTravel"));
            EXPECT_TRUE(errors().empty()) << errors().front();
            menu(form, "Logout1");
        });
        return history;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(openAndRename(stick + "A.cvd", "A-Eingang"), Lines{});

    fs::rename(stick + "A.cvd", stick + "B.cvd");
    std::size_t told = texts(TMsgDlgType::Information).size();
    EXPECT_EQ(openAndRename(stick + "B.cvd", "B-Eingang"), Lines{"Ren A-Eingang"}) << "renamed";
    EXPECT_EQ(texts(TMsgDlgType::Information).size(), told + 1) << "the move told once";
    EXPECT_FALSE(fs::exists(stick + "TimeTravel-A.cvd"));

    fs::rename(stick + "B.cvd", stick + "A.cvd");
    EXPECT_EQ(openAndRename(stick + "A.cvd", "A2-Eingang"), (Lines{"Ren A-Eingang", "Ren B-Eingang"}))
        << "renamed back";

    fs::copy_file(stick + "A.cvd", laptop + "A.cvd");
    EXPECT_EQ(openAndRename(laptop + "A.cvd", "Laptop-Eingang"), Lines{}) << "the laptop knows none of it";
    fs::copy_file(laptop + "A.cvd", stick + "A.cvd", fs::copy_options::overwrite_existing);
    told = texts(TMsgDlgType::Information).size();
    EXPECT_EQ(openAndRename(stick + "A.cvd", "A3-Eingang"), (Lines{"Ren A-Eingang", "Ren B-Eingang", "Ren A2-Eingang"}))
        << "copied back";
    EXPECT_EQ(texts(TMsgDlgType::Information).size(), told) << "nothing moved";
    EXPECT_TRUE(keptAside(stick).empty());
    EXPECT_TRUE(keptAside(laptop).empty());
}

// B.cvd's history after A.cvd was copied over it by mistake and B's own backup put back: B's places, kept aside at the
// mistake, come back to it, and those made for A under B's name are kept aside instead; each step is told.
TEST_F(SettingsWiringTest, ABackupPutBackAfterAMistakenCopyGetsItsHistoryBack)
{
    const std::string stick = dir("stick") + "/";
    const std::string backup = dir("backup") + "/";
    const std::string year = std::to_string(currentYearChecked());
    const std::int32_t key = keyMadeInTheClient();
    ASSERT_NE(key, 0);
    fs::copy_file(base + "Data.cvd", stick + "A.cvd");
    fs::copy_file(base + "Data.cvd", stick + "B.cvd");
    giveIdentity(stick + "A.cvd", "{0A0A0A0A-0000-4000-8000-00000000000A}");
    giveIdentity(stick + "B.cvd", "{0B0B0B0B-0000-4000-8000-00000000000B}");
    const std::string file = stick + "B.cvd";
    const auto openAndRename = [&](const std::string& name) {
        std::vector<std::string> history;
        runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            history = historyOf(key);
            renameKey(form, key, name);
            EXPECT_TRUE(errors().empty()) << errors().front();
            menu(form, "Logout1");
        });
        return history;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(openAndRename("B-Eingang"), Lines{});
    fs::copy_file(file, backup + "B.cvd");

    fs::copy_file(stick + "A.cvd", file, fs::copy_options::overwrite_existing);
    std::size_t told = texts(TMsgDlgType::Information).size();
    EXPECT_EQ(openAndRename("A-Eingang"), Lines{}) << "A's copy shows none of B's history";
    EXPECT_EQ(texts(TMsgDlgType::Information).size(), told + 1);
    EXPECT_TRUE(fs::exists(stick + "Log-B.cvd~1 " + year + ".cvl"));

    fs::copy_file(backup + "B.cvd", file, fs::copy_options::overwrite_existing);
    told = texts(TMsgDlgType::Information).size();
    EXPECT_EQ(openAndRename("B2-Eingang"), Lines{"Ren B-Eingang"}) << "B's own history back";
    EXPECT_EQ(texts(TMsgDlgType::Information).size(), told + 1) << "both moves in one notice";
    EXPECT_EQ(keptAside(stick),
              (std::set<std::string>{"Log-B.cvd~2 " + year + ".cvl", "Log-B.cvd~2.owner", "TimeTravel-B.cvd~2"}))
        << "A's places made under B's name, kept aside; B's own no longer";
}

// A file of another identity at a name that holds the places of the file it replaced.
class ClaimedPlacesTest : public SettingsWiringTest
{
protected:
    // A key made in the data folder's client; the client copied to file and to other, each with an identity of its
    // own; file opened once and the key renamed there ("Erster Eingang", its history line in file's places); then
    // other copied over file. Answers the key.
    std::int32_t anotherFileOverPlaces(const std::string& file, const std::string& other)
    {
        const std::int32_t key = keyMadeInTheClient();
        EXPECT_NE(key, 0);
        fs::copy_file(base + "Data.cvd", file);
        fs::copy_file(base + "Data.cvd", other);
        giveIdentity(file, "{0A0A0A0A-0000-4000-8000-00000000000A}");
        giveIdentity(other, "{0B0B0B0B-0000-4000-8000-00000000000B}");
        runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            renameKey(form, key, "Erster Eingang");
            EXPECT_EQ(historyOf(key), std::vector<std::string>{"Ren Erster Eingang"});
            menu(form, "Logout1");
        });
        fs::copy_file(other, file, fs::copy_options::overwrite_existing);
        return key;
    }
    // The places of file in its folder, with their bytes: the files and folders whose path holds part (the file's
    // short name), but neither the file nor its lock and journal files, nor the log lock.
    static std::map<std::string, std::string> placesOf(const std::string& file, const std::string& part)
    {
        const fs::path folder = fs::path(file).parent_path();
        const std::string fileName = fs::path(file).filename().string();
        std::map<std::string, std::string> places;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (const std::string relative = fs::relative(entry.path(), folder).string();
                relative.find(part) != std::string::npos && !relative.starts_with(fileName) &&
                !relative.ends_with(".wpl"))
                places[relative] = entry.is_regular_file() ? testsupport::readFileBytes(entry.path().string()) : "";
        return places;
    }
};

// A claim that cannot finish moves nothing and shows no other file's history. "Data-<name>.cvd" held another file's
// places (its history, time travel and print templates) before a file of another identity was copied over it, and the
// print templates' folder cannot be kept aside under a longer name (too long for the folder): at each opening the
// history, time travel, pictures and templates are none, every place stays byte for byte where it was (nothing is
// kept aside twice, or half), the key renamed is saved, and the user is told once why.
TEST_F(ClaimedPlacesTest, AClaimThatCannotFinishMovesNothingAndShowsNoOtherFilesHistory)
{
    const std::string stick = dir("stick") + "/";
    // The year log "Log-<name> <year>.cvl" and "TimeTravel-<name>~1" still fit, "PrintTemplates-<name>~1" does not.
    const std::string name(240, 'K');
    const std::string file = stick + "Data-" + name + ".cvd";
    const std::int32_t key = anotherFileOverPlaces(file, stick + "Other.cvd");
    fs::create_directories(stick + "PrintTemplates-" + name);
    testsupport::writeFileBytes(stick + "PrintTemplates-" + name + "/Vorlage.htm", "<p>Vorlage</p>");
    const auto places = [&file, &name] { return placesOf(file, name); };
    const auto before = places();
    ASSERT_TRUE(before.contains("Log-" + name + ".owner"));

    for (const char* name2 : {"Zweiter Eingang", "Dritter Eingang"}) {
        SCOPED_TRACE(name2);
        const std::size_t told = texts(TMsgDlgType::Information).size();
        runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
            ASSERT_EQ(MainDB->fileName(), file);
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            EXPECT_TRUE(historyOf(key).empty()) << "none of the other file's history";
            EXPECT_EQ(ClientTimeTravelFolder(), std::nullopt);
            EXPECT_EQ(PhotoStoreFileName(), "");
            EXPECT_EQ(PrintTemplatesFolder(), std::nullopt);
            renameKey(form, key, name2);
            EXPECT_TRUE(historyOf(key).empty());
            EXPECT_TRUE(errors().empty()) << errors().front();
            menu(form, "Logout1");
        });
        const std::vector<std::string> info = texts(TMsgDlgType::Information);
        ASSERT_EQ(info.size(), told + 1) << "told once";
        EXPECT_NE(info.back().find("PrintTemplates-" + name), std::string::npos) << info.back();
        EXPECT_TRUE(places() == before) << "every place where it was";
        EXPECT_TRUE(keptAside(stick).empty());
        TMiniDB saved;
        ASSERT_TRUE(saved.openFile(file, "Clavora"));
        EXPECT_EQ(saved.getField(key, "n"), name2);
        saved.closeDB();
    }
}

// The same where the write access the claim needs is not had: another station holds it and the user cancels the
// wait, or the lock file may not be written (a folder of another user). Nothing moves, none of the other file's
// history shows, and the user is told once why.
TEST_F(ClaimedPlacesTest, AClaimWithoutTheWriteAccessMovesNothingAndShowsNoOtherFilesHistory)
{
    const std::string stick = dir("stick") + "/";
    const std::string file = stick + "A.cvd";
    const std::int32_t key = anotherFileOverPlaces(file, stick + "Other.cvd");
    const auto places = [&file] { return placesOf(file, "A.cvd"); };
    const auto before = places();
    ASSERT_TRUE(before.contains("Log-A.cvd.owner"));
    const std::string lockFile = file + ".wpf";

    for (const bool rightsMissing : {false, true}) {
        SCOPED_TRACE(rightsMissing ? "the lock file may not be written" : "another station holds the write access");
        struct Restored {
            ~Restored()
            {
                setFileLockOpenFaultForTesting({});
                setStoreWait({});
            }
        } restored;
        setStoreWait([](int) {});
        ForgetWriteAccessWaitGivenUp(); // a new start of the program
        std::optional<TAccessProtection> station;
        std::int32_t ticket = 0;
        if (rightsMissing) {
            setFileLockOpenFaultForTesting(
                [lockFile](const std::string& path) { return path == lockFile ? EACCES : 0; });
        } else {
            station.emplace(lockFile);
            ASSERT_TRUE(station->TryOnce(ticket));
        }
        const std::size_t told = texts(TMsgDlgType::Information).size() + errors().size();
        runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
            // The opening waits for the write access too: without it the client is not opened at all. Opened, the
            // file has no places until it gets them.
            if (MainDB->isOpen()) {
                EXPECT_TRUE(ClientPlaceUnsettled());
                EXPECT_EQ(ClientTimeTravelFolder(), std::nullopt);
                EXPECT_EQ(PrintTemplatesFolder(), std::nullopt);
            }
            logIn(form);
            if (shellSession().LoggedIn) {
                EXPECT_TRUE(historyOf(key).empty()) << "none of the other file's history";
                menu(form, "Logout1");
            }
        });
        if (station)
            station->Finish(ticket);
        EXPECT_EQ(texts(TMsgDlgType::Information).size() + errors().size(), told + 1) << "told once";
        EXPECT_TRUE(places() == before) << "every place where it was";
        EXPECT_TRUE(keptAside(stick).empty());
    }
}

// Places an earlier version wrote for files opened by their names in a folder without "Data.cvd" ("Log<year>.cvl",
// "TimeTravel/", "Images/"): the folder's only data file takes them as its own; beside another data file they belong
// to no file that can be told, and are kept aside. Either is told once, and a "Data.cvd" copied in later shows none of
// that history.
TEST_F(SettingsWiringTest, AHistoryAnEarlierVersionWroteInAFolderNeverGoesToAnotherFile)
{
    std::int32_t key = 0;
    std::int32_t person = 0;
    runProgram([&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        key = newRecord(kKindKey, "Haupteingang");
        renameKey(form, key, "Alter Eingang");
        person = newRecord(kKindPerson, "Zander, Anna");
        QImage photo(40, 50, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        EXPECT_TRUE(StorePersonPhoto(person, photo));
        menu(form, "Logout1");
    });
    ASSERT_NE(key, 0);
    const std::string year = std::to_string(currentYearChecked());
    const std::string other = dir("other") + "/Data.cvd";
    fs::copy_file(base + "Data.cvd", other);
    giveIdentity(other, "{0D0D0D0D-0000-4000-8000-00000000000D}");
    for (const bool onlyFile : {true, false}) {
        SCOPED_TRACE(onlyFile ? "the folder's only data file" : "beside another data file");
        const std::string stick = dir(onlyFile ? "stick1" : "stick2") + "/";
        // The folder as the earlier version left it: the file A.cvd wrote the folder's places.
        fs::copy_file(base + "Data.cvd", stick + "A.cvd");
        for (const std::string& place : {"Log" + year + ".cvl", std::string("TimeTravel"), std::string("Images")})
            fs::copy(base + place, stick + place, fs::copy_options::recursive);
        if (!onlyFile) {
            fs::copy_file(base + "Data.cvd", stick + "B.cvd");
            giveIdentity(stick + "B.cvd", "{0B0B0B0B-0000-4000-8000-00000000000B}");
        }
        bool toldBefore = false;
        for (const std::string& opened : onlyFile ? std::vector<std::string>{"A.cvd", "A.cvd"}
                                                  : std::vector<std::string>{"B.cvd", "A.cvd", "B.cvd"}) {
            SCOPED_TRACE(opened);
            const std::size_t told = texts(TMsgDlgType::Information).size();
            runAnew({"DataFile=" + stick + opened}, [&](TClavoraForm& form) {
                logIn(form);
                ASSERT_TRUE(shellSession().LoggedIn);
                const bool itsOwn = onlyFile && opened == "A.cvd";
                EXPECT_EQ(historyOf(key).size(), itsOwn ? 1u : 0u);
                EXPECT_EQ(HasPersonPhoto(person), itsOwn);
                menu(form, "Logout1");
            });
            EXPECT_FALSE(fs::exists(stick + "Log" + year + ".cvl"));
            EXPECT_FALSE(fs::exists(stick + "TimeTravel"));
            EXPECT_FALSE(fs::exists(stick + "Images"));
            EXPECT_EQ(texts(TMsgDlgType::Information).size(), told + (toldBefore ? 0 : 1)) << "told once";
            toldBefore = true;
        }
        EXPECT_EQ(keptAside(stick).empty(), onlyFile);
        if (!onlyFile) {
            EXPECT_TRUE(fs::exists(stick + "Log-~1 " + year + ".cvl"));
        }
        fs::copy_file(other, stick + "Data.cvd");
        runAnew({"DataFile=" + stick + "Data.cvd"}, [&](TClavoraForm& form) {
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            EXPECT_TRUE(historyOf(key).empty()) << "none of the files' history";
            EXPECT_FALSE(HasPersonPhoto(person));
            menu(form, "Logout1");
        });
    }
}

// A sandbox of a file opened by its name beside the folder's own "Data.cvd" holds the copy with the file's year logs,
// and its history shows the lines written before.
TEST_F(SettingsWiringTest, ASandboxOfAFileWithAMadeUpShortNameShowsItsHistory)
{
    const std::int32_t key = keyMadeInTheClient();
    ASSERT_NE(key, 0);
    const std::string file = base + "Schluessel.cvd";
    fs::copy_file(base + "Data.cvd", file);
    runAnew({"DataFile=" + file}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        renameKey(form, key, "Nebeneingang");
        dialogs.answer(mrYes);
        menu(form, "Sandbox1");
        ASSERT_TRUE(SandboxMode) << "the login without the client list enters the sandbox";
        ASSERT_NE(MainDB->folder(), base);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(historyOf(key), std::vector<std::string>{"Ren Nebeneingang"});
        dialogs.answer(mrNo);
        menu(form, "Logout1");
    });
}

// A month snapshot named at the start under another name (a hard link in a folder of its own) is refused before
// anything is written into it or beside it, where the station knows its client: as its last client, as its stored data
// folder, or as a client of the register the start reads.
TEST_F(SettingsWiringTest, AMonthSnapshotOpenedThroughAHardLinkIsRefusedAtTheStart)
{
    runProgram([](TClavoraForm& form) {
        logIn(form);
        menu(form, "Logout1");
    });
    std::string snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(base + "TimeTravel"))
        if (entry.path().extension() == ".cvd")
            snapshot = entry.path().string();
    ASSERT_FALSE(snapshot.empty());
    const std::string hard = dir("unrelated") + "/hard.cvd";
    fs::create_hard_link(snapshot, hard);
    const std::string written = testsupport::readFileBytes(snapshot);

    const struct {
        const char* station;
        std::function<void()> knows;
    } cases[] = {
        {"its last client", [this] { (void)regWriteString(false, kRegLastSubscriber, "\t" + base); }},
        {"its stored data folder", [this] { (void)setSettingValue(0, "DataPath", base); }},
        {"a client of the register",
         [this] {
             write("unrelated/automaticRegister.csv",
                   "\xEF\xBB\xBF\r\nKurz\tName\t\t\t\t\r\n\tZentrale\t\t\t" + base + "\t\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        (void)regWriteString(false, kRegLastSubscriber, "");
        (void)setSettingValue(0, "DataPath", "");
        fs::remove(path("unrelated/automaticRegister.csv"));
        c.knows();
        resetClientRegister();
        gPgmSet.dataPath.clear();
        endCodes.clear();
        const std::size_t shown = errors().size();
        RunningProgram::runProgram({"DataFile=" + hard}, [&](TClavoraForm&) {
            ASSERT_EQ(errors().size(), shown + 1);
            EXPECT_EQ(errors().back(), "Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                       "ffnet werden:\r" +
                                           hard);
            EXPECT_EQ(endCodes, std::vector<int>{1});
            EXPECT_TRUE(MainDB == nullptr || !MainDB->isOpen());
        });
        EXPECT_EQ(testsupport::readFileBytes(snapshot), written);
        for (const auto& entry : fs::directory_iterator(fs::path(hard).parent_path()))
            EXPECT_TRUE(entry.path() == fs::path(hard) || entry.path().filename() == "automaticRegister.csv")
                << "nothing beside it: " << entry.path();
    }
}

// The month snapshots lie where the opening of a client writes them, TimeTravel/<year>/<year-month>.cvd. Chosen in
// "Datenbank auswählen ..." or as a key holder's other database, as written, through "./", "..", links, or as a hard
// link under another name, each is refused with the sentence: no instance starts on it as a live client, which would
// save into the past, and the snapshot stays as the program wrote it, with nothing beside it. The link window
// refuses the folders of the time travel alike, naming the file such a folder would open.
TEST_F(SettingsWiringTest, AMonthSnapshotTheProgramWroteIsRefusedInBothDialogs)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        std::string snapshot;
        for (const auto& entry : fs::recursive_directory_iterator(base + "TimeTravel"))
            if (entry.path().extension() == ".cvd")
                snapshot = entry.path().string();
        ASSERT_FALSE(snapshot.empty()) << "the opening writes this month's snapshot";
        const fs::path monthFolder = fs::path(snapshot).parent_path();
        ASSERT_EQ(monthFolder.parent_path(), fs::path(base + "TimeTravel"));
        const std::string written = testsupport::readFileBytes(snapshot);
        fs::create_directories(path("other"));
        fs::create_symlink(snapshot, path("other/Data.cvd"));
        fs::create_directory_symlink(monthFolder, path("year"));
        fs::create_hard_link(snapshot, path("other/Stand.cvd"));
        const std::string name = fs::path(snapshot).filename().string();
        const std::string spellings[] = {
            snapshot,
            base + "./TimeTravel/" + monthFolder.filename().string() + "/./" + name,
            base + "TimeTravel/" + monthFolder.filename().string() + "/../" + monthFolder.filename().string() + "/" +
                name,
            path("other/Data.cvd"),
            path("year/" + name),
            path("other/Stand.cvd"),
        };
        const std::int32_t holder = newRecord(5, "Meier");
        ASSERT_TRUE(ShowItemInItsPage(holder, true));
        setProcessLauncher(&launcher);
        for (const std::string& chosen : spellings) {
            SCOPED_TRACE(chosen);
            const std::string refusal = "Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                        "ffnet werden:\r" +
                                        chosen;
            dataFilePicker() = [&chosen] { return chosen; };
            menu(form, "SelDBFile1");
            ASSERT_FALSE(errors().empty());
            EXPECT_EQ(errors().back(), refusal);
            const std::size_t shown = errors().size();

            bool stayedOpen = false;
            whenShown<TExtraDbLinkForm>([&chosen, &stayedOpen](TExtraDbLinkForm& window) {
                window.PathEd->setText(QString::fromStdString(chosen));
                window.OkBtn->click();
                stayedOpen = window.isVisible();
                window.EscBtn->click();
            });
            linkToOtherDatabase(form);
            ASSERT_EQ(errors().size(), shown + 1);
            EXPECT_EQ(errors().back(), refusal);
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(MainDB->getField(holder, "otherDB"), "") << "no link is kept to it";
        }
        for (const std::string& folder : {monthFolder.string(), base + "TimeTravel", path("year")}) {
            SCOPED_TRACE(folder);
            const std::size_t shown = errors().size();
            whenShown<TExtraDbLinkForm>([&folder](TExtraDbLinkForm& window) {
                window.PathEd->setText(QString::fromStdString(folder));
                window.OkBtn->click();
                window.EscBtn->click();
            });
            linkToOtherDatabase(form);
            ASSERT_EQ(errors().size(), shown + 1);
            EXPECT_EQ(errors().back(), "Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                       "ffnet werden:\r" +
                                           (fs::path(folder) / "Data.cvd").string());
        }
        setProcessLauncher(nullptr);
        EXPECT_TRUE(launcher.requests.empty());
        EXPECT_EQ(MainDB->getField(holder, "otherDB"), "") << "no link is kept to them";
        EXPECT_EQ(testsupport::readFileBytes(snapshot), written);
        for (const auto& entry : fs::directory_iterator(monthFolder))
            EXPECT_TRUE(entry.path() == snapshot || entry.path().extension() == ".tbl") << entry.path();
    });
}

// A user's folder that carries the time travel's name is the user's own: a client in "TimeTravel-Reisen/Schluessel/"
// is made at its first start and saves there with its own time travel, and "Datenbank auswählen ..." and the link to
// another database start the program on it.
TEST_F(SettingsWiringTest, AClientInAUsersFolderNamedLikeTheTimeTravelOpensAsAnyOther)
{
    const std::string folder = path("TimeTravel-Reisen/Schluessel") + "/";
    fs::create_directories(folder);
    RunningProgram::runProgram({"datapath=" + folder}, [&](TClavoraForm& form) {
        EXPECT_TRUE(endCodes.empty());
        ASSERT_TRUE(MainDB && MainDB->isOpen());
        EXPECT_EQ(MainDB->fileName(), folder + "Data.cvd");
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        (void)newRecord(kKindKey, "Tresor");
        EXPECT_TRUE(errors().empty()) << errors().front();
    });
    TMiniDB saved;
    ASSERT_TRUE(saved.openFile(folder + "Data.cvd", "Clavora"));
    EXPECT_NE(saved.findByName("Tresor", kKindKey, 0), 0);
    saved.closeDB();
    EXPECT_TRUE(fs::is_directory(folder + "TimeTravel")) << "its own time travel";

    resetClientRegister();
    gPgmSet.dataPath.clear();
    runProgram([&](TClavoraForm& form) {
        logIn(form);
        setProcessLauncher(&launcher);
        dataFilePicker() = [&folder] { return folder + "Data.cvd"; };
        menu(form, "SelDBFile1");
        const std::int32_t holder = newRecord(5, "Meier");
        ASSERT_TRUE(ShowItemInItsPage(holder, true));
        for (const std::string& other : {folder, folder + "Data.cvd"}) {
            whenShown<TExtraDbLinkForm>([&other](TExtraDbLinkForm& window) {
                window.PathEd->setText(QString::fromStdString(other));
                window.OkBtn->click();
                if (window.isVisible())
                    window.EscBtn->click(); // refused
            });
            linkToOtherDatabase(form);
        }
        setProcessLauncher(nullptr);
        EXPECT_TRUE(errors().empty()) << errors().front();
        ASSERT_EQ(launcher.requests.size(), 3u);
        EXPECT_EQ(launcher.requests[0].arguments.back(), "DataPath=" + folder);
        EXPECT_NE(std::find(launcher.requests[1].arguments.begin(), launcher.requests[1].arguments.end(),
                            "datapath=" + folder),
                  launcher.requests[1].arguments.end());
        EXPECT_NE(std::find(launcher.requests[2].arguments.begin(), launcher.requests[2].arguments.end(),
                            "datafile=" + folder + "Data.cvd"),
                  launcher.requests[2].arguments.end());
    });
}

// Files that are no database of this program: a letter, an empty file, a picture, another program's file and the
// locksmith's database. Chosen in either dialog or named at the start ("datafile="), each is refused with the
// sentence before anything touches it: its bytes stay, and no lock file, header line or time-travel folder is made.
TEST_F(SettingsWiringTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas)
{
    const struct {
        const char* file;
        std::string content;
    } cases[] = {
        {"letter.cvd", "Sehr geehrte Damen und Herren,\r\nanbei die Schl\xC3\xBCsselliste.\r\n"},
        {"leer.cvd", ""},
        {"bild.cvdX", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20)},
        {"kalkulation.cvd", std::string("SQLite format 3\0\x10\0\x01\x01\0@  ", 24)},
        {"Locksmith.cvd", "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=ClavoraLocksmith\r\nAppOptions=\r\n"},
        {"ohne-Kopf.cvd", "i=1,c=5,n=Meier\r\n"},
    };
    const auto folderOf = [this](const std::string& file) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(path(file)).parent_path()))
            files[entry.path().string()] = entry.is_regular_file() ? testsupport::readFileBytes(entry.path()) : "/";
        return files;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string("fremd/") + c.file;
        write(file, c.content);
        const std::string chosen = path(file);
        const std::string refusal = "Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                    "ffnet werden:\r" +
                                    chosen;
        const auto before = folderOf(file);
        resetClientRegister();
        gPgmSet.dataPath.clear();
        const std::size_t shownBefore = errors().size();
        runProgram([&](TClavoraForm& form) {
            logIn(form);
            setProcessLauncher(&launcher);
            dataFilePicker() = [&chosen] { return chosen; };
            menu(form, "SelDBFile1");
            ASSERT_EQ(errors().size(), shownBefore + 1);
            EXPECT_EQ(errors().back(), refusal);
            const std::int32_t holder = newRecord(5, "Meier");
            ASSERT_TRUE(ShowItemInItsPage(holder, true));
            whenShown<TExtraDbLinkForm>([&chosen](TExtraDbLinkForm& window) {
                window.PathEd->setText(QString::fromStdString(chosen));
                window.OkBtn->click();
                window.EscBtn->click();
            });
            linkToOtherDatabase(form);
            ASSERT_EQ(errors().size(), shownBefore + 2);
            EXPECT_EQ(errors().back(), refusal);
            setProcessLauncher(nullptr);
            EXPECT_TRUE(launcher.requests.empty());
        });
        EXPECT_EQ(folderOf(file), before);

        // Named at the start, as a restart or the link would name it: the program says why and ends.
        resetClientRegister();
        gPgmSet.dataPath.clear();
        endCodes.clear();
        const std::size_t shownAtStart = errors().size();
        RunningProgram::runProgram({"datafile=" + chosen}, [&](TClavoraForm&) {
            ASSERT_EQ(errors().size(), shownAtStart + 1);
            EXPECT_EQ(errors().back(), refusal);
            EXPECT_EQ(endCodes, std::vector<int>{1});
            EXPECT_TRUE(MainDB == nullptr || !MainDB->isOpen());
        });
        EXPECT_EQ(folderOf(file), before);
        fs::remove_all(path("fremd"));
    }
}

// A data folder is opened by its own file: the program started on a folder whose "Data.cvd" is a letter (a key
// holder's link to another database names folders too), or on a folder of a client's time travel, refuses it before
// anything is written there.
TEST_F(SettingsWiringTest, AFolderWhoseFileIsNoDatabaseIsRefusedAtTheStart)
{
    write("brief/Data.cvd", "Sehr geehrte Damen und Herren,\r\n");
    write("data/TimeTravel/2026/2026-05.cvd", "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
    const auto filesIn = [](const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files[entry.path().string()] = entry.is_regular_file() ? testsupport::readFileBytes(entry.path()) : "/";
        return files;
    };
    const struct {
        std::string folder;
        std::string refused;
    } cases[] = {
        {path("brief") + "/", path("brief/Data.cvd")},
        {base + "TimeTravel/2026/", base + "TimeTravel/2026/Data.cvd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto before = filesIn(c.folder);
        resetClientRegister();
        gPgmSet.dataPath.clear();
        endCodes.clear();
        const std::size_t shown = errors().size();
        RunningProgram::runProgram({"datapath=" + c.folder}, [&](TClavoraForm&) {
            ASSERT_EQ(errors().size(), shown + 1);
            EXPECT_EQ(errors().back(), "Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                                       "ffnet werden:\r" +
                                           c.refused);
            EXPECT_EQ(endCodes, std::vector<int>{1});
            EXPECT_TRUE(MainDB == nullptr || !MainDB->isOpen());
        });
        EXPECT_EQ(filesIn(c.folder), before);
    }
}

TEST_F(SettingsWiringTest, TheInventorySheetIsWrittenAndItsCountsReadBack)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        const std::int32_t key = newRecord(4, "Generalschlüssel");
        {
            TWriteAccess access(*MainDB);
            MainDB->setField(key, "cnt", "5");
            MainDB->setField(key, "total", "8");
            MainDB->flushCacheAndSaveDB();
        }
        const std::string sheet = path("Inventur.xlsx");
        inventoryDialogs().saveSheet = [&sheet](const std::string&) { return sheet; };
        menu(form, "ExportInventoryTemplate1");
        ASSERT_TRUE(fs::exists(sheet));
        TReadExcel reader;
        ASSERT_TRUE(reader.OpenFile(sheet));
        ASSERT_EQ(reader.cellText(1, 1), "Generalschlüssel");
        TTable counted;
        for (int row = 0; row <= reader.lastRow(); ++row)
            for (int col = 0; col <= 2; ++col)
                counted.GetRow(row)->SetCellText(col, reader.cellText(col, row));
        counted.GetRow(1)->SetCellText(3, "3");
        const std::string back = path("Gezaehlt.xlsx");
        ASSERT_TRUE(ExportTableToSpreadsheet(&counted, 0, 0, back, kSheetFormatOoxml));
        std::string preset;
        inventoryDialogs().openSheet = [&back, &preset](const std::string& p) {
            preset = p;
            return back;
        };
        dialogs.answer(mrYes);
        menu(form, "ImportInventoryTaking1");
        EXPECT_EQ(preset, sheet) << "the last sheet written presets the dialog";
        EXPECT_EQ(MainDB->getField(key, "cnt"), "3");
        EXPECT_EQ(MainDB->getField(key, "total"), "6");
        EXPECT_TRUE(errors().empty());
    });
}

TEST_F(SettingsWiringTest, TheDatabaseExportWritesTheAnonymisedCopy)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        const std::int32_t person = newRecord(5, "Meier");
        const std::string target = path("export/Data.cvd");
        fs::create_directories(path("export"));
        dbExportFileChooser() = [&target](const std::string& proposed) {
            // A new file beside the database: "Data.cvd" there was the live file, which the export then refused.
            EXPECT_EQ(fs::path(proposed).filename().string(), "Data-Export.cvd");
            EXPECT_FALSE(fs::exists(proposed));
            return target;
        };
        EXPECT_EQ(whileModal(
                      form, [&form] { menu(form, "DBExport1"); },
                      [](QDialog& d) { static_cast<TDBExportForm&>(d).SaveBtn->click(); }),
                  "TDBExportForm");
        TMiniDB copy;
        ASSERT_TRUE(copy.openFile(path("export/Data.cvdX"), "Clavora"));
        EXPECT_EQ(copy.getField(person, "n"), "Person1");
        EXPECT_FALSE(copy.isActive(person));
        EXPECT_TRUE(MainDB->isActive(person));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(texts(TMsgDlgType::Information),
                  std::vector<std::string>{"Die Datenbank wurde exportiert in die Datei " + path("export/Data.cvdX")})
            << "the user learns the name the copy got";
    });
}

// The demo window stays open beside the pages; the logout closes it, and a run without a login makes nothing.
TEST_F(SettingsWiringTest, TheLogoutClosesTheDemoWindow)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        menu(form, "RandomData1");
        TDemoDataForm* demo = demoDataForm();
        ASSERT_TRUE(demo->isVisible());
        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(demo->isVisible());
        const std::int32_t lastId = MainDB->isOpen() ? MainDB->lastId() : 0;
        const int tabs = form.PageControl()->count();
        QWidget* const shown = form.PageControl()->currentWidget();
        demo->OkBtn->click(); // as if it had been left open
        EXPECT_EQ(MainDB->isOpen() ? MainDB->lastId() : 0, lastId) << "no record made";
        EXPECT_EQ(form.PageControl()->count(), tabs) << "no page opened beside the login page";
        EXPECT_EQ(form.PageControl()->currentWidget(), shown);
    });
}

TEST_F(SettingsWiringTest, TheOneBuildingViewNarrowsTheDoorsListUntilTheLogout)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        const std::int32_t north = newRecord(2, "Nordbau");
        const std::int32_t south = newRecord(2, "Südbau");
        for (const auto& [name, building] : {std::pair{"Tür N", north}, std::pair{"Tür S", south}}) {
            const std::int32_t door = newRecord(3, name);
            TWriteAccess access(*MainDB);
            MainDB->link(door, building, 3, 2);
            MainDB->flushCacheAndSaveDB();
        }
        RefreshAllViews(false);
        pageCallbacks().showPage(pgDoors, true);
        auto* doors = qobject_cast<TFrameDoors2View*>(form.pageWidget(pgDoors));
        ASSERT_NE(doors, nullptr);
        RefreshBuildingFilters();
        doors->refresh();
        const int allDoors = doors->ListingFrame->ListBox->count();
        ASSERT_GE(allDoors, 2);

        pageCallbacks().showPage(pgBuildings, true);
        auto* buildings = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(buildings, nullptr);
        ASSERT_TRUE(ShowItemInItsPage(north, true));
        EXPECT_EQ(whileModal(
                      form, [buildings] { buildings->ViewOnlyThisHouse1->trigger(); },
                      [](QDialog& d) { static_cast<TOnlyThisHouseForm&>(d).OkBtn->click(); }),
                  "TOnlyThisHouseForm");
        EXPECT_EQ(doors->ListingFrame->ListBox->count(), 1) << "only the doors of the building";
        ASSERT_NE(onlyThisHouseForm(), nullptr);
        onlyThisHouseForm()->PersonsCheck->setChecked(true);
        onlyThisHouseForm()->DontAskAgainCheck->setChecked(true);

        menu(form, "Logout1");
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_FALSE(onlyThisHouseForm()->PersonsCheck->isChecked()) << "the defaults return";
        EXPECT_FALSE(onlyThisHouseForm()->DontAskAgainCheck->isChecked());
        EXPECT_TRUE(onlyThisHouseForm()->DoorsCheck->isChecked());
    });
}

// Keys, cylinders and persons are narrowed too: keys and cylinders to those at a door of the building, persons to
// those assigned to it.
TEST_F(SettingsWiringTest, TheOneBuildingViewNarrowsKeysCylindersAndPersons)
{
    runProgram([this](TClavoraForm& form) {
        logIn(form);
        const std::int32_t north = newRecord(2, "Nordbau");
        const std::int32_t south = newRecord(2, "Südbau");
        std::map<std::string, std::int32_t> ids;
        for (const auto& [suffix, building] : {std::pair{"N", north}, std::pair{"S", south}}) {
            const std::int32_t door = newRecord(3, std::string("Tür ") + suffix);
            const std::int32_t key = ids["Schlüssel " + std::string(suffix)] = newRecord(4, std::string("K ") + suffix);
            const std::int32_t cylinder = ids["Zylinder " + std::string(suffix)] =
                newRecord(6, std::string("Z ") + suffix);
            const std::int32_t person = ids["Person " + std::string(suffix)] =
                newRecord(5, std::string("Person ") + suffix);
            TWriteAccess access(*MainDB);
            MainDB->link(door, building, 3, 2);
            MainDB->link(key, door, 4, 3);
            MainDB->link(cylinder, door, 6, 3);
            MainDB->link(person, building, 5, 2);
            MainDB->flushCacheAndSaveDB();
        }
        const std::int32_t unassigned = newRecord(5, "Ohne Gebäude");
        for (const int page : {pgKeys, pgCylinders, pgPersons}) {
            pageCallbacks().showPage(page, true);
            const QComboBox* filter = PageCombo(page, TPageCombo::BuildingFilter);
            ASSERT_NE(filter, nullptr) << page;
            EXPECT_GT(filter->count(), 0) << page << ": filled from the start";
        }
        RefreshAllViews(false);
        const auto listed = [&form](int page) {
            auto* view = dynamic_cast<TFrameMotherView*>(form.pageWidget(page));
            return view ? view->listedIds() : std::vector<std::int32_t>{};
        };
        const auto has = [](const std::vector<std::int32_t>& list, std::int32_t id) {
            return std::find(list.begin(), list.end(), id) != list.end();
        };
        ASSERT_TRUE(has(listed(pgPersons), unassigned));

        pageCallbacks().showPage(pgBuildings, true);
        ASSERT_TRUE(ShowItemInItsPage(north, true));
        auto* buildings = qobject_cast<TFrameBuildings2View*>(form.pageWidget(pgBuildings));
        ASSERT_NE(buildings, nullptr);
        EXPECT_EQ(whileModal(
                      form, [buildings] { buildings->ViewOnlyThisHouse1->trigger(); },
                      [](QDialog& d) {
                          auto& question = static_cast<TOnlyThisHouseForm&>(d);
                          question.PersonsCheck->setChecked(true);
                          question.OkBtn->click();
                      }),
                  "TOnlyThisHouseForm");
        for (const auto& [page, kind] :
             {std::pair{pgKeys, "Schlüssel "}, std::pair{pgCylinders, "Zylinder "}, std::pair{pgPersons, "Person "}}) {
            const std::vector<std::int32_t> shown = listed(page);
            EXPECT_TRUE(has(shown, ids[std::string(kind) + "N"])) << kind;
            EXPECT_FALSE(has(shown, ids[std::string(kind) + "S"])) << kind << "of the other building";
        }
        EXPECT_FALSE(has(listed(pgPersons), unassigned)) << "a person assigned to no building";
    });
}

TEST_F(SettingsWiringTest, TheTabMenuRenamesTheBuildingsTab)
{
    runProgram([](TClavoraForm& form) {
        logIn(form);
        pageCallbacks().showPage(pgBuildings, true);
        form.TabPopupPopup();
        EXPECT_EQ(whileModal(
                      form, [&form] { form.RenameTabMenuClick(); },
                      [](QDialog& d) {
                          d.findChild<QLineEdit*>("SingularEd")->setText("Liegenschaft");
                          d.findChild<QLineEdit*>("PluralEd")->setText("Liegenschaften");
                          d.done(1);
                      }),
                  "QDialog");
        QTabWidget* tabs = form.PageControl();
        bool found = false;
        for (int i = 0; i < tabs->count(); ++i)
            found = found || tabs->tabText(i).contains("Liegenschaften");
        EXPECT_TRUE(found) << "the tab shows the new word";
    });
}

} // namespace
