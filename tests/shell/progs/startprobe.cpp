// The program's start with a bare main window, for the tests of the start modes between processes. It takes the
// program's own switches and reports on standard output:
//   "mode <name>"  when the start mode is decided
//   "ready"        once the message loop runs (this instance answers a second start from now on)
//   "activate"     each time a second start brought this instance to the front
// A line (or the end) of standard input ends the message loop. The language file is taken as loaded.
#include "shell/ui/ClavoraMain.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <iostream>
#include <unistd.h>

namespace
{

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    return ClavoraMain(argc, argv, [](TMainProgramHooks& hooks) {
        hooks.ensureLanguageFile = [] { return true; };
        // A second start waits for the running one's answer, which comes once that one's loop runs. Two probes
        // started at the same moment on a loaded machine can take longer than the program's few seconds to get
        // there; the bound here only catches a start that hangs.
        hooks.handOverTime = std::chrono::minutes(1);
        hooks.onModeDecided = [](TStartMode mode) { say(std::string("mode ") + startModeName(mode)); };
        hooks.bringToFront = [front = hooks.bringToFront] {
            front();
            say("activate");
        };
        hooks.runMessageLoop = [loop = hooks.runMessageLoop] {
            QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
            QObject::connect(&input, &QSocketNotifier::activated, QCoreApplication::instance(),
                             &QCoreApplication::quit);
            QTimer::singleShot(0, [] { say("ready"); });
            return loop();
        };
    });
}
