#pragma once
// Typed services the feature folders offer each other. Each service is an interface declared by the folder that
// uses it (or here in shell/ when several folders use it); app/ installs the implementations at start-up, and no
// feature folder installs into another's. A caller asks through `service<I>()` for a pointer that may be null, or
// through `serviceOrNotice<I>()`, which tells the user that the function is not available yet when nobody installed
// the service.
#include "foundation/ServiceSlots.h"

#include <string>

// The message shown for a function whose service nobody installed.
std::string notAvailableText();
// Shows notAvailableText() through the dialog host.
void showNotAvailable();

template <class I> I* serviceOrNotice()
{
    I* installed = TServiceSlot<I>::slot();
    if (!installed)
        showNotAvailable();
    return installed;
}
