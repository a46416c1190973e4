// The held-keys grid with its handover actions, the list views and the list print of the key-holders page.
#include "frames/ui/PersonPageParts.h"

#include "frames/ui/FramePersonsView.h"

TPersonPageHooks MakePersonKeysParts(TFramePersonsView& /*page*/)
{
    return {};
}
