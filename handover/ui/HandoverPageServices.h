#pragma once
// What the handover folder's windows and the basket give the master-data pages (shell/HandoverPageServices.h): the
// keys page's cabinet rows, inventory dialog, stock overview, stamped key copies and double-lock window; the
// cylinders page's pinning display; the holdings grids' handover actions. app/ installs them.
#include "shell/HandoverPageServices.h"

IKeyCabinetRowsMaker& keyCabinetRowsMakerService();
IPinningDisplayMaker& pinningDisplayMakerService();
IKeyPageServices& keyPageServicesService();
IKeyHoldingServices& keyHoldingServicesService();
