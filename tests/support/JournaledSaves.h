#pragma once
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBUnit.h"
#include "store/TimeBackUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The history log and a change log on the client while it lives: a save then carries its lines through the
// journal beside the data file, which a test can make unwritable (a folder under its name) to have the save refused.
class TJournaledSaves
{
public:
    TJournaledSaves(TMiniDB& db, const std::string& folder) : m_journal(db.fileName() + ".wph")
    {
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder + "/");
        EXPECT_NE(startTimeback(db, folder + "/TimeTravel/"), nullptr);
    }
    ~TJournaledSaves()
    {
        std::filesystem::remove(m_journal);
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
    }
    TJournaledSaves(const TJournaledSaves&) = delete;
    TJournaledSaves& operator=(const TJournaledSaves&) = delete;

    void refuse() { std::filesystem::create_directory(m_journal); }
    void allow() { std::filesystem::remove(m_journal); }

private:
    std::string m_journal;
};
