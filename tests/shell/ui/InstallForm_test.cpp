// The install window offscreen: the proposed folders, the refusals, the question over an existing installation, the
// installation into a temporary target through the installer and its elevated run through pkexec (a recording
// launcher plays the elevated program).
#include "foundation/CacheUnit.h"
#include "foundation/CommandStrUnit.h"
#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/Registry.h"
#include "platform/Folders.h"
#include "platform/ProcessLauncher.h"
#include "shell/DesktopServices.h"
#include "shell/FileSections.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "shell/ui/InstallForm.h"
#include "shell/ui/WordWrapUnit.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Builds the payload of one file group for writeBundle: a '3' record with the name, then a '4'
// record with the bytes, per file and in that order. The group with ReadMe.txt and the program
// thus holds four records: '3' "ReadMe.txt", '4' "read me", '3' the program's name, '4' "program".
// The checks inside are EXPECT because ASSERT needs a function that returns void.
std::string groupOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    TCommandStr commands;
    commands.reset(1);
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(commands.addRec(1, '3', 0, name));
        EXPECT_TRUE(commands.addRec(1, '4', 0, bytes));
    }
    return commands.text();
}

// Joins numbered texts with "\r" as the dialogs show them: {130, 131} gives text 130, "\r", text
// 131, with no separator in front or behind. The texts come from the language that is current at
// the call, so call it while the language of the dialog under test is still set.
std::string numbered(std::initializer_list<int> numbers)
{
    std::string text;
    for (const int n : numbers)
        text += (text.empty() ? "" : "\r") + lngNumberedText(n);
    return text;
}

// Plays pkexec: records each request and answers with the scripted exit code. With grant, it first lifts the
// missing rights that kept the first run out (the rights the elevated run has) and installs in this process from the
// order on the argument vector.
class PkexecLauncher final : public ProcessLauncher
{
public:
    // Records the request, then settles the exit code: the scripted one, or with grant the outcome
    // of a real installation run in this process. The result goes out through the request's
    // pointers, as the caller waits for it. The pointers in the recorded copy belong to that
    // caller, so tests should read the program, the arguments and the wait flag afterwards, not
    // what those pointers refer to.
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        int code = exitCode;
        if (grant) {
            // Has to come before the installation below: that runs in this same process and would
            // meet the simulated error that stopped the first run. The error stays lifted for the
            // rest of the test.
            setInstallWriteFaultForTesting(nullptr);
            TInstallOptions options;
            InstallDefaults(options);
            // The first argument is the program file pkexec is to run, not an option, so it is
            // skipped. With grant set, the request must therefore carry at least one argument.
            const std::vector<std::string> arguments(request.arguments.begin() + 1, request.arguments.end());
            code = InstallFromCommandLine(TPgmParams(arguments), options) ? 0 : 1;
        }
        if (request.exitCode)
            *request.exitCode = code;
        // Written whatever the exit code is; it stays empty unless a test scripts it, as
        // AdminCause does.
        if (request.errorOutput)
            *request.errorOutput = errorOutput;
        // The start itself succeeds even when the rights are refused: a refusal shows in the exit
        // code, not in this return value.
        return true;
    }
    // An empty result means "not found". Clearing installed therefore plays a computer without
    // pkexec, and any other program name is not found either.
    std::string findExecutable(std::string_view name) override
    {
        return name == "pkexec" && installed ? "/usr/bin/pkexec" : "";
    }

    std::vector<ProcessRequest> requests;
    bool installed = true;
    bool grant = false;
    // Used only while grant is false; with grant the code becomes 0 or 1 from the installation.
    int exitCode = 126; // pkexec: the rights were refused
    std::string errorOutput;
};

