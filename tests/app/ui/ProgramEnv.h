#pragma once
// The common ground of the tests that start the real program: every folder installed, the shipped system files
// beside the program, a German locale, an empty data folder "data" (base), and the languages, locale and program
// globals put back afterwards. The write-access lock objects start afresh too: a program run keeps the lock of its
// first client as the one for shared files outside a client (a process that ended would drop it), and a later test
// in this process would take the lock file in a folder gone with its test.
#include "tests/foundation/SettingsEnv.h"
#include "support/TestPaths.h"

#include "app/Subsystems.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/ProcessStart.h"
#include "shell/FileSections.h"
#include "shell/StartModes.h"
#include "store/AccessProtectUnit.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ProgramEnv : public SettingsEnv
{
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        resetAccessProtectionsForTesting();
        InstallSubsystems();
        m_languages = {gLngEnv->currentLanguage(), gLngEnv->secondLanguage(), gLngEnv->userLanguage()};
        // The program runs in its source language, German, whatever the machine's locale.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            m_locale.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::setenv(name, "de_DE.UTF-8", 1);
        }
        // The shipped system files beside the program, as the build puts them.
        std::filesystem::copy(std::filesystem::path(CLAVORA_SOURCE_DIR) / "data" / "System",
                              std::filesystem::path(programFolder) / "System",
                              std::filesystem::copy_options::recursive);
        base = dir("data") + "/";
        resetClientRegister();
        runFlags() = {};
        // The program's sections are looked up beside this test's program file.
        resetProgramFileSections();
    }

    void TearDown() override
    {
        resetClientRegister();
        runFlags() = {};
        resetProgramFileSections();
        // The next program of this process carries its own language to the instances it starts.
        SetInstanceLanguage({});
        for (const auto& [name, value] : m_locale) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        readUserLanguage();
        // The language file stays loaded: the later tests of this process keep reading the German texts they read
        // before it was.
        gLngEnv->setCurrentLanguage(m_languages[0] == lngNone ? lngGerman : m_languages[0]);
        gLngEnv->setSecondLanguage(m_languages[1]);
        gLngEnv->setUserLanguage(m_languages[2]);
        resetAccessProtectionsForTesting();
        SettingsEnv::TearDown();
    }

    std::string base;

private:
    std::array<TLngId, 3> m_languages{};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_locale;
};
