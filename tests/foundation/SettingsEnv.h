/*
 * Saves the process-wide state a settings test touches, replaces it, and puts it back when the
 * test ends. Tests name files relative to the temporary folder and may change gPgmSet, the
 * parameters or the mode flags freely, since TearDown runs even after a failed assertion. The
 * stores are reset at both ends, so values loaded by one test do not reach another.
 */
#pragma once
// A sandboxed installation for one test: HOME, the XDG folders, the machine-wide roots, the program folder, the
// command line and the user name all point into a temporary folder, and the settings stores start empty.
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/SettingsFiles.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class SettingsEnv : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(name);
            // Copied into a string because a later setenv may invalidate the pointer from getenv.
            // The nullopt records a variable that was not set, so that TearDown removes it instead
            // of leaving it empty.
            m_savedEnv.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        m_savedPgmSet = gPgmSet;
        m_savedParams = PgmParams();
        home = dir("home");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir("home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir("home/.local/share").c_str(), 1);
        setCommonFolderRoots(dir("etc/xdg"), dir("var/lib"));
        // dir() returns no trailing "/", yet file names are appended straight to the program
        // folder, so the slash is added here.
        programFolder = dir("prog") + "/";
        gPgmSet.programFile = programFolder + "clavora";
        gPgmSet.programFileFolder = programFolder;
        gPgmSet.programFolder = programFolder;
        gPgmSet.registryKey = "\\Software\\Olvar\\Clavora";
        gPgmSet.dataPath.clear();
        gPgmSet.languageFileBesideProgram = false;
        // PgmParams() yields a reference; assigning to the call replaces the command line that the
        // tested code reads.
        PgmParams() = TPgmParams();
        // This name takes the place of *UserName* in path settings, as in "sub/anna".
        setWindowsUserNameForTesting("anna");
        SandboxMode = false;
        TimeTravelActive = false;
        resetSettingsStores();
    }

    void TearDown() override
    {
        resetSettingsStores();
        SandboxMode = false;
        TimeTravelActive = false;
        setWindowsUserNameForTesting(std::nullopt);
        PgmParams() = m_savedParams;
        gPgmSet = m_savedPgmSet;
        setCommonFolderRoots({}, {});
        for (const auto& [name, value] : m_savedEnv) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // A folder below the test's temporary folder, made when missing; no trailing "/".
    std::string dir(const std::string& relative) const
    {
        const std::filesystem::path p = m_temp.path() / relative;
        std::filesystem::create_directories(p);
        return p.string();
    }
    // Creates nothing, unlike dir(), so a test can name a file that is expected not to exist.
    std::string path(const std::string& relative) const { return (m_temp.path() / relative).string(); }
    // Missing parent folders are made first, so a test may write at any depth without preparing
    // it.
    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        testsupport::writeFileBytes(path(relative), bytes);
    }
    std::string read(const std::string& relative) const { return testsupport::readFileBytes(path(relative)); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

    std::string home;
    std::string programFolder;

private:
    // Belongs to the fixture object, which outlives TearDown, so paths into the folder stay valid
    // while the state is restored.
    testsupport::TempDir m_temp;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
    TPgmSet m_savedPgmSet;
    TPgmParams m_savedParams;
};
