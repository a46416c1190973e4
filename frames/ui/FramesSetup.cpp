#include "frames/ui/FramesSetup.h"

#include "frames/SearchLikeGoogleUnit.h"
#include "frames/ui/FrameBuildings2View.h"
#include "frames/ui/FrameGroupsView.h"
#include "frames/ui/MsgDlgFrameUnit.h"
#include "shell/ShellPages.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

void InstallFramesViews()
{
    InstallSearchLikeGoogle();
    InstallInfoFrame([]() -> QWidget* { return ClavoraMainWindow(); });
    registerPageFrameMaker(pgBuildings, &MakeBuildingsPage);
    InstallGroupsPage();
}
