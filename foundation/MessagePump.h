#pragma once
// The program's one message pump. Long work lets the user interface run through ProcessMessagesCounted; while it
// runs, any handler may be called, so commands check messagePumpDepth() and refuse to start inside another
// command's pump. The widget layer installs the real pump; without one the call only counts.
using TMessagePumpFn = void (*)();

void setMessagePump(TMessagePumpFn pump);
TMessagePumpFn messagePump();

// Raises the depth, lets pending messages run once, lowers the depth again.
void ProcessMessagesCounted();
int messagePumpDepth();
