#include "foundation/ui/UpDown.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>

namespace
{

QToolButton* arrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, QSize size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFixedSize(size);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget* parent, Qt::Orientation orientation, QSize arrowSize) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    const bool vertical = orientation == Qt::Vertical;
    auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    UpBtn = arrowButton(this, "UpBtn", vertical ? Qt::UpArrow : Qt::RightArrow, arrowSize);
    DownBtn = arrowButton(this, "DownBtn", vertical ? Qt::DownArrow : Qt::LeftArrow, arrowSize);
    layout->addWidget(vertical ? UpBtn : DownBtn);
    layout->addWidget(vertical ? DownBtn : UpBtn);
    connect(UpBtn, &QToolButton::clicked, this, [this] { emit stepped(true); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { emit stepped(false); });
}

void TUpDown::setBuddy(QWidget* field)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = field;
    if (field)
        field->installEventFilter(this);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool arrowKey = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        if (arrowKey && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled() &&
            isVisibleTo(parentWidget())) {
            emit stepped(key->key() == Qt::Key_Up);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
