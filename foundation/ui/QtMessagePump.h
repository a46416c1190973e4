#pragma once
// Fills the message-pump seam with Qt's event processing (QCoreApplication::processEvents).
void installQtMessagePump();
