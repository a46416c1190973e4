// The program's start with its main window, for the tests of where the window stands at its first start. The
// screen and the frame around windows are the platform's (the tests give the offscreen platform a configuration).
// With the environment variable CLAVORA_PROBE_UNMAXIMISED set, the window system leaves the window at the bounds it
// had before it asked to be maximised, as X11 does without a window manager. Once the window is shown and its
// placement has settled, the probe writes one line and ends:
//   "frame <left> <top> <width> <height> area <left> <top> <width> <height>"
// (the window's frame and the work area of its screen).
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <iostream>

namespace
{

std::string rectText(const QRect& rect)
{
    return std::to_string(rect.left()) + " " + std::to_string(rect.top()) + " " + std::to_string(rect.width()) + " " +
           std::to_string(rect.height());
}

// Lets the window system's events run for a while.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    return ClavoraMain(argc, argv, [](TMainProgramHooks& hooks) {
        hooks.ensureLanguageFile = [] { return true; };
        hooks.afterFormCreate1 = [first = hooks.afterFormCreate1] {
            first();
            TClavoraForm* form = ClavoraMainWindow();
            if (std::getenv("CLAVORA_PROBE_UNMAXIMISED") && form && form->isMaximized())
                form->setGeometry(form->normalGeometry());
        };
        hooks.runMessageLoop = [] {
            TClavoraForm* form = ClavoraMainWindow();
            if (!form)
                return 1;
            QElapsedTimer timer;
            timer.start();
            while (!(form->windowHandle() && form->windowHandle()->isExposed()) && timer.elapsed() < 60000)
                settle(20);
            settle(300);
            std::cout << "frame " << rectText(form->frameGeometry()) << " area "
                      << rectText(form->screen()->availableGeometry()) << std::endl;
            return 0;
        };
    });
}
