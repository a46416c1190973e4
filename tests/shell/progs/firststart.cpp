// The program's start with its main window, for the tests of where the window stands at its first start. The
// screen and the frame around windows are the platform's (the tests give the offscreen platform a configuration,
// with the window system's events delivered at once). With the environment variable CLAVORA_PROBE_UNMAXIMISED set,
// the window system does not maximise the window: it stays at the bounds it had before it asked, as on X11 without
// a window manager. Once the window is shown and its placement has settled, the probe writes one line and ends:
//   "frame <left> <top> <width> <height> area <left> <top> <width> <height>"
// (the window's frame and the work area of its screen).
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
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

// The window system that leaves a window unmaximised: the first resize to the maximised size is taken back at once,
// before the window is exposed.
class TNoMaximising : public QObject
{
public:
    explicit TNoMaximising(QWidget* form) : QObject(form), m_form(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_form->isMaximized() &&
            m_form->geometry() != m_form->normalGeometry()) {
            m_form->removeEventFilter(this);
            m_form->setGeometry(m_form->normalGeometry());
        }
        return false;
    }

private:
    QWidget* m_form;
};

} // namespace

int main(int argc, char** argv)
{
    return ClavoraMain(argc, argv, [](TMainProgramHooks& hooks) {
        hooks.ensureLanguageFile = [] { return true; };
        hooks.afterFormCreate1 = [first = hooks.afterFormCreate1] {
            if (TClavoraForm* form = ClavoraMainWindow(); form && std::getenv("CLAVORA_PROBE_UNMAXIMISED")) {
                new TNoMaximising(form);
            }
            first();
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
