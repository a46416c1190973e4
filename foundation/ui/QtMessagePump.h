#pragma once
// Fills the message-pump seam with Qt's event processing (QCoreApplication::processEvents); while the pump
// holds the user's input, only the events that are not input; while it lets input reach the wait panels alone, the
// rest is filtered (Escape and a window's close request press the panel's Cancel).
void installQtMessagePump();
