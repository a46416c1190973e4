// The real program as another workstation, for the tests between program processes: the program's own start-up on
// the switches given, message boxes printed as "message <text>" lines and answered with OK. Inside its message loop
// it runs one command per line of standard input and answers one line each ("ready" first):
//   login        logs in on the client without users: "login <logged in> <read-only>"
//   lock <id>    locks the record as an edit does, under the write access: "lock <locked>"
//   unlock <id>  "unlock"
//   quit         ends the program as its window's close does: "bye"
//   sheet <file> reads the first sheet of a workbook as the imports do: "sheet <rows>" (the rows as the .xls
//                helper answers them, in hex digits) or "refused <reason>"
//   picture <file>  loads a metafile picture as the floor plans do: "picture <width> <height>" or
//                "refused <message>"
//   helpers      the helper programs the program would start, each after a "|": the .xls reader's, the metafile
//                converter's, the HTML converter's
//   warn <text>  shows a warning as the program's own box, which waits for an answer nobody gives: "box" first,
//                "left" once it is left
//   ask <text>   the same with the write access's question, "Try again" or Cancel
//   tell <text>  the same with an outcome's box (tellOutcome)
//   save <id>    saves a change of the record as a record page does: under the write access, which it waits for
//                as the page waits (the program's own question, "box" once it is asked, waits for an answer nobody
//                gives), the refusal told as the page tells it: "save <saved>"
//   outcome <text>  tells the text as a piece of work's outcome once the program ends (as a stopped import's
//                account comes after the window's close): "outcome"
//   exit <status>   ends the program as the toolkit does when the display dies: exit() from inside the message loop,
//                no answer
//   exitonquit <status>  the same once the program's end has begun (the display dies while the program ends after
//                a signal): "exitonquit"
//   install <folder>  File > "Programm installieren ...", as a user takes it: the folder typed in, every box ticked,
//                for this user, OK: "install" first; the program ends with the installation
// The language file is taken as loaded. "errorlog=<file>" among the switches names the error log, "stderr=<file>"
// takes the standard error, "cwd=<folder>" makes that folder the working folder, "signalatstart" sends the program a
// SIGTERM that it takes while it starts, before its message loop runs, "commonroots=<folder>" puts the machine's
// common folders, its folder of programs and its menu below that folder. Boxes the start shows before "ready" are
// printed after it.
// Started by an installation (with "ShowMsg=") while CLAVORA_STATION_STARTS names a file, it only appends the line
// "<its program file>|<its working folder>|<its user id>" to that file and ends.
#include "app/Subsystems.h"
#include "foundation/MetafileConverter.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProgramModes.h"
#include "foundation/XlsReader.h"
#include "platform/Folders.h"
#include "output/HtmlConverter.h"
#include "shell/Install.h"
#include "shell/ShellSession.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/InstallForm.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "shell/UnitCV100Win.h"
#include "tests/app/progs/ReadAnswers.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace
{

bool g_ready = false;
std::vector<std::string> g_beforeReady;

void say(const std::string& line)
{
    if (!g_ready && line != "ready") {
        g_beforeReady.push_back(line);
        return;
    }
    std::cout << line << std::endl;
    if (line == "ready") {
        g_ready = true;
        for (const std::string& held : g_beforeReady)
            std::cout << held << std::endl;
        g_beforeReady.clear();
    }
}

class PrintingHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            if (c == '\r' || c == '\n')
                c = '|';
        say("message " + text);
        return {mrOk, {}, false};
    }
};

IDialogHost* g_programsHost = nullptr;

// The program's own boxes, each said as "box" once it opens.
class SayingHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        say("box");
        return g_programsHost->execute(request);
    }
};

