#pragma once
// The display's death (a closed remote session, an X server that died) seen before the toolkit meets it: the toolkit
// ends the program on the spot (exit() inside its event processing), with the work below never unwinding, so that an
// import pass would keep none of its rows. Seen first, the program ends as on a terminating signal instead.
#include <functional>

// While set, the display's death runs handler once (the program's end as on a terminating signal), in whichever event
// loop meets it first (the program's pump, a box's or a frame's own loop, a processEvents call), and the toolkit
// handles the display no more: its events are not processed again, so that its exit() never comes. Empty: the watch
// ends.
void setDisplayLostHandler(std::function<void()> handler);
// QCoreApplication::processEvents for a loop that pumps on its own (the table import's pass), processing nothing once
// the display is gone.
void processEventsWhileTheDisplayLives();
// Whether the display is gone: the window system's connection is asked unless set (tests; empty restores it). Setting
// it starts the watch afresh.
void setDisplayLostProbe(std::function<bool()> probe);
// Which event source of the loop is the toolkit's display source, asked of its dispatch function: the one the xcb
// platform plugin made unless set (tests; empty restores it).
void setDisplaySourceTest(std::function<bool(const void* dispatch)> test);
// Whether the display is gone; the first time it is seen, the handler runs.
bool displayGone();
