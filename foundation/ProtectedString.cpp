/*
 * Packs a number and a short text into checked hex digits and reads them back. unprotectString
 * undoes protectString in reverse order: unscramble, verify and strip the checksum, compare the
 * head, decode the rest. Both use the current mask, so a mask from the settings must be applied
 * before strings written with it are read.
 */
#include "foundation/ProtectedString.h"

#include "foundation/CipherSettings.h"
#include "foundation/NumberParse.h"
#include "foundation/Scramble.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"

#include <charconv>

std::string protectString(std::uint32_t number, std::string_view text, bool scramble)
{
    if (text.empty())
        return {};
    const std::uint32_t head = number ^ protectedStringMask();
    std::string bytes(4, '\0');
    // Highest byte first, so the head reads as a plain hex number: 1 under the mask 35E10962 gives
    // 35E10963.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((head >> (24 - 8 * i)) & 0xFFu);
    bytes.append(text);
    std::string result = appendChecksum(hexEncodeStr(bytes));
    if (scramble)
        result = shiftScramble(result);
    return result;
}

bool unprotectString(std::uint32_t number, std::string& text, bool scrambled)
{
    if (text.empty())
        return true;
    // Eight head digits and two checksum digits are the least a protected string can have.
    if (text.size() < 10)
        return false;
    if (scrambled)
        shiftUnscrambleInPlace(text);
    if (!verifyAndStripChecksum(text))
        return false;
    if (number != 0) {
        const std::uint32_t head = hexToInt(text.data(), 8);
        if ((head ^ protectedStringMask()) != number)
            return false;
    }
    // A head without text is valid; it is handled here because an empty decoding result counts as
    // failure below.
    if (text.size() == 8) {
        text.clear();
        return true;
    }
    text = hexDecodeStr(std::string_view(text).substr(8));
    return !text.empty();
}

bool applyProtectedStringMaskSetting()
{
    const std::string value = trimStr(getSettingValue(0, kProtectedStringMaskSetting));
    if (value.empty())
        return true;
    std::uint32_t mask = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mask, 16);
    // The whole value must be digits: in "0x12" parsing stops at the x, so the value is refused.
    if (ec != std::errc() || end != value.data() + value.size() || value.size() > 8) {
        logStatus(4, Status::ParameterError, "ProtectedString.applyProtectedStringMaskSetting()", "malformed value",
                  std::string(kProtectedStringMaskSetting));
        return false;
    }
    setProtectedStringMask(mask);
    return true;
}
