#pragma once
// The "OK" / "Abbrechen" row at the foot of the administration dialogs, right-aligned, OK the default button.
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

inline void addOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& okBtn, QPushButton*& escBtn)
{
    auto* buttons = new QHBoxLayout;
    okBtn = new QPushButton(QStringLiteral("OK"), dialog);
    okBtn->setObjectName("OkBtn");
    okBtn->setDefault(true);
    escBtn = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    escBtn->setObjectName("EscBtn");
    buttons->addStretch(1);
    buttons->addWidget(okBtn);
    buttons->addWidget(escBtn);
    layout->addLayout(buttons);
}
