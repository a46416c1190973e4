#pragma once
// The handover folder's part of the program's start-up: its page views and windows and the services it implements.
// app/Subsystems.cpp calls it once, after the master-data frames, and installs the services.
#include "shell/FeatureServices.h"

void InstallHandoverViews();
// The handover folder's windows for the pages and the main menu; app/ installs it.
IHandoverWindows& handoverWindowsService();
// The login's step when no holding is due: the deadlines page's notice panel goes.
void HandoverNoDueDeadlines();
