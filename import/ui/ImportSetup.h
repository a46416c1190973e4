#pragma once
// import/'s part of the program's start-up: the handover rows of the table import and the windows' file dialogs are
// set up, and the import service (IImportViews, shell/FeatureServices.h) is offered for app/ to install.
class IImportViews;

void InstallImportViews();
// The import service: each method opens its window.
IImportViews& importViewsService();
