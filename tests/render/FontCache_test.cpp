// The font index: TrueType files by family, bold and italic, aliases for the Windows families, the folders and
// aliases from the settings.
#include "FontTestFonts.h"
#include "foundation/SettingsEnv.h"
#include "render/FontStoreUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace
{

std::string fileOf(const TFontCacheEntry* entry)
{
    return entry ? std::filesystem::path(entry->fileName).filename().string() : std::string("(none)");
}

struct FamilyCase {
    const char* value;
    const char* family;
};

class FindFontFamily : public testing::TestWithParam<FamilyCase>
{
};

TEST_P(FindFontFamily, FirstInstalledFamilyAsTheFontSpellsIt)
{
    auto cache = makeTestFontCache();
    EXPECT_EQ(findFontFamily(GetParam().value, *cache), GetParam().family) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Lists, FindFontFamily,
                         testing::ValuesIn(std::vector<FamilyCase>{
                             {"'Times New Roman', Arial", "Liberation Serif"},
                             {"NoSuch, Arial", "Liberation Sans"},
                             {"Helvetica", "Liberation Sans"},
                             {"\"Courier New\"", "Liberation Mono"},
                             {"Courier", "Liberation Mono"},
                             {"Times", "Liberation Serif"},
                             {" , 'dejavu sans' , Arial", "DejaVu Sans"},
                             {"'DejaVu Serif", "DejaVu Serif"},
                             {"NoSuch, 'Other one'", ""},
                             {"", ""},
                         }));

TEST(FontCache, BoldAndItalicFindTheirOwnFiles)
{
    auto cache = makeTestFontCache();
    EXPECT_EQ(fileOf(cache->find("Liberation Sans", false, false)), "LiberationSans-Regular.ttf");
    EXPECT_EQ(fileOf(cache->find("Liberation Sans", true, false)), "LiberationSans-Bold.ttf");
    EXPECT_EQ(fileOf(cache->find("Liberation Sans", false, true)), "LiberationSans-Italic.ttf");
    EXPECT_EQ(fileOf(cache->find("Arial", true, true)), "LiberationSans-BoldItalic.ttf");
    EXPECT_EQ(fileOf(cache->find("Times New Roman", true, true)), "LiberationSerif-BoldItalic.ttf");
    // Condensed and ExtraLight files carry the family name "DejaVu Sans" too; the plain faces win.
    EXPECT_EQ(fileOf(cache->find("DejaVu Sans", false, false)), "DejaVuSans.ttf");
    EXPECT_EQ(fileOf(cache->find("DejaVu Sans", true, true)), "DejaVuSans-BoldOblique.ttf");
    // A family without an italic face gives none; the fallback is the font's business, not the index's.
    EXPECT_EQ(cache->find("DejaVu Math TeX Gyre", false, true), nullptr);
    EXPECT_EQ(cache->findExact("Arial", false, false), nullptr);
}

TEST(FontCache, AliasFallsToTheNextInstalledFamily)
{
    auto cache = makeTestFontCache({kDejaVuFolder});
    EXPECT_EQ(findFontFamily("Arial", *cache), "DejaVu Sans");
    // Times has no second choice in the default table.
    EXPECT_EQ(findFontFamily("Times New Roman", *cache), "");
}

TEST(FontCache, AliasTableParsing)
{
    const TFontAliases aliases = parseFontAliases(" Arial = A1 , A2 ;broken; =X; Y= ;Times=T1");
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0].first, "Arial");
    EXPECT_EQ(aliases[0].second, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(aliases[1].first, "Times");
}

using FontSettings = SettingsEnv;

TEST_F(FontSettings, FoldersAndAliasesComeFromTheSettings)
{
    write("prog/Clavora.ini",
          "FontFolders=" + kDejaVuFolder + " ; /no/such/folder\r\nFontAliases=Arial=DejaVu Serif\r\n");
    TFontCache cache(fontCacheConfigFromSettings());
    EXPECT_EQ(cache.config().folders, (std::vector<std::string>{kDejaVuFolder, "/no/such/folder"}));
    EXPECT_EQ(findFontFamily("Arial", cache), "DejaVu Serif");
    EXPECT_EQ(findFontFamily("Liberation Sans", cache), "");
}

TEST_F(FontSettings, DefaultsAreTheSystemFoldersAndTheProgramsOwn)
{
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::optional<std::string> saved = dataDirs ? std::optional<std::string>(dataDirs) : std::nullopt;
    ::unsetenv("XDG_DATA_DIRS");
    const TFontCacheConfig config = fontCacheConfigFromSettings();
    if (saved)
        ::setenv("XDG_DATA_DIRS", saved->c_str(), 1);
    const auto has = [&](const std::string& folder) {
        return std::find(config.folders.begin(), config.folders.end(), folder) != config.folders.end();
    };
    EXPECT_TRUE(has("/usr/share/fonts"));
    EXPECT_TRUE(has(home + "/.local/share/fonts"));
    EXPECT_TRUE(has(programFolder + "System/Fonts"));
    ASSERT_EQ(config.aliases.size(), 6u);
    EXPECT_EQ(config.aliases[0].second, (std::vector<std::string>{"Liberation Sans", "DejaVu Sans"}));

    // A font in the program's own folder is found.
    std::filesystem::create_directories(programFolder + "System/Fonts");
    std::filesystem::copy_file(kDejaVuFolder + "/DejaVuMathTeXGyre.ttf", programFolder + "System/Fonts/Own.ttf");
    TFontCache cache(TFontCacheConfig{{programFolder + "System/Fonts"}, {}});
    const TFontCacheEntry* own = cache.find("DejaVu Math TeX Gyre", false, false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->fileName, programFolder + "System/Fonts/Own.ttf");
}

} // namespace
