/*
 * Reads and writes the client's name, branch and form number in the settings record, and passes
 * tab wordings on to the kind names. Loading and saving follow one order: take write access,
 * reload, then touch the record, so that the fields come from the current file and not from an
 * older copy in memory. The stored number is the last one used while the dialog's is the next, so
 * the two directions add and subtract 1.
 */
#include "admin/MandantInfoUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/KindWords.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <charconv>

namespace
{

constexpr int kTextBadNumber = 1;

TLngUnitTexts& mandantTexts()
{
    // Built on the first call and kept from then on, so the returned reference stays valid.
    static TLngUnitTexts table("MandantInfo",
                               {{kTextBadNumber, "Die nächste Laufnummer muss eine Zahl ab 1 aufwärts sein."}});
    return table;
}

// The whole text must be one number in range: "12" gives 12, while "", "+12", "12a", " 12" and an
// overflowing value give 0.
std::int64_t wholeInt64(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace

bool LoadMandantInfo(TMandantInfo& info)
{
    info = {};
    if (!MainDB || !MainDB->isOpen())
        return false;
    TWriteAccess access(*MainDB);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)MainDB->reloadDB();
    const std::int32_t settings = MainDB->getSettingsRecord(false);
    std::int64_t last = 0;
    if (settings != 0) {
        info.name = MainDB->getField(settings, "MandantName");
        info.branch = MainDB->getField(settings, "MandantBranch");
        // A missing or unreadable number counts as 0, so the next number offered is 1.
        last = wholeInt64(MainDB->getField(settings, "FormSeqNo"));
    }
    info.nextNumber = FormSeqNoText(last + 1);
    return true;
}

bool SaveMandantInfo(const TMandantInfo& info)
{
    // Checked before the database is touched, so a bad entry leaves the file and its lock alone.
    // Blanks are trimmed first because the parser accepts none.
    const std::int64_t number = wholeInt64(trimBlanks(info.nextNumber));
    if (number < 1) {
        (void)showError(mandantTexts().text(kTextBadNumber));
        return false;
    }
    if (!MainDB || !MainDB->isOpen())
        return false;
    TWriteAccess access(*MainDB);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)MainDB->reloadDB();
    const std::int32_t settings = MainDB->getSettingsRecord(true);
    if (settings == 0)
        return false;
    MainDB->setField(settings, "MandantName", trimBlanks(info.name));
    MainDB->setField(settings, "MandantBranch", trimBlanks(info.branch));
    // An entry of 12 is stored as 11, which loading shows as 12 again.
    MainDB->setIntField(settings, "FormSeqNo", number - 1);
    MainDB->flushCacheAndSaveDB();
    return true;
}

bool TabWordingEditable(std::uint8_t kind)
{
    return kind == 2 || kind == 3 || kind == 5;
}

bool StoreTabWording(std::uint8_t kind, const std::string& singular, const std::string& plural)
{
    const std::string code = lngCurrentLanguageCode();
    if (!TabWordingEditable(kind) || code.empty())
        return false;
    return SaveKindNames(kind, code, trimBlanks(singular), trimBlanks(plural));
}
