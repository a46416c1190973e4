/*
 * Covers a form's client area with a faded picture of itself. TakeSnapshot records which menu
 * items it disabled and which controls it hid, and the destructor restores from these two lists.
 * It can be called again while active: the picture is renewed and only newly found items and
 * controls are added.
 */
#include "shell/ui/UnsharpImage.h"

#include "shell/PictureHelpers.h"
#include "shell/ui/ContentFormUnit.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>

namespace
{

int gBackdropCounter = 0;

} // namespace

TUnsharpImage::TUnsharpImage(QWidget* owner) : QWidget(owner), m_owner(owner), m_level(++gBackdropCounter)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TUnsharpImage::~TUnsharpImage()
{
    for (auto it = m_disabledMenuItems.rbegin(); it != m_disabledMenuItems.rend(); ++it)
        if (QAction* item = it->data())
            item->setEnabled(true);
    TContentForm* form = TContentForm::formOf(m_owner.data());
    QWidget* client = form ? form->clientArea() : nullptr;
    // A control that was deleted or moved to another parent in the meantime is left alone.
    for (const QPointer<QWidget>& control : m_hiddenControls)
        if (control && client && control->parentWidget() == client)
            control->show();
}

void TUnsharpImage::TakeSnapshot()
{
    TContentForm* form = TContentForm::formOf(m_owner.data());
    if (!form)
        return;
    QWidget* client = form->clientArea();
    // The backdrop hides first so that it is not in its own picture. The form must be painted
    // before the controls are hidden below, or the picture would lack them.
    hide();
    form->PaintToBitmap(m_picture);
    FadeBitmap(m_picture);
    m_active = true;
    if (auto* menu = qobject_cast<QMenuBar*>(form->menuWidget())) {
        const QList<QAction*> items = menu->actions();
        for (QAction* item : items) {
            // Items that were already disabled are not recorded, so they stay disabled afterwards.
            if (item->isEnabled()) {
                item->setEnabled(false);
                m_disabledMenuItems.append(item);
            }
        }
    }
    const QObjectList kids = client->children();
    for (QObject* child : kids) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control == this || control->isHidden() || control->isWindow())
            continue;
        if (!m_hiddenControls.contains(control)) {
            control->hide();
            m_hiddenControls.append(control);
        }
    }
    if (parentWidget() != client)
        setParent(client);
    setGeometry(0, 0, client->width(), client->height());
    // Changing the parent hides a widget, so it has to be shown again.
    show();
    raise();
}

void TUnsharpImage::CheckCoverage()
{
    if (!m_active || !parentWidget())
        return;
    const QWidget* client = parentWidget();
    setVisible(client->width() < width() + 10 && client->height() < height() + 10);
}

void TUnsharpImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawImage(0, 0, m_picture);
}
