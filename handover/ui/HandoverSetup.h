#pragma once
// The handover folder's part of the program's start-up: its page views, windows and entry points. app/Subsystems.cpp
// calls it once, after the master-data frames.
void InstallHandoverViews();
