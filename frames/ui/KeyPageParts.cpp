#include "frames/ui/KeyPageParts.h"

#include "frames/ui/FrameKeysView.h"

void InstallKeyPageParts(TFrameKeysView& page)
{
    (void)page;
}
