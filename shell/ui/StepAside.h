#pragma once
// A window that hides while another window runs, and comes back in front with its keys afterwards.
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QDialog;

// Runs the dialog modally in a loop of its own, which, unlike exec(), goes on while the dialog steps aside (below).
int runDialogModally(QDialog& dialog);

// A window that opens another one it would cover or block (a print dialog or an editor in the main window) steps
// aside while that runs: hidden, the main window active; afterwards it is shown again in front, with the control
// that had the keys. A dialog keeps running while it steps aside: hiding a QDialog the ordinary way would end its
// exec() on the spot, and the dialog would come back with no loop behind it, blocking every other window.
class TStepAside
{
public:
    explicit TStepAside(QWidget* window);
    ~TStepAside();
    TStepAside(const TStepAside&) = delete;
    TStepAside& operator=(const TStepAside&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
    QPoint m_place;
};
