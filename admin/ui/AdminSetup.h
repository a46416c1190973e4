#pragma once
// admin/'s part of the program's services: the administration service (IAdminViews, shell/FeatureServices.h) that
// opens its windows, and the set-up of the file dialogs.
class IAdminViews;

// Fills the file dialogs the administration windows reach through their seams.
void InstallAdminViews();
// The administration service, calling the windows directly.
IAdminViews& adminViewsService();
