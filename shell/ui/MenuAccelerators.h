#pragma once
// Alt+letter accelerators for the menu titles and items, in whatever language the captions are shown.
#include <QString>

class QMenuBar;

// Gives every title of the bar and every item of its menus (menus and items added later included) one letter of
// its caption as its Alt accelerator, different from the others of the same menu; visible entries choose first, a
// word's first letter before the others. Captions set later (a translation, renamed words) are marked again.
void KeepMenuAccelerators(QMenuBar* bar);
// The caption as it reads, without the accelerator mark.
QString CaptionWithoutAccelerator(const QString& caption);
