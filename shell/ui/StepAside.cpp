/*
 * Runs a dialog in an event loop that ends when the dialog finishes or is destroyed, and hides a
 * window for the lifetime of a guard object. Hiding alone does not quit that loop, so a dialog run
 * here can step aside and return while its caller still waits.
 */
#include "shell/ui/StepAside.h"

#include "foundation/ui/WindowActivation.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QDialog>
#include <QEventLoop>

int runDialogModally(QDialog& dialog)
{
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    // Clears the result of an earlier run, so a dialog destroyed or closed without a new result
    // reports 0.
    dialog.setResult(0);
    QEventLoop loop;
    const QPointer<QDialog> guard(&dialog);
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    // Destruction also quits the loop, so the dialog may be gone here.
    return guard ? guard->result() : 0;
}

TStepAside::TStepAside(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    m_window = window;
    m_focus = window->focusWidget();
    m_place = window->pos();
    // QWidget's own hiding: QDialog's would end a running exec().
    window->QWidget::setVisible(false);
    ReactivateWindow(ClavoraMainWindow());
}

TStepAside::~TStepAside()
{
    QWidget* window = m_window.data();
    if (!window)
        return;
    window->show();
    // A window manager places a window shown again as a new one.
    window->move(m_place);
    window->raise();
    if (m_focus && window->isAncestorOf(m_focus) && CanFocusInForm(m_focus))
        m_focus->setFocus(Qt::OtherFocusReason);
    ReturnActivation(window);
}
