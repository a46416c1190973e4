#pragma once
// Fills the message-pump seam with Qt's event processing (QCoreApplication::processEvents); while the pump
// holds the user's input, only the events that are not input; while it lets input reach the wait panels alone, the
// wait stands in front of the user for the pump (TInputFront): Escape presses its Cancel, no shortcut or menu key of a
// window behind the wait starts a command, and a window's close request closes the window after the wait
// (closeOutsideWaits). A box, a dialog frame or a popup opened in front of the wait (by a timer or a request its pump
// ran) takes its input as it would without the wait.
#include "foundation/ui/DisplayWatch.h"

#include <functional>

class QObject;
class QWidget;

void installQtMessagePump();

// What must never run inside a wait's pump, where the code waiting lies below it on the stack (a window's close, a
// logout, the program's end): while a stoppable wait stands it stops the wait, and every wait the work begins after
// it, and action runs once the waits have ended and no pump runs, with no box in front that was not there at the
// request, as long as context lives (the same context and key asked again run once); otherwise action runs now.
// Answers whether it ran now.
bool runOutsideWaits(QObject* context, const char* key, std::function<void()> action);
// The window's close asked for where a wait may stand: QWidget::close() now, or after the wait. The wait standing in
// that window stops (and every wait begun in it until the close ran), as runOutsideWaits stops them; a wait standing
// in another window goes on to its own end, and the window closes after it.
void closeOutsideWaits(QWidget* window);