void run(const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::int32_t id = 0;
    TMiniDB* db = MainDB;
    if (command == "login") {
        TFrameLogin& login = *LoginFrameOf(*ClavoraMainWindow());
        login.LoginNameCombo->setEditText({});
        login.LoginPWEd->clear();
        login.LoginOkBtn->click();
        QApplication::processEvents();
        say("login " + std::to_string(shellSession().LoggedIn) + " " + std::to_string(DataReadOnly));
    } else if (command == "lock" && db && in >> id) {
        std::int32_t ticket = 0;
        bool locked = db->beginWriteAccess(nullptr, ticket) && db->lockItem(id, true, ticket, false);
        db->endWriteAccess(ticket);
        say("lock " + std::to_string(locked));
    } else if (command == "unlock" && db && in >> id) {
        db->unlockItem(id);
        say("unlock");
    } else if (command == "save" && db && in >> id) {
        SayingHost saying;
        const TScopedDialogHost programs(&saying);
        TWriteAccess access(*db);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            say("save 0");
            return;
        }
        TUpdateBracket update(*db);
        db->setField(id, "n", "saved by " + std::to_string(::getpid()));
        update.end();
        say("save 1");
    } else if (command == "warn" || command == "ask" || command == "tell") {
        std::string text;
        std::getline(in >> std::ws, text);
        const TScopedDialogHost programs(g_programsHost);
        say("box");
        if (command == "warn")
            (void)showWarning(text);
        else if (command == "tell")
            tellOutcome(TMsgDlgType::Error, text);
        else
            (void)askTryAgain(text);
        say("left");
    } else if (command == "outcome") {
        std::string text;
        std::getline(in >> std::ws, text);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [text] { tellOutcome(TMsgDlgType::Error, text); });
        say("outcome");
    } else if (int status = 0; command == "exit" && in >> status) {
        std::exit(status);
    } else if (command == "exitonquit" && in >> status) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [status] { std::exit(status); });
        say("exitonquit");
    } else if (command == "sheet" || command == "picture") {
        std::string file;
        std::getline(in >> std::ws, file);
        say(command == "sheet" ? readSheetAnswer(file) : loadPictureAnswer(file));
    } else if (command == "helpers") {
        say("helpers |" + xlsReaderProgram() + "|" + metafileConverterProgram() + "|" +
            htmlConverterSettings().helperPath);
    } else if (command == "install") {
        std::string folder;
        std::getline(in >> std::ws, folder);
        say("install");
        // The window is modal: it is filled in from its own message loop once it shows.
        auto* fill = new QTimer(QCoreApplication::instance());
        QObject::connect(fill, &QTimer::timeout, [fill, folder] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* form = dynamic_cast<TInstallForm*>(window);
                if (!form || !form->isVisible())
                    continue;
                fill->deleteLater();
                fill->stop();
                form->PathEd->setText(QString::fromStdString(folder));
                for (QCheckBox* box : {form->AdminCheck, form->IconCheck, form->StartmenuCheck,
                                       form->UninstallEntryCheck, form->StartPgmCheck})
                    box->setChecked(true);
                form->ThisUserRadio->setChecked(true);
                form->OkBtn->click();
                return;
            }
        });
        fill->start(10);
        QTimer::singleShot(0, [] {
            if (auto* menu = ClavoraMainWindow()->findChild<QAction*>(QStringLiteral("InstallPgmMenu")))
                menu->trigger();
            else
                say("no install menu");
        });
    } else if (command == "quit") {
        say("bye");
        QCoreApplication::quit();
    } else {
        say("unknown " + line);
    }
}

} // namespace

// The program an installation starts says where it runs from, and ends.
bool recordedAStartByTheInstallation(int argc, char** argv)
{
    const char* record = std::getenv("CLAVORA_STATION_STARTS");
    bool byInstallation = false;
    for (int i = 1; i < argc; ++i)
        byInstallation = byInstallation || std::string_view(argv[i]).starts_with("ShowMsg=");
    if (!record || !byInstallation)
        return false;
    char program[PATH_MAX] = {};
    char folder[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    std::ofstream(record, std::ios::app) << std::string(program, length > 0 ? static_cast<std::size_t>(length) : 0)
                                         << "|" << (::getcwd(folder, sizeof folder) ? folder : "") << "|" << ::getuid()
                                         << "\n";
    return true;
}

int main(int argc, char** argv)
{
    if (recordedAStartByTheInstallation(argc, argv))
        return 0;
    std::vector<std::string> switches;
    std::string errorLog;
    bool signalAtStart = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("errorlog="))
            errorLog = arg.substr(9);
        else if (arg == "signalatstart")
            signalAtStart = true;
        else if (arg.starts_with("cwd="))
            (void)::chdir(std::string(arg.substr(4)).c_str());
        else if (arg.starts_with("commonroots=")) {
            const std::string root(arg.substr(12));
            setCommonFolderRoots(root + "/etc", root + "/var");
            setSystemInstallFolders(root + "/opt", root + "/applications");
        } else if (arg.starts_with("stderr="))
            (void)std::freopen(std::string(arg.substr(7)).c_str(), "w", stderr);
        else
            switches.emplace_back(arg);
    }
    switches.push_back("multistart");
    PgmParams() = TPgmParams(switches);
    InstallSubsystems();
    PrintingHost host;
    int qtArgc = 1;
    return ClavoraMain(qtArgc, argv, [&host, &errorLog, signalAtStart](TMainProgramHooks& hooks) {
        hooks.ensureLanguageFile = [] { return true; };
        hooks.createMainWindow = [&host, &errorLog, signalAtStart, make = hooks.createMainWindow] {
            make();
            g_programsHost = dialogHost();
            setDialogHost(&host);
            if (!errorLog.empty())
                ErrorLogFile = errorLog;
            // Taken in the start-up's own message handling, as a box open then takes it.
            if (signalAtStart) {
                (void)::raise(SIGTERM);
                QCoreApplication::processEvents();
            }
        };
        hooks.runMessageLoop = [loop = hooks.runMessageLoop] {
            QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
            QObject::connect(&input, &QSocketNotifier::activated, QCoreApplication::instance(), [&input] {
                std::string line;
                if (!std::getline(std::cin, line)) {
                    input.setEnabled(false);
                    QCoreApplication::quit();
                    return;
                }
                run(line);
            });
            QTimer::singleShot(0, [] { say("ready"); });
            return loop();
        };
    });
}