class InstallFormTest : public testing::Test
{
protected:
    // Points everything the installer reads or writes through global state at this fixture and its
    // temporary folder: environment, folder roots, launchers, dialogs, program settings and
    // sections. What is set here or in a test must be put back in TearDown, since the globals
    // outlive the fixture object, which is new for each test.
    void SetUp() override
    {
        // Both globals are saved before the first ASSERT. If that one fails, SetUp returns early,
        // but TearDown still runs and restores from these members.
        m_savedPgmSet = gPgmSet;
        m_savedLng = gLngEnv;
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(m_env));
        gLngEnv = &m_env;
        // German is the starting language, so literal texts in the tests are German unless a test
        // switches first.
        m_env.switchLanguage(lngGerman, lngEnglish);
        // std::getenv answers null for an unset variable, and a std::string cannot be built from
        // null, so an empty value is kept instead.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_savedEnv.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        m_home = m_dir.file("home");
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
        setCommonFolderRoots(m_dir.file("etc"), m_dir.file("var"));
        // Whatever the machine's /opt holds, the window proposes and looks into the test's own.
        m_opt = m_dir.file("opt");
        setSystemInstallFolders(m_opt, m_dir.file("usr/applications"));
        setDebugMessageSink([](const std::string&) {});
        // The program is recorded before the answer is given, so a start that fails shows up in
        // m_started too. m_startWorks is read at the time of the call, which lets a test change it
        // after SetUp.
        setProgramLauncher([this](const std::string& program, const std::vector<std::string>& arguments) {
            m_started.push_back(program);
            (void)arguments;
            return m_startWorks;
        });
        setProcessLauncher(&m_pkexec);
        desktopServices().openAddress = [this](const std::string& address) {
            m_opened.push_back(address);
            return true;
        };
        InstallSetupUnitInit();
        // A failed ASSERT in writeBundle leaves only that function; SetUp goes on, but gtest then
        // skips the test body because a fatal failure was recorded.
        writeBundle();
        // The parent folder "target" is not made here. blockTarget and denyTarget depend on that:
        // they make the creation of exactly this parent fail.
        m_target = m_dir.file("target") + "/Clavora/";
    }
    // Runs after each test, also after a failed one. The hooks hold lambdas and pointers into this
    // fixture, so they have to be taken out before its members are destroyed.
    void TearDown() override
    {
        desktopServices().openAddress = nullptr;
        setProcessLauncher(nullptr);
        setProgramLauncher(nullptr);
        setDebugMessageSink(nullptr);
        setInstallFolderChooser(nullptr);
        setEarlierInstallFolder({});
        setCommonFolderRoots({}, {});
        setSystemInstallFolders({}, {});
        // A simulated error set by denyTarget is still active here unless pkexec's grant lifted
        // it; left in place, it would reach into the next test.
        setInstallWriteFaultForTesting(nullptr);
        resetProgramFileSections();
        gPgmSet = m_savedPgmSet;
        // m_env is a member and dies with the fixture, so the global pointer must stop referring
        // to it now.
        gLngEnv = m_savedLng;
        for (const auto& [name, value] : m_savedEnv)
            setenv(name.c_str(), value.c_str(), 1);
    }

    // Assembles a small installation bundle in memory, saves it beside a dummy setup program in
    // the temporary folder and makes both the running program's own. The contents are short marker
    // strings, so a test can tell from the bytes where a file came from: the update test expects
    // the installed program to read "program" again.
    void writeBundle()
    {
        TGrowingMem buffer;
        ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &buffer));
        ASSERT_TRUE(AddSection(kSectionPgmVersion, "2024-04b", false, &buffer));
        ASSERT_TRUE(AddSection(kSectionPgmFiles, groupOf({{"ReadMe.txt", "read me"}, {kProgramFileName, "program"}}),
                               true, &buffer));
        ASSERT_TRUE(
            AddSection(kSectionMiscSysFiles, groupOf({{"System/Languages/Clavora.lng", "lng"}}), true, &buffer));
        ASSERT_TRUE(AddSection(kSectionLngDE, groupOf({{"System/Languages/de/Help/a.htm", "de"}}), true, &buffer));
        ASSERT_TRUE(AddSection(kSectionLngEN, groupOf({{"System/Languages/en/Help/a.htm", "en"}}), true, &buffer));
        ASSERT_TRUE(AddSection(kSectionGuideDE, "%PDF de", true, &buffer));
        ASSERT_TRUE(AddSection(kSectionGuideEN, "%PDF en", true, &buffer));
        const std::string setup = m_dir.file("setup/Clavora_v2024-04b");
        fs::create_directories(m_dir.path() / "setup");
        ASSERT_EQ(saveStringToFile(setup, "setup program"), Status::Ok);
        ASSERT_EQ(saveStringToFile(bundleFileFor(setup), buffer.content()), Status::Ok);
        // The sections are now read from this bundle; TearDown's call without a path undoes it.
        resetProgramFileSections(bundleFileFor(setup));
        // The elevated run has to start this very file again: Elevated compares the first pkexec
        // argument with programFile.
        gPgmSet.programFile = setup;
        gPgmSet.programFileFolder = m_dir.file("setup") + "/";
        gPgmSet.programFolder = gPgmSet.programFileFolder;
    }

    // A window as the menu command opens it, with icons for this user only (the machine's menu folder stays
    // untouched when the tests run as root).
    std::unique_ptr<TInstallForm> makeForm()
    {
        auto form = std::make_unique<TInstallForm>(TInstallDescription{"Clavora", "2024-04b", "Clavora"});
        form->PrepareShow();
        // Elevated relies on this choice too, where it expects AllUsers to be false in the order.
        form->ThisUserRadio->setChecked(true);
        return form;
    }

    // Presses OK with the path; the dialog's result afterwards (0 while it stays open).
    int pressOk(TInstallForm& form, const std::string& path)
    {
        form.PathEd->setText(QString::fromStdString(path));
        // Calls the handler directly. A click on the button would do nothing while it is disabled,
        // which is why tests that care about another try check isEnabled separately.
        form.OkBtnClick();
        return form.result();
    }

    // Expects the folder with its trailing slash, since the names are simply appended. The log is
    // required besides the program, so a program file that merely lies in the folder does not
    // count as an installation.
    bool installed(const std::string& folder) const
    {
        return fs::is_regular_file(folder + kProgramFileName) && fs::is_regular_file(folder + "System/install.log");
    }

    // A regular file where the target's parent folder should be: the first run cannot make the target, and no rights
    // would help.
    std::string blockTarget()
    {
        // The same path as the parent of m_target: for the target ".../target/Clavora/" the folder
        // ".../target" has to be made first, and there the attempt meets a regular file and fails
        // with EEXIST.
        const std::string obstacle = m_dir.file("target");
        EXPECT_EQ(saveStringToFile(obstacle, "in the way"), Status::Ok);
        return obstacle;
    }
    // The target's parent folder may not be made by this user (as a folder in /opt); pkexec's grant lifts that.
    std::string denyTarget()
    {
        const std::string denied = m_dir.file("target");
        // The function outlives this call, hence the captured copy of the path. It answers EACCES
        // for exactly ".../target", without a trailing slash, and 0, meaning no error, for other
        // paths.
        setInstallWriteFaultForTesting([denied](const std::string& path) { return path == denied ? EACCES : 0; });
        // This is the cause as the failure dialog is expected to quote it. It is built in the
        // current language, so a test that compares it must call this before switching languages.
        return errorTextWithDetail(Status::CannotCreateFolder, denied + " (" + std::strerror(EACCES) + ")");
    }

    // Declared first and so destroyed last, after the members that may still refer to files in it.
    testsupport::TempDir m_dir;
    TLngEnvironment m_env;
    TLngEnvironment* m_savedLng = nullptr;
    TPgmSet m_savedPgmSet;
    std::vector<std::pair<std::string, std::string>> m_savedEnv;
    TScriptedDialogHost m_dialogs;
    // Must stay below m_dialogs: it takes that member's address, and being destroyed first it ends
    // the redirection while the scripted host still exists.
    TScopedDialogHost m_dialogScope{&m_dialogs};
    PkexecLauncher m_pkexec;
    std::vector<std::string> m_started;
    bool m_startWorks = true;
    std::vector<std::string> m_opened;
    std::string m_home;
    // Ends in a slash, as installed() and the file names appended in the tests require.
    std::string m_target;
    std::string m_opt;
};

