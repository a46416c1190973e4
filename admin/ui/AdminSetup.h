#pragma once
// admin/'s part of the program's services: the administration service (IAdminViews, shell/FeatureServices.h) that
// opens its windows, and the set-up of the file dialogs and the floor-plan view.
class IAdminViews;

// Fills the file dialogs the administration windows reach through their seams and installs the floor-plan view.
void InstallAdminViews();
// The administration service, calling the windows directly.
IAdminViews& adminViewsService();
