#include "foundation/ui/QtMessagePump.h"

#include "foundation/FileCtrl2.h"
#include "foundation/MessagePump.h"

#include <QCoreApplication>

namespace {

void qtPump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void installQtMessagePump()
{
    setMessagePump(&qtPump);
    // The file layer's retries let the user interface run through the same counted pump.
    setFileWaitHooks(&ProcessMessagesCounted, nullptr);
}
