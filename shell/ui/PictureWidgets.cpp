/*
 * Paints a picture scaled to fill its parent. The widget takes the parent's rectangle when made,
 * and an event filter on the parent repeats that at each later resize, so no layout is needed.
 */
#include "shell/ui/PictureWidgets.h"

#include "shell/PictureHelpers.h"

#include <QEvent>
#include <QPainter>

TStretchImage::TStretchImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

void TStretchImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TStretchImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

bool TStretchImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

TStretchImage* CreateLogoImage(QWidget* parent, int height, std::uint32_t topColour, std::uint32_t bottomColour)
{
    if (!parent)
        return nullptr;
    // Sixteen columns are enough because the gradient runs from top to bottom only; painting
    // stretches them to the parent's width.
    QImage picture(16, height, kBitmapFormat);
    VerticalGradient(picture, topColour, bottomColour);
    auto* image = new TStretchImage(parent);
    image->setPicture(picture);
    // Goes beneath the siblings that exist at this moment.
    image->lower();
    image->show();
    return image;
}
