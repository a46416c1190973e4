#pragma once
// Builds import/'s windows into the program's import service (IImportViews, shell/FeatureServices.h) and installs it.
void InstallImportViews();
