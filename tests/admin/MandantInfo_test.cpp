// The client information's running number (shown as the next number, stored as the last used one) and the tab
// wording stored per kind and language.
#include "AdminFixture.h"

#include "admin/MandantInfoUnit.h"
#include "store/KindWords.h"
#include "store/MiniDBTexts.h"

namespace
{

using namespace admintest;

// Saves and loads the client information through the program's own functions and then reads the
// result from a newly opened database, so the stored values are checked as they reached the file.
// Refused input and refused write access are checked by the messages they raise as well as by what
// is stored. The tab wording is stored and read back kind by kind.
class MandantInfoTest : public AdminFixture
{
protected:
    std::string settingOf(const char* field)
    {
        auto other = reopened();
        const std::int32_t settings = other->getSettingsRecord(false);
        return settings ? other->getField(settings, field) : std::string("<none>");
    }
};

TEST_F(MandantInfoTest, TheStoredNumberShowsAsTheNextAndIsStoredBackAsTheLastUsed)
{
    const std::int32_t settings = db.getSettingsRecord(true);
    db.setField(settings, "FormSeqNo", "41");
    db.setField(settings, "MandantName", "Werk Nord");
    db.flushCacheAndSaveDB();
    TMandantInfo info;
    ASSERT_TRUE(LoadMandantInfo(info));
    // 41 is the last used number, so the next is 42, padded to four digits.
    EXPECT_EQ(info.nextNumber, "0042");
    EXPECT_EQ(info.name, "Werk Nord");
    info.branch = "  7 ";
    ASSERT_TRUE(SaveMandantInfo(info));
    // The unchanged 0042 goes back as 42 - 1 = 41, so loading and saving without an edit uses up
    // no number.
    EXPECT_EQ(settingOf("FormSeqNo"), "41");
    EXPECT_EQ(settingOf("MandantBranch"), "7");
    info.nextNumber = " 1 ";
    ASSERT_TRUE(SaveMandantInfo(info));
    // Blanks are trimmed before the number is read, and the lowest accepted number, 1, is stored
    // as 0.
    EXPECT_EQ(settingOf("FormSeqNo"), "0");
}

TEST_F(MandantInfoTest, AFreshClientShowsOneWithoutMakingTheSettingsRecord)
{
    TMandantInfo info;
    ASSERT_TRUE(LoadMandantInfo(info));
    EXPECT_EQ(info.nextNumber, "0001");
    EXPECT_EQ(settingOf("FormSeqNo"), "<none>");
}

TEST_F(MandantInfoTest, ANumberBelowOneOrWithLettersIsRefused)
{
    for (const char* bad : {"12a", "0", "-3", ""}) {
        TMandantInfo info{"X", "", bad};
        EXPECT_FALSE(SaveMandantInfo(info)) << bad;
    }
    // One message per refused value, four in a row, and the name given with them is not stored
    // either.
    EXPECT_EQ(errors(), std::vector<std::string>(4, "Die nächste Laufnummer muss eine Zahl ab 1 aufwärts sein."));
    EXPECT_EQ(settingOf("MandantName"), "<none>");
}

TEST_F(MandantInfoTest, RefusedWriteAccessStoresNothing)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    // The open "begin" of the second station holds the write access during both calls below, and
    // loading is refused just like saving.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    TMandantInfo info;
    EXPECT_FALSE(LoadMandantInfo(info));
    EXPECT_FALSE(SaveMandantInfo({"X", "", "5"}));
    EXPECT_EQ(errors(), std::vector<std::string>(2, MiniDBText(15)));
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(MandantInfoTest, TabWordingIsStoredForBuildingsDoorsAndHoldersOnly)
{
    EXPECT_FALSE(StoreTabWording(4, "Schlüsselchen", "Schlüsselchen"));
    EXPECT_FALSE(LoadKindNames(4, "de").found);
    for (std::uint8_t kind : {2, 3, 5}) {
        ASSERT_TRUE(StoreTabWording(kind, " Haus ", " Häuser "));
        const TKindNames names = LoadKindNames(kind, "de");
        EXPECT_EQ(names.singular, "Haus");
        EXPECT_EQ(names.plural, "Häuser");
    }
    // Two empty words remove the stored wording, so the lookup finds nothing afterwards.
    ASSERT_TRUE(StoreTabWording(3, "", ""));
    EXPECT_FALSE(LoadKindNames(3, "de").found);
}

} // namespace
