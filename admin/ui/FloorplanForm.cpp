/*
 * Lends the floor plan frame to a maximised modal window and returns it to its page afterwards.
 * ShowFloorplanForm notes where the frame came from, moves it into the one reused window, runs
 * that window and then undoes each step. Frame and Form link the two for as long as the window is
 * open, and through Frame the window passes its keys on.
 */
#include "admin/ui/FloorplanForm.h"

#include "admin/ui/FloorPlanFrame.h"
#include "admin/ui/FloorplanWidgets.h"
#include "foundation/LngUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WindowActivation.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFloorplanForm::TFloorplanForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FloorplanForm"));
    setWindowTitle(floorplanui::german(" Grundriss"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lngRegisterForm(this);
}

// Offers a key to the frame first as a key code, then as a character if it yields exactly one.
// What the frame does not use goes to QDialog, where Escape closes the window.
void TFloorplanForm::keyPressEvent(QKeyEvent* event)
{
    if (Frame) {
        if (event->key() == Qt::Key_F1) {
            (void)OpenWebLink(lngNumberedText(18));
            return;
        }
        if (Frame->HandleKeyDown(event->key()))
            return;
        const QString text = event->text();
        if (text.size() == 1 && Frame->HandleKeyPress(text.at(0).unicode()))
            return;
    }
    QDialog::keyPressEvent(event);
}

void TFloorplanForm::changeEvent(QEvent* event)
{
    // Minimising the window minimises the whole program.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        if (QWidget* main = ClavoraMainWindow())
            main->showMinimized();
    QDialog::changeEvent(event);
}

void ShowFloorplanForm(TFloorPlanFrame* frame)
{
    if (!frame)
        return;
    // The window is made on first use and kept. QPointer turns null when the main window deletes
    // it, so a later call makes a new one instead of using a dead pointer.
    static QPointer<TFloorplanForm> form;
    if (!form)
        form = new TFloorplanForm(ClavoraMainWindow());
    QWidget* oldParent = frame->parentWidget();
    const QRect oldGeometry = frame->geometry();
    // Read before addWidget moves the frame, since from then on its parent is this window.
    const bool wasVisible = oldParent && oldParent->isVisible() && !frame->isHidden();
    form->Frame = frame;
    frame->Form = form;
    form->layout()->addWidget(frame);
    frame->setVisible(true);
    frame->FullScreenBtn->setEnabled(wasVisible);
    frame->ScreenPanel->setVisible(true);
    if (frame->HouseCombo->count() == 0)
        frame->fillHouseCombo();
    // Maximised; the screen's size as well, for a desktop without a window manager to maximise it.
    if (QScreen* screen = form->screen())
        form->setGeometry(screen->availableGeometry());
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    frame->setFocus();
    {
        // Lives just as long as the modal run, so activation is handed back before the frame is
        // moved.
        const TActivationReturn giveBack(form);
        (void)form->exec();
    }
    // The window can be deleted while exec runs. The frame is its child at that time and goes with
    // it, so neither may be touched.
    if (!form)
        return;
    form->Frame = nullptr;
    frame->Form = nullptr;
    frame->ScreenPanel->setVisible(false);
    if (oldParent) {
        frame->setParent(oldParent);
        if (oldParent->layout())
            oldParent->layout()->addWidget(frame);
        else
            frame->setGeometry(oldGeometry);
    }
    // Changing a widget's parent hides it in Qt, so it must be shown again explicitly.
    frame->setVisible(true);
    frame->FullScreenBtn->setEnabled(true);
    // Another door may have been selected in the full-screen window; back in the page the plan
    // follows the page's current door again.
    if (wasVisible)
        if (IPageView* doors = PageFrame(pgDoors); doors && doors->currentId() != 0)
            (void)frame->SelectDoor(doors->currentId());
}
