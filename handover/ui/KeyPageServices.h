#pragma once
// What the handover folder gives the keys page (frames/ui/FrameKeysView.h): the cabinet rows of its editor, the
// inventory dialog, the stock overview and the stamped key copies.
void InstallKeyPageServices();
