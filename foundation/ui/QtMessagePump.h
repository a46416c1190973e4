#pragma once
// Fills the message-pump seam with Qt's event processing (QCoreApplication::processEvents); while the pump
// holds the user's input, only the events that are not input.
void installQtMessagePump();
