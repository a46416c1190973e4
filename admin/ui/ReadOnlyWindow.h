#pragma once
// What the read-only windows of the administration menu (the detailed change log, the locking plan, the relations)
// share: the window kept for the rest of the run, the runner tests script it with, and the notice over an empty
// result grid.
#include "foundation/ui/WindowActivation.h"
#include "shell/ui/StepAside.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QLabel;
class QWidget;

// The main window, the kept windows' parent.
QWidget* ReadOnlyWindowParent();

// The window, made on first use and kept for the rest of the run.
template <class TForm> TForm* keptReadOnlyWindow()
{
    static QPointer<TForm> form;
    if (!form)
        form = new TForm(ReadOnlyWindowParent());
    return form;
}

// How the window runs: tests script it; an empty function runs it modally with exec().
template <class TForm> using TReadOnlyWindowRunner = std::function<int(TForm& form)>;
template <class TForm> TReadOnlyWindowRunner<TForm>& readOnlyWindowRunner()
{
    static TReadOnlyWindowRunner<TForm> runner;
    return runner;
}

// Runs the window modally, through the tests' runner when one is set. At its end the window that was active before
// takes the keys again: without a window manager they went nowhere, and the next shortcut was lost.
template <class TForm> int runReadOnlyWindow(TForm& form, bool maximized)
{
    const TActivationReturn giveBack(&form);
    if (const TReadOnlyWindowRunner<TForm>& runner = readOnlyWindowRunner<TForm>())
        return runner(form);
    if (maximized)
        form.setWindowState(Qt::WindowMaximized);
    return runDialogModally(form);
}

// The notice shown over the grid when nothing was found: white and bold, hidden until then.
QLabel* NewNoResultsPanel(QWidget* grid);
// Centres the notice across the grid (after every resize of the window).
void PlaceNoResultsPanel(QLabel* panel, const QWidget* grid);
