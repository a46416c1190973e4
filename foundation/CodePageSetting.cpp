/*
 * Turns the code page setting into gAnsiCodePage. The trimmed value is parsed and checked; an
 * empty one selects Windows-1252, and so does a refused one, which is also logged and reported to
 * the user.
 */
#include "foundation/CodePageSetting.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "platform/CodePage.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace
{

bool readCodePage(const std::string& value, std::uint16_t& codePage)
{
    // from_chars skips no blanks, takes no sign for this unsigned type and fails above 65535.
    // Comparing end refuses trailing characters, so "1252x" fails as well.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), codePage);
    return ec == std::errc() && end == value.data() + value.size() && codePage != 0 && codePage != kCodePageUtf7 &&
           codePage != kCodePageUtf16LE && isCodePageSupported(codePage);
}

} // namespace

bool applyCodePageSetting()
{
    const std::string value = trimStr(getSettingValue(0, kCodePageSetting));
    std::uint16_t codePage = kCodePageWindows1252;
    if (value.empty() || readCodePage(value, codePage)) {
        const bool changed = codePage != gAnsiCodePage;
        gAnsiCodePage = codePage;
        // The settings files were read before the page was known: read them again in it.
        if (changed)
            resetSettingsStores();
        return true;
    }
    // The constant is used here because codePage may by now hold a number that parsed but was
    // refused.
    gAnsiCodePage = kCodePageWindows1252;
    logStatus(4, Status::ParameterError, "CodePageSetting.applyCodePageSetting()", "unsupported code page",
              std::string(kCodePageSetting) + "=" + value);
    TLngStrRec text = lngGermanOrEnglish(
        "Die Codepage \"%1\" der Einstellung \"CodePage\" wird nicht unterstützt. Das Programm verwendet "
        "stattdessen Windows-1252 (1252).",
        "The code page \"%1\" of the setting \"CodePage\" is not supported. The program uses Windows-1252 (1252) "
        "instead.");
    (void)lngReplacePlaceholder(text.Text, "%1", value);
    (void)showError(text.Text);
    return false;
}
