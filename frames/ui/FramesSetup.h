#pragma once
// The master-data frames' part of the program's start-up: the search phrase of every record list, the message
// frame behind the shell's information frames, and the page views. app/Subsystems.cpp calls it once.
#include "shell/FeatureServices.h"

class IKeyPageDoors;
class IKeysPageActions;

void InstallFramesViews();
// The services the master-data pages offer the main window and each other; app/ installs them.
IMasterDataPages& masterDataPagesService();
IKeysPageActions& keysPageActionsService();
IKeyPageDoors& keyPageDoorsService();
ILinkedFilesWindow& linkedFilesWindowService();
// The information frames of the shell, on the main window (app/ installs it).
class IInfoFrame;
IInfoFrame& infoFrameService();
// The login's step for the pages: a key-holders page made already takes the new user's list view.
void FramesPagesLoggedIn();
// The logout's step for the pages: the key-holders page closes its photo store, the buildings page's one-building
// question asks again.
void FramesPagesLoggedOut();
