#include "frames/ui/PersonPageParts.h"

#include "frames/ui/FramePersonsView.h"

void InstallPersonPageParts(TFramePersonsView& /*page*/) {}
