/*
 * Fills the shared word tables from the numbered core texts and maps key states and endpoints to
 * words and actions. InitCoreWords must run before the globals are read and after the two term
 * settings are set. It cuts semicolon lists into consecutive slots of CoreWords, from which some
 * endpoint words are then copied. KeyStateWord reads its text afresh at each call and needs no
 * such preparation.
 */
#include "store/CoreWords.h"

#include "foundation/StringCuts.h"
#include "store/CoreTexts.h"

#include <string_view>
#include <vector>

std::array<std::string, kCoreWordCount> CoreWords;
std::string ShowAllWord;
std::string ShowAllWordUpper;
std::string OfWord;
TLngStrRec PersonTerm;
TLngStrRec DepartmentTerm;
std::array<std::string, 8> EndpointWords;
std::string PersonsTermSetting;
std::string PersonsDeptTermSetting;

namespace
{

// The ";"-separated items of a text; missing items read as empty.
std::vector<std::string> splitItems(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(';', start);
        // Empty items keep their place: "a;;b" gives three items, and an empty text gives one
        // empty item.
        items.emplace_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return items;
}

void fillFrom(int text, int first, int count)
{
    const std::vector<std::string> items = splitItems(CoreText(text));
    // Surplus slots are cleared, so a rerun leaves no old words: text 47 has seven items, and
    // slots 8 to 12 become empty.
    for (int i = 0; i < count; ++i)
        CoreWords[first + i] = i < static_cast<int>(items.size()) ? items[i] : std::string();
}

TLngStrRec termOf(const std::string& setting, int fallbackText)
{
    if (!setting.empty())
        return TranslateFromGerman(setting);
    return CoreTextRec(fallbackText);
}

} // namespace

void InitCoreWords()
{
    ShowAllWord = CoreText(70);
    ShowAllWordUpper = upperCaseQuick(ShowAllWord);
    OfWord = " " + CoreText(97) + " ";

    PersonTerm = termOf(PersonsTermSetting, 63);
    DepartmentTerm = termOf(PersonsDeptTermSetting, 62);

    CoreWords[0] = "-";
    fillFrom(47, 1, 12);
    CoreWords[14].clear();
    fillFrom(46, kKeyTypeWordBase + 1, 9);

    // Only empty slots get a default such as "Anlage1"; names already there stay.
    for (int n = 1; n <= 3; ++n)
        if (CoreWords[kKeySystemWordBase + n].empty())
            CoreWords[kKeySystemWordBase + n] = CoreText(56) + std::to_string(n);

    EndpointWords[0] = CoreText(58);
    EndpointWords[1] = CoreText(59);
    EndpointWords[2] = CoreText(60);
    EndpointWords[3] = CoreText(60);
    EndpointWords[4] = TextHolder().Text;
    // Copied from the action words, so this must follow the filling from text 47.
    EndpointWords[5] = CoreWords[5];
    EndpointWords[6] = CoreWords[4];
    EndpointWords[7] = CoreText(85);
}

std::string KeyStateWord(int state)
{
    if (state < 1 || state > 6)
        return {};
    const std::vector<std::string> items = splitItems(CoreText(83));
    return state - 1 < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(state - 1)] : std::string();
}

int ActionOfCopyState(int endpointStatus)
{
    switch (endpointStatus) {
    case 4:
    case 7:
        return 2;
    case 5:
        return 5;
    case 6:
        return 4;
    // Zero selects the "-" in CoreWords[0].
    default:
        return 0;
    }
}
