#pragma once
// A message pump that runs what a test hands it: install pumpHook with setMessagePump, then set onPump to act at
// the moments long work lets the user interface run (a Cancel pressed, a window closed).
#include <functional>

inline std::function<void()>& onPump()
{
    static std::function<void()> hook;
    return hook;
}

inline void pumpHook()
{
    if (onPump())
        onPump()();
}