// The German half stands in its own block, so that its window is gone before the language changes;
// the English half builds a new window and checks a refusal text as well, to cover the dialogs.
TEST_F(InstallFormTest, CaptionTextsAndDefaultsInGermanAndEnglish)
{
    {
        auto form = makeForm();
        EXPECT_EQ(form->windowTitle(), QStringLiteral(" Programm installieren: Clavora (2024-04b)"));
        EXPECT_EQ(form->ProgramFilesBtn->text(), QStringLiteral("in Ordner \"Programme\""));
        // Other tests build on these defaults: Success finds a desktop launcher and Elevated a
        // start menu link without ticking anything.
        for (QCheckBox* check :
             {form->AdminCheck, form->IconCheck, form->StartmenuCheck, form->UninstallEntryCheck, form->StartPgmCheck})
            EXPECT_TRUE(check->isChecked()) << check->objectName().toStdString();
        form->show();
        // The explanation ends in its link: the last word of the introduction opens the address of the texts.
        QLabel* link = nullptr;
        // The link has no member of its own to ask for, so it is found by its tooltip, numbered
        // text 78.
        for (QLabel* label : form->TextPanel->findChildren<QLabel*>())
            if (label->toolTip().toStdString() == lngNumberedText(78))
                link = label;
        ASSERT_NE(link, nullptr);
        const std::string intro = lngNumberedText(77);
        // Everything after the last space is the link's text: an introduction ending in "see our
        // page" would give "page". Without any space rfind answers npos, npos + 1 wraps to 0, and
        // the whole text would be expected.
        EXPECT_EQ(link->text().toStdString(), intro.substr(intro.rfind(' ') + 1));
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(m_opened, std::vector<std::string>{"https://www.olvar.de/clavora"});
        // The panels follow the text, and the buttons end level with the options.
        EXPECT_EQ(form->FolderPanel->y(), form->TextPanel->geometry().bottom() + 21);
        EXPECT_EQ(form->OkBtn->geometry().bottom(), form->OptionsPanel->geometry().bottom());
        EXPECT_EQ(form->height(), form->OptionsPanel->geometry().bottom() + 21);
    }
    m_env.switchLanguage(lngEnglish, lngEnglish);
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" Install program: Clavora (2024-04b)"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Request administrator rights when needed"));
    EXPECT_EQ(form->CancelBtn->text(), QStringLiteral("Cancel"));
    // A relative path is refused before anything is copied, so the result stays 0 and the refusal
    // text is left in the dialog host.
    EXPECT_EQ(pressOk(*form, "Tools"), 0);
    EXPECT_EQ(m_dialogs.last().text, "The path is not valid");
}

// On an 800 x 600 screen the window with a window manager's frame (title bar and borders) fits, in German and in
// English, and every control lies whole inside it and inside its panel.
TEST_F(InstallFormTest, TheWindowFitsAnEightHundredBySixHundredScreen)
{
    for (const TLngId language : {lngGerman, lngEnglish}) {
        m_env.switchLanguage(language, lngEnglish);
        auto form = makeForm();
        form->show();
        SCOPED_TRACE(form->windowTitle().toStdString());
        // The allowance for the frame is 10 pixels in width and 40 in height, so the window itself
        // may measure at most 790 x 560.
        EXPECT_LE(form->width() + 10, 800);
        EXPECT_LE(form->height() + 40, 600);
        for (QWidget* control : form->findChildren<QWidget*>()) {
            // Hidden controls take no room on the screen, and a child that is a window of its own
            // has its geometry in screen coordinates, which cannot be compared with its parent's
            // area.
            if (!control->isVisible() || control->isWindow() || !control->parentWidget())
                continue;
            // A child's geometry is relative to its parent, whose rect() starts at 0, 0. A control
            // 100 wide at x 50 in a panel 140 wide would reach to 150 and fail.
            EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
                << control->objectName().toStdString();
            // A label can lie inside its panel and still cut its text off, so for the options the
            // width the text needs is compared with the width it got.
            if (auto* label = qobject_cast<QLabel*>(control); label && label->parentWidget() == form->OptionsPanel) {
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            }
        }
    }
}

