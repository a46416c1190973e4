// The font index: TrueType files by family, bold and italic, aliases for the Windows families, the folders and
// aliases from the settings.
#include "FontTestFonts.h"
#include "foundation/SettingsEnv.h"
#include "render/FontStoreUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// What the index file keeps stands for the file's own names as long as the file has its size and time; a new,
// changed or removed file is read again or dropped, and an index in another form is ignored.
TEST(FontCacheIndex, LaterCachesTakeUnchangedFilesFromTheIndex)
{
    testsupport::TempDir temp;
    namespace fs = std::filesystem;
    const fs::path fonts = temp.path() / "fonts";
    fs::create_directories(fonts);
    fs::copy_file(kDejaVuFolder + "/DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
    fs::copy_file(kLiberationFolder + "/LiberationSans-Regular.ttf", fonts / "LiberationSans-Regular.ttf");
    const std::string index = temp.file("cache/clavora/font-index.txt");
    const auto familyFound = [&](const char* family) {
        TFontCache cache(TFontCacheConfig{{fonts.string()}, {}});
        cache.setIndexFile(index);
        return cache.find(family, false, false) != nullptr;
    };

    EXPECT_TRUE(familyFound("DejaVu Sans"));
    std::string text = testsupport::readFileBytes(index);
    ASSERT_NE(text.find("\tDejaVu Sans\t"), std::string::npos) << text;
    // The index is believed without opening the file: a name written into it is what the next cache finds.
    const std::size_t at = text.find("\tDejaVu Sans\t");
    text.replace(at, 13, "\tIndexed Sans\t");
    testsupport::writeFileBytes(index, text);
    EXPECT_TRUE(familyFound("Indexed Sans"));
    EXPECT_FALSE(familyFound("DejaVu Sans"));

    // A newer file time makes the file be read again, and the index follows.
    const fs::path dejaVu = fonts / "DejaVuSans.ttf";
    fs::last_write_time(dejaVu, fs::last_write_time(dejaVu) + std::chrono::hours(1));
    EXPECT_TRUE(familyFound("DejaVu Sans"));
    EXPECT_EQ(testsupport::readFileBytes(index).find("Indexed Sans"), std::string::npos);

    fs::remove(fonts / "LiberationSans-Regular.ttf");
    EXPECT_FALSE(familyFound("Liberation Sans"));
    EXPECT_EQ(testsupport::readFileBytes(index).find("LiberationSans"), std::string::npos);

    testsupport::writeFileBytes(index, "something else\nDejaVuSans.ttf\t1\t2\tWrong\tRegular\t0\t0\n");
    EXPECT_TRUE(familyFound("DejaVu Sans"));
    EXPECT_FALSE(familyFound("Wrong"));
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
