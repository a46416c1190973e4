#pragma once
// Controls of the handover windows, each made with the object name the window's translation and tests find it by.
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text);
// A label at (left, top) in the size of its text.
QLabel* placedLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
// A push button that never becomes the default one, so that Enter stays with the inputs.
QPushButton* plainButton(QWidget* parent, const char* name, const QString& text);