TEST_F(InstallFormTest, ProposesTheEarlierFolderUnlessBelowSApps)
{
    fs::create_directories(m_dir.path() / "old");
    // Given without a trailing slash on purpose: the proposal has to add it.
    setEarlierInstallFolder(m_dir.file("old"));
    auto earlier = makeForm();
    EXPECT_EQ(earlier->PathEd->text().toStdString(), m_dir.file("old") + "/");
    EXPECT_EQ(earlier->initialFolder(), m_dir.file("old") + "/");

    setEarlierInstallFolder("s:\\apps\\Clavora");
    auto refused = makeForm();
    EXPECT_EQ(refused->PathEd->text().toStdString(), m_opt + "/Olvar/Clavora/");
    // Nothing has been created under the test's folder of programs yet, so the folder dialog is to
    // start in the home folder although the proposal points there.
    EXPECT_EQ(refused->initialFolder(), m_home);

    // The profile button comes first because the other button's result equals the proposal already
    // shown. Without this step in between, the last check would pass even if that button did
    // nothing.
    refused->UserProfileBtnClick();
    EXPECT_EQ(refused->PathEd->text().toStdString(), m_home + "/.local/opt/Olvar/Clavora/");
    refused->ProgramFilesBtnClick();
    EXPECT_EQ(refused->PathEd->text().toStdString(), m_opt + "/Olvar/Clavora/");
}

// Where the program is installed system-wide, the window looks into that installation's folder, and the tests ask
// their own folder of programs: an installation on the machine changes none of their answers.
TEST_F(InstallFormTest, TheInstallTestsPassWithTheProgramInstalledOnTheMachine)
{
    // The steps create one level after another and expect the starting folder to move along: home,
    // then Olvar, then Olvar/Clavora. A new window is made for each step, so that it looks at the
    // folders as they are by then.
    EXPECT_EQ(makeForm()->initialFolder(), m_home);
    fs::create_directories(m_opt + "/Olvar");
    EXPECT_EQ(makeForm()->initialFolder(), m_opt + "/Olvar");
    fs::create_directories(m_opt + "/Olvar/Clavora/System");
    auto form = makeForm();
    EXPECT_EQ(form->initialFolder(), m_opt + "/Olvar/Clavora");
    EXPECT_EQ(form->PathEd->text().toStdString(), m_opt + "/Olvar/Clavora/");
    EXPECT_EQ(programFilesFolder(), m_opt);
}

// One answer of the folder chooser and the path expected in the edit field. An empty chosen plays
// a cancelled chooser; its path is empty too, because the proposal that must remain lies in the
// temporary folder and is not known when the cases are written down.
struct ChooseCase {
    const char* chosen;
    const char* path;
};

class ChooseFolder : public InstallFormTest, public testing::WithParamInterface<ChooseCase>
{
};

TEST_P(ChooseFolder, AddsTheFolderNameWhereThePathLacksIt)
{
    std::vector<std::pair<std::string, std::string>> asked;
    // Replaces the folder dialog by a recorder. It refers to the local list, so it may be called
    // only while this test body runs; TearDown removes it.
    setInstallFolderChooser([&asked, this](const std::string& title, const std::string& initial) {
        asked.emplace_back(title, initial);
        return std::string(GetParam().chosen);
    });
    auto form = makeForm();
    form->ChooseFolderBtnClick();
    if (*GetParam().path) {
        EXPECT_EQ(form->PathEd->text().toStdString(), GetParam().path);
    }
    // Asserted before the element is read: with no call recorded, asked[0] would reach past the
    // end of the vector.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("Ordner auswählen"), m_home));
    if (std::string(GetParam().chosen).empty()) {
        EXPECT_EQ(form->PathEd->text().toStdString(), m_opt + "/Olvar/Clavora/");
    }
}

// "/x/Tools" lacks the program's folder name and gets it appended, with or without a slash at its
// end. "/x/Clavora/Sub" already has the name as one of its parts, so only the slash is added.
INSTANTIATE_TEST_SUITE_P(Cases, ChooseFolder,
                         testing::Values(ChooseCase{"/x/Tools", "/x/Tools/Clavora/"},
                                         ChooseCase{"/x/Tools/", "/x/Tools/Clavora/"},
                                         ChooseCase{"/x/Clavora/Sub", "/x/Clavora/Sub/"},
                                         // Cancelled: the proposal below the folder of programs stays.
                                         ChooseCase{"", ""}));

struct RefusalCase {
    const char* name;
    const char* path; // "@" stands for the temporary folder
    // Compared as the beginning of the message. A text ending in "\r" also demands that the
    // message goes on after its first line.
    const char* text;
};

