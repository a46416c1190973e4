#pragma once
// Checks that the shipped language file translates every text of a unit's text table.
#include "foundation/LngEnvironment.h"
#include "support/TestPaths.h"
#include "foundation/LngUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testsupport
{

// The shipped language file, loaded into env; false when it cannot be read.
inline bool loadShippedLanguageFile(TLngEnvironment& env)
{
    return env.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false) != nullptr;
}

// The shipped language file in the language given, as the program's environment while the object lives.
class TScopedShippedLanguage
{
public:
    explicit TScopedShippedLanguage(TLngId language) : m_saved(gLngEnv)
    {
        m_loaded = loadShippedLanguageFile(m_env);
        m_env.setCurrentLanguage(language);
        gLngEnv = &m_env;
    }
    ~TScopedShippedLanguage() { gLngEnv = m_saved; }
    TScopedShippedLanguage(const TScopedShippedLanguage&) = delete;
    TScopedShippedLanguage& operator=(const TScopedShippedLanguage&) = delete;
    bool loaded() const { return m_loaded; }
    void switchTo(TLngId language) { m_env.setCurrentLanguage(language); }

private:
    TLngEnvironment m_env;
    TLngEnvironment* m_saved;
    bool m_loaded = false;
};

// Every non-empty text of the registered table named section has an English translation in env.
inline void expectTableTranslated(TLngEnvironment& env, std::string_view section)
{
    ASSERT_NE(gTextTables, nullptr);
    bool found = false;
    for (const auto& table : *gTextTables) {
        if (table->text(0) != section)
            continue;
        found = true;
        for (int i = 1; i < table->count(); ++i) {
            if (table->text(i).empty())
                continue;
            const TLngStrRec english = env.translateTo(table->text(i), lngGerman, lngEnglish, lngEnglish);
            EXPECT_EQ(english.Lng, lngEnglish) << section << " " << table->number(i) << ": " << table->text(i);
        }
    }
    EXPECT_TRUE(found) << section;
}

} // namespace testsupport
