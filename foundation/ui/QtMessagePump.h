#pragma once
// Fills the message-pump seam with Qt's event processing (QCoreApplication::processEvents) and lets the file
// layer's retry waits pump through it.
void installQtMessagePump();
