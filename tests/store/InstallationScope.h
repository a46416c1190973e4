#pragma once
// The isolated installation of the settings tests (HOME, config folders, program folder, settings stores) for a
// fixture that already derives from another test class.
#include "../foundation/SettingsEnv.h"

class InstallationScope : public SettingsEnv
{
public:
    void TestBody() override {}
    void enter() { SetUp(); }
    void leave() { TearDown(); }
    // Writes the program settings file beside the program and lets the next read load it.
    void programSettings(const std::string& lines)
    {
        write("prog/Clavora.ini", lines);
        resetSettingsStores();
    }
    using SettingsEnv::dir;
};
