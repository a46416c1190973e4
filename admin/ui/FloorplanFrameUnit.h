#pragma once
// The floor-plan view: the frame with the plan of one floor and its door symbols (FloorPlanFrame.h), its
// full-screen window (FloorplanForm.h), the display-settings dialog (FloorplanPropsForm.h) and the program's one
// view in the doors page (FloorplanView.h).
#include "admin/ui/FloorPlanFrame.h"
#include "admin/ui/FloorplanForm.h"
#include "admin/ui/FloorplanPropsForm.h"
#include "admin/ui/FloorplanView.h"
