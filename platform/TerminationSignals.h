#pragma once
// SIGTERM, SIGHUP and SIGINT (the desktop's logout, a shutdown, a closed terminal, Ctrl+C in the terminal that started
// it) end the program as its own close does. The handler only writes the signal's number to a pipe; the message loop
// watches the pipe's reading end and closes the program in its own time, never inside the handler.

// Installs the handlers once and answers the pipe's reading end (non-blocking); -1 when it cannot be made, and the
// signals then keep their default action.
int watchTerminationSignals();
// The signal that came last of those written to the pipe since the last call; 0 when none.
int takeTerminationSignal(int fd);
// The signals take their default action again; the pipe stays for the next watch.
void stopWatchingTerminationSignals();
