#include "handover/ui/FormWidgets.h"

#include <QLabel>
#include <QPushButton>

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLabel* placedLabel(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    QLabel* l = namedLabel(parent, name, text);
    l->move(left, top);
    l->adjustSize();
    return l;
}

QPushButton* plainButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
