#pragma once
// Controls of the handover windows, each made with the object name the window's translation and tests find it by.
#include <QString>

#include <string>

class QColor;
class QLabel;
class QPushButton;
class QWidget;

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text);
// A label at (left, top) in the size of its text.
QLabel* placedLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
// A push button that never becomes the default one, so that Enter stays with the inputs.
QPushButton* plainButton(QWidget* parent, const char* name, const QString& text);
// A text of the logic as a control's text.
QString formText(const std::string& text);
// The background of an input control (edit, memo) in colour.
void setBaseColour(QWidget* control, const QColor& colour);
