#pragma once
// Builds admin/'s windows into the program's administration service (IAdminViews, shell/FeatureServices.h) and
// installs it.
void InstallAdminViews();
// Every window has filled its part of the service (the real-wiring test asks).
bool AdminViewsComplete();
