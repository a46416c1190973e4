#pragma once
// The process's font index made from a font folder of the test's own (the "FontFolders" switch), with its index
// file in the test's folder too; the real index comes back at the end.
#include "foundation/PgmParams.h"
#include "render/FontCache.h"

#include <cstdlib>
#include <optional>
#include <string>

class FontFolderScope
{
public:
    FontFolderScope(const std::string& folder, const std::string& cacheHome)
    {
        const char* saved = std::getenv("XDG_CACHE_HOME");
        m_savedCacheHome = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        m_savedParams = PgmParams();
        PgmParams().ParamReplaceValue(kFontFoldersSetting, folder, false);
        resetSystemFontCache();
    }
    ~FontFolderScope()
    {
        PgmParams() = m_savedParams;
        if (m_savedCacheHome)
            ::setenv("XDG_CACHE_HOME", m_savedCacheHome->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        resetSystemFontCache();
    }
    FontFolderScope(const FontFolderScope&) = delete;
    FontFolderScope& operator=(const FontFolderScope&) = delete;

private:
    TPgmParams m_savedParams;
    std::optional<std::string> m_savedCacheHome;
};