class Refusal : public InstallFormTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusal, KeepsTheDialogOpenAndCopiesNothing)
{
    std::string path = GetParam().path;
    // front() needs a path that is not empty, so the case named Empty passes three blanks instead.
    // "@/data" becomes the temporary folder followed by "/data".
    if (path.front() == '@')
        path = m_dir.path().string() + path.substr(1);
    // A folder with data is refused even when it holds the program too.
    fs::create_directories(m_dir.path() / "data/System/Languages");
    ASSERT_EQ(saveStringToFile(m_dir.file("data/Data.cvd"), "data"), Status::Ok);
    // This language file alone would make the folder count as an installation and lead to the
    // update question. Together with the data file the refusal has to win: one request, and of
    // kind Error.
    ASSERT_EQ(saveStringToFile(m_dir.file("data/System/Languages/Clavora.lng"), "lng"), Status::Ok);
    auto form = makeForm();
    EXPECT_EQ(pressOk(*form, path), 0);
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_dialogs.last().text.substr(0, std::string(GetParam().text).size()), GetParam().text);
    EXPECT_FALSE(fs::exists(m_dir.path() / "data/Clavora"));
    EXPECT_TRUE(m_pkexec.requests.empty());
    EXPECT_TRUE(form->OkBtn->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal,
                         testing::Values(RefusalCase{"Relative", "Tools", "Der Pfad ist ungültig"},
                                         RefusalCase{"Empty", "   ", "Der Pfad ist ungültig"},
                                         RefusalCase{"NotNormalised", "@/a/../data/", "Der Pfad ist ungültig\r"},
                                         RefusalCase{"SystemFolder", "/etc/Clavora", "Der Pfad ist ungültig\r"},
                                         RefusalCase{
                                             "DataFile", "@/data",
                                             "Der Ordner enthält bereits Dateien, die keine Programmdateien sind."}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct ExistingCase {
    const char* name;
    const char* file;
    const char* content;
    // Whether the file marks an existing installation, and so whether OK leads to the question.
    bool asks;
};

class ExistingInstallation : public InstallFormTest, public testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExistingInstallation, AsksBeforeCopyingAndCancelCopiesNothing)
{
    fs::create_directories(fs::path(m_target + GetParam().file).parent_path());
    ASSERT_EQ(saveStringToFile(m_target + GetParam().file, GetParam().content), Status::Ok);
    // Checks the detection by itself first, so a failure shows whether the detection or the window
    // is wrong.
    EXPECT_EQ(holdsInstallation(m_target), GetParam().asks);
    auto form = makeForm();
    form->StartPgmCheck->setChecked(false);
    // The answer is scripted in advance, since pressOk returns only after the question has been
    // dealt with.
    m_dialogs.answer(mrCancel);
    const int result = pressOk(*form, m_target);
    if (!GetParam().asks) {
        EXPECT_EQ(result, mrOk);
        EXPECT_TRUE(installed(m_target));
        return;
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().text, numbered({130, 131, 132, 133, 134, 135}));
    // The check above takes both sides from the same language table and would not notice wrong
    // texts there. This one pins the first 20 bytes literally.
    EXPECT_EQ(m_dialogs.last().text.substr(0, 20), "In diesem Ordner ist");
    EXPECT_FALSE(fs::exists(m_target + kProgramFileName));

    // The same window is used again: Cancel has to leave it ready for another OK, and Yes then
    // completes the installation in the same folder.
    m_dialogs.answer(mrYes);
    EXPECT_EQ(pressOk(*form, m_target), mrOk);
    EXPECT_TRUE(installed(m_target));
}

INSTANTIATE_TEST_SUITE_P(
    Markers, ExistingInstallation,
    testing::Values(ExistingCase{"OldLanguageFile", "System/Clavora.lng", "lng", true},
                    ExistingCase{"LanguageFile", "System/Languages/Clavora.lng", "lng", true},
                    ExistingCase{"FolderId", "System/FolderId.ini",
                                 "Folder.Id=Olvar.Clavora.System\r\nApp.Id=Olvar.Clavora\r\nApp.Version=2023-01\r\n",
                                 true},
                    ExistingCase{"OtherFolderId", "System/FolderId.ini", "App.Id=Olvar.Other\r\n", false}),
    [](const testing::TestParamInfo<ExistingCase>& info) { return std::string(info.param.name); });

class Success : public InstallFormTest, public testing::WithParamInterface<bool>
{
};

TEST_P(Success, EndsWithOkAndTheDoneTextUnlessTheProgramStarts)
{
    const bool start = GetParam();
    auto form = makeForm();
    form->StartPgmCheck->setChecked(start);
    // The blanks around the path must be trimmed; otherwise the installation would not be found at
    // m_target.
    EXPECT_EQ(pressOk(*form, "  " + m_target + "  "), mrOk);
    EXPECT_TRUE(installed(m_target));
    EXPECT_TRUE(fs::is_regular_file(m_home + "/Desktop/" + installationLauncherName("Clavora", m_target)));
    EXPECT_TRUE(m_pkexec.requests.empty());
    // When the program starts, no dialog is expected; without the start, the done text is the one
    // sign of success the user gets.
    if (start) {
        EXPECT_TRUE(m_dialogs.requests().empty());
        EXPECT_EQ(m_started, std::vector<std::string>{m_target + kProgramFileName});
    } else {
        ASSERT_EQ(m_dialogs.requests().size(), 1u);
        EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Information);
        EXPECT_EQ(m_dialogs.last().text, InstallDoneMessage(false));
        // rfind with position 0 can match only at the very beginning, so a result of 0 means
        // "starts with". The tests below use the same form.
        EXPECT_EQ(m_dialogs.last().text.rfind(lngNumberedText(74), 0), 0u);
        EXPECT_TRUE(m_started.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(StartProgram, Success, testing::Bool());

struct ElevatedCase {
    const char* name;
    bool grant;
    bool startProgram;
};

class Elevated : public InstallFormTest, public testing::WithParamInterface<ElevatedCase>
{
};

TEST_P(Elevated, AFailedCopyRunsPkexecWithTheOrderAndItsOutcomeDecides)
{
    // The returned text is not needed here; what counts is that the first copy fails for lack of
    // rights, which is what leads to pkexec.
    denyTarget();
    m_pkexec.grant = GetParam().grant;
    auto form = makeForm();
    form->StartPgmCheck->setChecked(GetParam().startProgram);
    // Differs from the default, so that the order decoded below shows that the window's choices
    // really travel with it.
    form->IconCheck->setChecked(false);
    const int result = pressOk(*form, m_target);

    // Must hold before the reference below is taken, as the vector could be empty. The reference
    // stays valid because no further request is recorded in this test.
    ASSERT_EQ(m_pkexec.requests.size(), 1u);
    const ProcessRequest& run = m_pkexec.requests[0];
    EXPECT_EQ(run.program, "/usr/bin/pkexec");
    EXPECT_TRUE(run.wait);
    // The program file, three options and the encoded order; the range compared below leaves out
    // the first and the last of them.
    ASSERT_EQ(run.arguments.size(), 5u);
    EXPECT_EQ(run.arguments[0], gPgmSet.programFile);
    EXPECT_EQ(std::vector<std::string>(run.arguments.begin() + 1, run.arguments.end() - 1),
              (std::vector<std::string>{"elevated=runas", "multistart", "action=install.cs"}));
    ASSERT_EQ(run.arguments[4].rfind("install.cs=", 0), 0u);
    std::string bytes;
    // "install.cs=" has 11 characters, so the Base64 text starts at index 11. Decoded, it is the
    // command string from which the order is read back.
    ASSERT_TRUE(decodeBase64(run.arguments[4].substr(11), bytes));
    TInstallOrderRec order;
    ASSERT_TRUE(CommandStrToInstallOrder(bytes, order));
    EXPECT_EQ(order.DestPath8, m_target);
    EXPECT_FALSE(order.DesktopLink);
    EXPECT_TRUE(order.StartMenuLink && order.UninstallEntry);
    EXPECT_FALSE(order.AllUsers);
    // The elevated run never starts the program: this instance does, as the user.
    EXPECT_FALSE(order.StartAfterInstall);

    // With grant the files were really installed by the launcher in this process, so the target
    // can be checked like after an ordinary run.
    if (GetParam().grant) {
        EXPECT_EQ(result, mrOk);
        EXPECT_TRUE(installed(m_target));
        if (GetParam().startProgram) {
            EXPECT_EQ(m_started, std::vector<std::string>{m_target + kProgramFileName});
            EXPECT_TRUE(m_dialogs.requests().empty());
        } else {
            EXPECT_TRUE(m_started.empty());
            ASSERT_EQ(m_dialogs.requests().size(), 1u);
            EXPECT_EQ(m_dialogs.last().text, InstallDoneMessage(false));
        }
        return;
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(installed(m_target));
    // The case Refused has "start the program" ticked, so this shows that a failed installation
    // starts nothing.
    EXPECT_TRUE(m_started.empty());
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_dialogs.last().text.rfind(lngNumberedText(75) + "\r", 0), 0u);
    EXPECT_TRUE(form->OkBtn->isEnabled() && form->PathEd->isEnabled() && form->AdminCheck->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Elevated,
                         testing::Values(ElevatedCase{"Granted", true, false},
                                         ElevatedCase{"GrantedAndStarted", true, true},
                                         ElevatedCase{"Refused", false, true}),
                         [](const testing::TestParamInfo<ElevatedCase>& info) { return std::string(info.param.name); });

// "Start the program" that cannot start says so, with the program's path, after the installation as the user and
// after the elevated one.
class StartFails : public InstallFormTest, public testing::WithParamInterface<bool>
{
};

TEST_P(StartFails, TheDoneTextSaysThatTheProgramDidNotStart)
{
    const bool elevated = GetParam();
    // For the run as the user nothing is denied, and the first copy succeeds without pkexec.
    if (elevated) {
        denyTarget();
        m_pkexec.grant = true;
    }
    m_startWorks = false;
    auto form = makeForm();
    form->StartPgmCheck->setChecked(true);
    // The installation itself succeeded, so the dialog ends with OK although the start fails; the
    // failure shows in the kind of the message and in its added lines.
    EXPECT_EQ(pressOk(*form, m_target), mrOk);
    EXPECT_TRUE(installed(m_target));
    EXPECT_EQ(m_started, std::vector<std::string>{m_target + kProgramFileName});
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Warning);
    EXPECT_EQ(m_dialogs.last().text, InstallDoneMessage(false) +
                                         "\r\rDas installierte Programm konnte nicht gestartet "
                                         "werden:\r" +
                                         m_target + kProgramFileName);
}

INSTANTIATE_TEST_SUITE_P(Runs, StartFails, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Elevated" : "AsUser"; });

TEST_F(InstallFormTest, AFailureWithoutAdminRightsShowsTheTextsAndKeepsTheDialog)
{
    // Kept because the message below has to quote this cause word for word, with the folder and
    // the system's error text.
    const std::string cause = denyTarget();
    auto form = makeForm();
    // The copy fails for lack of rights just as in Elevated, but without this tick pkexec must not
    // be asked; the message suggests requesting the rights instead.
    form->AdminCheck->setChecked(false);
    EXPECT_EQ(pressOk(*form, m_target), 0);
    EXPECT_TRUE(m_pkexec.requests.empty());
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_dialogs.last().text,
              "Die Installation ist leider fehlgeschlagen.\rDer Ordner kann nicht beschrieben werden:\r" + cause +
                  "\r\rBitte wählen Sie einen anderen Ordner, oder fordern Sie Admin-Rechte an.\r\rOhne "
                  "Administrator-Rechte können Sie in Ihr Benutzerprofil installieren:\r" +
                  m_home + "/.local/opt/Olvar/Clavora/");
    EXPECT_TRUE(form->OkBtn->isEnabled() && form->CancelBtn->isEnabled() && form->IconCheck->isEnabled());
    // The user may then allow the elevated run: the same window goes on.
    form->AdminCheck->setChecked(true);
    m_pkexec.grant = true;
    EXPECT_EQ(pressOk(*form, m_target), mrOk);
    EXPECT_TRUE(installed(m_target));
}

// An install into a folder the user cannot write, with administrator rights requested, names what stopped it: the
// folder with the copy's own error, then why the elevated run did not help, and the profile folder that needs no
// rights.
struct CauseCase {
    const char* name;
    // False means that pkexec is not found, so no request may be recorded.
    bool pkexecInstalled;
    int exitCode;
    // What pkexec or the elevated program wrote. The message quotes it without the line break at
    // its end.
    const char* errorOutput;
    // The middle part of the message, between the copy's own error and the pointer to the profile
    // folder.
    const char* cause;
};

class AdminCause : public InstallFormTest, public testing::WithParamInterface<CauseCase>
{
};

TEST_P(AdminCause, AnInstallThatCannotGetAdministratorRightsNamesTheCause)
{
    const std::string denied = denyTarget();
    m_pkexec.installed = GetParam().pkexecInstalled;
    m_pkexec.exitCode = GetParam().exitCode;
    m_pkexec.errorOutput = GetParam().errorOutput;
    auto form = makeForm();
    ASSERT_TRUE(form->AdminCheck->isChecked());
    EXPECT_EQ(pressOk(*form, m_target), 0);
    // The first copy fails in every case; without pkexec the count of 0 shows that the window did
    // not try to start it anyway.
    EXPECT_EQ(m_pkexec.requests.size(), GetParam().pkexecInstalled ? 1u : 0u);
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(m_dialogs.last().text,
              "Die Installation ist leider fehlgeschlagen.\rDer Ordner kann nicht beschrieben werden:\r" + denied +
                  "\r\r" + GetParam().cause +
                  "\r\rOhne Administrator-Rechte können Sie in Ihr Benutzerprofil installieren:\r" + m_home +
                  "/.local/opt/Olvar/Clavora/");
    EXPECT_TRUE(form->OkBtn->isEnabled());

    // The same in English, where the profile folder itself failed: no pointer to it.
    m_env.switchLanguage(lngEnglish, lngEnglish);
    auto english = makeForm();
    const std::string profileTarget = m_home + "/.local/opt/Olvar/Clavora/";
    // Replaces the error set by denyTarget. It now hits ".local", a folder on the way to the
    // profile target, so that the very folder the message would otherwise recommend is the one
    // that failed.
    setInstallWriteFaultForTesting([this](const std::string& path) { return path == m_home + "/.local" ? EACCES : 0; });
    EXPECT_EQ(pressOk(*english, profileTarget), 0);
    const std::string text = m_dialogs.last().text;
    EXPECT_EQ(text.rfind("Unfortunately the installation failed.\rThe folder cannot be written:\r", 0), 0u) << text;
    EXPECT_EQ(text.find("user profile"), std::string::npos) << text;
}

// In the last case the elevated program reports its own failure. The leading "Clavora:
// installation failed: " is dropped and only the cause after it is quoted, while pkexec's own
// output in the case before is quoted whole.
INSTANTIATE_TEST_SUITE_P(
    Causes, AdminCause,
    testing::Values(
        CauseCase{"NoPkexec", false, 0, "",
                  "Administrator-Rechte können auf diesem Computer nicht angefordert werden (pkexec ist nicht "
                  "installiert)."},
        CauseCase{"Refused", true, 126, "Error executing command as another user: Not authorized\n",
                  "Die Anfrage nach Administrator-Rechten wurde abgelehnt oder abgebrochen.\rError executing command "
                  "as another user: Not authorized"},
        CauseCase{"ElevatedRunFailed", true, 1,
                  "Clavora: installation failed: Kann Datei nicht erstellen /opt/Olvar/Clavora/clavora (No space left "
                  "on device)\n",
                  "Die Installation mit Administrator-Rechten ist fehlgeschlagen:\rKann Datei nicht erstellen "
                  "/opt/Olvar/Clavora/clavora (No space left on device)"}),
    [](const testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

// A copy that fails for another cause than rights (here a file where the folder should be) names that cause and the
// path, and asks for no administrator rights, which would not help.
TEST_F(InstallFormTest, AFailureNotForRightsNamesItsCauseAndAsksForNoAdministratorRights)
{
    const std::string obstacle = blockTarget();
    auto form = makeForm();
    // Shows that pkexec is left out because of the cause and not because the option is off.
    ASSERT_TRUE(form->AdminCheck->isChecked());
    EXPECT_EQ(pressOk(*form, m_target), 0);
    EXPECT_TRUE(m_pkexec.requests.empty());
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.last().kind, TMsgDlgType::Error);
    // The complete text is compared, so an added hint about administrator rights or the profile
    // folder would fail here.
    EXPECT_EQ(m_dialogs.last().text,
              "Die Installation ist leider fehlgeschlagen.\rDer Ordner kann nicht beschrieben werden:\r" +
                  errorTextWithDetail(Status::CannotCreateFolder, obstacle + " (" + std::strerror(EEXIST) + ")"));
    EXPECT_TRUE(form->OkBtn->isEnabled());
}

// Updating the installation whose program runs (the installed file executing) succeeds from the window with no
// question for rights: the running program keeps its old file.
TEST_F(InstallFormTest, AnUpdateWhileTheProgramRunsSucceedsFromTheWindow)
{
    auto form = makeForm();
    form->StartPgmCheck->setChecked(false);
    ASSERT_EQ(pressOk(*form, m_target), mrOk);
    const std::string program = m_target + kProgramFileName;
    // The installed file holds just the word "program" and cannot be executed, so a real program
    // takes its place under the same path. Its different content also lets the end of the test see
    // that the update replaced it.
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    // The child turns into the installed program. If execl fails it returns here, and _exit ends
    // the child at once, without running the test program's exit handlers a second time.
    if (running == 0) {
        ::execl(program.c_str(), program.c_str(), "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // fork returns before the child has executed the file. This waits up to 500 x 10 ms, about 5
    // seconds, until the process is seen running it; an update begun earlier might not meet a
    // running program at all.
    for (int i = 0; i < 500 && RunningProgramProcesses(program).empty(); ++i)
        ::usleep(10000);
    auto update = makeForm();
    update->StartPgmCheck->setChecked(false);
    m_dialogs.answer(mrYes); // "update the installation?"
    // Kept in a variable and checked later, so that the child is ended and collected first,
    // whatever the outcome.
    const int result = pressOk(*update, m_target);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(m_pkexec.requests.empty());
    ASSERT_GE(m_dialogs.requests().size(), 2u);
    EXPECT_EQ(m_dialogs.last().text, InstallDoneMessage(false));
    // On Linux a file being executed cannot be opened for writing, so finding "program" here again
    // shows that the update got past the running file.
    std::string bytes;
    EXPECT_EQ(loadFileToString(bytes, program), Status::Ok);
    EXPECT_EQ(bytes, "program");
}

// The menu command proposes the folder of the settings file the registry names and ends the program only on OK.
TEST_F(InstallFormTest, TheMenuCommandProposesTheRegisteredInstallation)
{
    fs::create_directories(m_dir.path() / "old");
    ASSERT_EQ(saveStringToFile(m_dir.file("old/Clavora.ini"), ""), Status::Ok);
    gPgmSet.registryKey = "\\Software\\Olvar\\Clavora";
    ASSERT_TRUE(regWriteString(false, kRegExec, m_dir.file("old/Clavora")));
    // Both stay empty if the window never comes up as the active modal one, and the comparisons at
    // the end then fail.
    std::string shownPath;
    std::string shownCaption;
    // Queued beforehand because showCVInstallWin returns only after the window is closed; the
    // timer fires once the window's event loop runs.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TInstallForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        shownPath = form->PathEd->text().toStdString();
        shownCaption = form->windowTitle().toStdString();
        // Closes the window so that the call below returns, with false because nothing was
        // confirmed.
        form->CancelBtn->click();
    });
    EXPECT_FALSE(showCVInstallWin());
    EXPECT_EQ(shownPath, m_dir.file("old") + "/");
    EXPECT_EQ(shownCaption, " Programm installieren: Clavora (2024-04b)");
}

TEST_F(InstallFormTest, ShippedLanguageFileTranslatesTheWindow)
{
    auto form = makeForm();
    testsupport::expectTableTranslated(m_env, "InstallFormUnit");
    // The labels are taken from the window as built in German, so a label whose text was changed
    // without its entry in the language file shows up here.
    for (QLabel* label : form->OptionsPanel->findChildren<QLabel*>())
        EXPECT_EQ(m_env.translateTo(label->text().toStdString(), lngGerman, lngEnglish, lngEnglish).Lng, lngEnglish)
            << label->text().toStdString();
    // Reads each text in both languages. The German one is copied before the switch, since a
    // lookup answers in the current language.
    for (int n : {70, 71, 72, 73, 74, 75, 76, 77, 78, 130, 131, 132, 133, 134, 135, 140, 141}) {
        m_env.switchLanguage(lngGerman, lngEnglish);
        const std::string german = lngNumberedText(n);
        m_env.switchLanguage(lngEnglish, lngEnglish);
        EXPECT_FALSE(lngNumberedText(n).empty()) << n;
        // Text 78, the link's tooltip, may read the same in both languages, so it only has to be
        // present. For the others an equal text would mean a missing translation.
        if (n != 78) {
            EXPECT_NE(lngNumberedText(n), german) << n;
        }
    }
}

} // namespace
