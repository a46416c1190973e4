// Values read from the program's settings at start-up: the ANSI code page and the mask of protected strings.
#include "SettingsEnv.h"

#include "foundation/CipherSettings.h"
#include "foundation/CodePageSetting.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ProtectedString.h"
#include "platform/CodePage.h"

#include <ostream>

namespace
{

// Runs each test with a scripted dialog host in place, so that messages the settings code raises
// land in dialogs.requests().
class StartupSettings : public SettingsEnv
{
protected:
    // Code page and mask are globals: without this reset a page of 1250 set by one test would
    // change how the next one reads its text.
    void TearDown() override
    {
        gAnsiCodePage = kCodePageWindows1252;
        setProtectedStringMask(kDefaultProtectedStringMask);
        SettingsEnv::TearDown();
    }
    TScriptedDialogHost dialogs;
    // Declared after dialogs, whose address it takes, and so destroyed before it.
    TScopedDialogHost scoped{&dialogs};
};

TEST_F(StartupSettings, CodePageComesFromTheProgramSettingsFile)
{
    gAnsiCodePage = kCodePageUtf8; // whatever an earlier start left
    EXPECT_TRUE(applyCodePageSetting());
    EXPECT_EQ(gAnsiCodePage, kCodePageWindows1252) << "the default without a value";

    // The byte E8 is "è" in Windows-1252 (UTF-8 C3 A8) and "č" in Windows-1250 (C4 8D), so one
    // file shows which page decoded it.
    write("prog/Clavora.ini", "CodePage=1250\r\nStation=Kl\xE8\r\n");
    resetSettingsStores();
    EXPECT_EQ(getSettingValue(0, "Station"), "Kl\xC3\xA8") << "read before the page is known";
    EXPECT_TRUE(applyCodePageSetting());
    EXPECT_EQ(gAnsiCodePage, 1250);
    // The test resets no stores in between: applying a new page must itself make values already
    // read be decoded anew.
    EXPECT_EQ(getSettingValue(0, "Station"), "Kl\xC4\x8D") << "read again in Windows-1250";
    EXPECT_TRUE(dialogs.requests().empty());
}

// Zero can mark refusal because the setting "0" is refused as well.
struct CodePageCase {
    const char* value;
    std::uint16_t codePage; // 0: refused
};

// GoogleTest finds this by argument-dependent lookup and names the failing case by its setting.
void PrintTo(const CodePageCase& c, std::ostream* os)
{
    *os << '"' << c.value << '"';
}

class CodePageValues : public StartupSettings, public testing::WithParamInterface<CodePageCase>
{
};

TEST_P(CodePageValues, SupportedPagesAreTakenOthersRefusedWithAMessage)
{
    PgmParams() = TPgmParams({std::string("CodePage=") + GetParam().value});
    const bool refused = GetParam().codePage == 0;
    EXPECT_EQ(applyCodePageSetting(), !refused);
    EXPECT_EQ(gAnsiCodePage, refused ? kCodePageWindows1252 : GetParam().codePage);
    if (!refused) {
        EXPECT_TRUE(dialogs.requests().empty());
        return;
    }
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    // The message has to quote the refused value and name the page used instead.
    EXPECT_NE(dialogs.last().text.find(std::string("\"") + GetParam().value + "\""), std::string::npos)
        << dialogs.last().text;
    EXPECT_NE(dialogs.last().text.find("1252"), std::string::npos) << dialogs.last().text;
}

// "1250x" starts with a supported number, so the whole value must be parsed. 99999 does not fit 16
// bits and must not wrap to 34463.
INSTANTIATE_TEST_SUITE_P(Values, CodePageValues,
                         testing::Values(CodePageCase{"1252", 1252}, CodePageCase{"1251", 1251},
                                         CodePageCase{"28605", 28605}, CodePageCase{"65001", kCodePageUtf8},
                                         CodePageCase{"42", 0}, CodePageCase{"0", 0}, CodePageCase{"65000", 0},
                                         CodePageCase{"1200", 0}, CodePageCase{"99999", 0}, CodePageCase{"1250x", 0},
                                         CodePageCase{"windows-1250", 0}));

TEST_F(StartupSettings, ProtectedStringMaskComesFromTheSettingOnlyWhenWellFormed)
{
    EXPECT_TRUE(applyProtectedStringMaskSetting());
    EXPECT_EQ(protectedStringMask(), kDefaultProtectedStringMask);

    write("prog/Clavora.ini", "ProtectedStringMask=01020304\r\n");
    resetSettingsStores();
    EXPECT_TRUE(applyProtectedStringMaskSetting());
    EXPECT_EQ(protectedStringMask(), 0x01020304u);
    // The first eight digits are the mask with the leading 1 worked in: 01020304 becomes 01020305.
    EXPECT_EQ(protectString(1, "A", false).substr(0, 8), "01020305");

    // Nine digits exceed 32 bits; a prefix, a sign or an inner blank is what a lenient number
    // parser would let through.
    for (const char* bad : {"xyz", "123456789", "0x12", "-1", "12 34"}) {
        // Set anew each round, so one value wrongly taken does not fail those after it.
        setProtectedStringMask(kDefaultProtectedStringMask);
        PgmParams() = TPgmParams({std::string("ProtectedStringMask=") + bad});
        EXPECT_FALSE(applyProtectedStringMaskSetting()) << bad;
        EXPECT_EQ(protectedStringMask(), kDefaultProtectedStringMask) << bad;
    }
}

} // namespace
