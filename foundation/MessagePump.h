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

// ProcessMessagesCounted for work whose window must stay as it is until the work ends: paint requests and timers
// run, so a wait panel repaints, but the user's input (keys, clicks, closing a window) stays queued until messages
// run without this restriction, also in pumps nested inside.
void ProcessMessagesWithoutInputCounted();
// Whether the pump must leave the user's input queued.
bool messagePumpHoldsInput();

// ProcessMessagesCounted for a wait the user may end at its panel (TStoppableWait): the user's input reaches the
// standing wait panels that offer Cancel and nothing else; Escape and the user closing a window press the Cancel of
// such a panel, any other input is taken without effect, so that no command starts under the wait.
void ProcessMessagesForWaitPanelCounted();
// Whether the pump lets the user's input reach only the wait panels.
bool messagePumpInputForWaitPanelsOnly();
