// The photo and the doors and rooms lists of the key-holders page.
#include "frames/ui/PersonPageParts.h"

#include "frames/ui/FramePersonsView.h"

TPersonPageHooks MakePersonSideParts(TFramePersonsView& /*page*/)
{
    return {};
}
