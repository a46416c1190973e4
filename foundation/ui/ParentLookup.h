#pragma once
// Forms and frames. A form is a window; a frame is a widget marked as one (the page and content frames), so that
// captions and lookups can tell a frame's controls from its form's.
class QWidget;

void markAsFrame(QWidget* widget);
bool isFrame(const QWidget* widget);
bool isForm(const QWidget* widget);

// The widget itself or its nearest parent that is a form; nullptr when none.
QWidget* ParentForm(QWidget* control);
// The nearest frame, the control itself included; without includeSelf a frame passed in is skipped and the search
// starts at its parent.
QWidget* ParentFrame(QWidget* control, bool includeSelf);
// The nearest frame or form, by the same rule.
QWidget* ParentFrameOf(QWidget* control, bool includeSelf);
