/*
 * Builds labels and buttons under their object names, turns std::string texts from UTF-8 into
 * QString and colours input backgrounds.
 */
#include "handover/ui/FormWidgets.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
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
    // No layout sizes a label placed by hand, so it has to take its text's size here.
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

QString formText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Changes a copy of the control's palette, so its other colours stay.
void setBaseColour(QWidget* control, const QColor& colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
}
