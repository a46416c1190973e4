#pragma once
// Builds import/'s windows into the program's import service (IImportViews, shell/FeatureServices.h) and installs it.
void InstallImportViews();
// Every window has filled its part of the service (the real-wiring test asks).
bool ImportViewsComplete();
