#pragma once
// The core model over a private database: MainDB points at the test's database with the program's name builders
// and list formatters, and the UI language is fixed (German unless a test switches).
#include "RecordTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/LngUnit.h"
#include "store/UnitCV100.h"

#include <string>

// Swaps in a language environment of its own, optionally with the shipped language file.
class LanguageScope
{
public:
    explicit LanguageScope(TLngId language, bool withShippedFile = false) : m_saved(gLngEnv)
    {
        if (withShippedFile)
            (void)m_env.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false);
        m_env.setUserLanguage(language);
        m_env.setCurrentLanguage(language);
        gLngEnv = &m_env;
    }
    ~LanguageScope() { gLngEnv = m_saved; }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
    TLngEnvironment& env() { return m_env; }

private:
    TLngEnvironment* m_saved;
    TLngEnvironment m_env;
};

class CoreModelTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        InstallKindFormatters(db);
        openEmpty();
        MainDB = &db;
        for (std::string& w : CoreWords)
            w.clear();
        PersonsTermSetting.clear();
        PersonsDeptTermSetting.clear();
        ResetViewSort();
        InitCoreWords();
    }
    void TearDown() override
    {
        MainDB = nullptr;
        ResetViewSort();
        RecordTest::TearDown();
    }

    std::int32_t named(std::uint8_t kind, const std::string& name, const std::string& second = {})
    {
        return db.newNamedRecord(kind, name, second);
    }
    std::int32_t inSystem(std::uint8_t kind, const std::string& name, std::int32_t keySystem)
    {
        const std::int32_t id = named(kind, name);
        db.setKeySystem(id, keySystem);
        return id;
    }

    LanguageScope language{lngGerman};
};
