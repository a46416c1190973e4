#include "admin/ui/ReadOnlyWindow.h"

#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>

#include <algorithm>

QWidget* ReadOnlyWindowParent()
{
    return ClavoraMainWindow();
}

int runDialogModally(QDialog& dialog)
{
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setResult(0);
    QEventLoop loop;
    const QPointer<QDialog> guard(&dialog);
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    return guard ? guard->result() : 0;
}

TStepAside::TStepAside(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    m_window = window;
    m_focus = window->focusWidget();
    window->hide();
    ReactivateWindow(ReadOnlyWindowParent());
}

TStepAside::~TStepAside()
{
    QWidget* window = m_window.data();
    if (!window)
        return;
    window->show();
    window->raise();
    if (m_focus && window->isAncestorOf(m_focus) && CanFocusInForm(m_focus))
        m_focus->setFocus(Qt::OtherFocusReason);
    ReturnActivation(window);
}

QLabel* NewNoResultsPanel(QWidget* grid)
{
    auto* panel = new QLabel(grid);
    panel->setObjectName("noResultsPanel");
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("background: white; font-weight: bold;"));
    panel->hide();
    return panel;
}

void PlaceNoResultsPanel(QLabel* panel, const QWidget* grid)
{
    const int height = 60;
    panel->setGeometry(2, std::max(0, (grid->height() - height) / 2), std::max(0, grid->width() - 4), height);
}
