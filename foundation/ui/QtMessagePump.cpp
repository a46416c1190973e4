#include "foundation/ui/QtMessagePump.h"

#include "foundation/MessagePump.h"

#include <QCoreApplication>

namespace
{

void qtPump()
{
    QCoreApplication::processEvents(messagePumpHoldsInput() ? QEventLoop::ExcludeUserInputEvents
                                                            : QEventLoop::AllEvents);
}

} // namespace

void installQtMessagePump()
{
    setMessagePump(&qtPump);
}
