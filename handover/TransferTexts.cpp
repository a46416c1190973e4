/*
 * Supplies the handover sources with message texts, small conversions and a write access on a
 * freshly loaded database. The unit's own texts come from a table built in, the shared ones from
 * lngNumberedText, and both pass through withBreaks.
 */
#include "handover/TransferTexts.h"

#include "foundation/LngUnit.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/TypesUnit.h"

#include <charconv>

namespace transfer
{

namespace
{

TLngUnitTexts& transferUnitTexts()
{
    // Built on the first call and shared by later ones. The literals are split after an umlaut
    // because a hex escape would swallow a following "b" or "c" as a further digit.
    static TLngUnitTexts table(
        "TransferUnit",
        {
            {kKeyNotActive, "Der Schl\xC3\xBCssel \"%1\" wurde inzwischen gel\xC3\xB6scht.#13#Die \xC3\x9C"
                            "bergabe wurde nicht ausgef\xC3\xBChrt."},
            {kHoldingGone, "Der Besitz von \"%1\", der zur\xC3\xBC"
                           "ckgebucht werden soll, besteht nicht mehr oder ist kleiner als die St\xC3\xBC"
                           "ckzahl.#13#Er wurde vielleicht an einem anderen Arbeitsplatz ge\xC3\xA4ndert. Die "
                           "\xC3\x9C"
                           "bergabe wurde nicht ausgef\xC3\xBChrt."},
            {kQuantityBelowOne, "Die St\xC3\xBC"
                                "ckzahl muss mindestens 1 sein.#13#Die \xC3\x9C"
                                "bergabe wurde nicht ausgef\xC3\xBChrt."},
        });
    return table;
}

} // namespace

std::string withBreaks(std::string text)
{
    // The search resumes just past the CR put in, so adjacent placeholders are all found:
    // "A#13##13#B" becomes A, CR, CR, B.
    for (std::size_t pos = text.find("#13#"); pos != std::string::npos; pos = text.find("#13#", pos + 1))
        text.replace(pos, 4, "\r");
    return text;
}

std::string numberedWithBreaks(int n)
{
    return withBreaks(lngNumberedText(n));
}

bool endsHolding(std::int32_t kind)
{
    return kind == tmReturn || kind == tmLost || kind == tmFound || kind == tmNotDamaged;
}

std::string TransferText(int n)
{
    return withBreaks(transferUnitTexts().text(n));
}

std::string TransferTextParam(int n, std::string_view param)
{
    return withBreaks(transferUnitTexts().text1(n, param));
}

TMiniDB* openDatabase()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

TFreshWriteAccess::TFreshWriteAccess() : m_db(openDatabase())
{
    if (!m_db)
        return;
    m_access.emplace(*m_db);
    // The reload has to wait for the access: before it is held, another workstation could still
    // save after the reload.
    if (!m_access->held()) {
        ShowFileAccessBlockedMsg();
        return;
    }
    (void)m_db->reloadDB();
}

void TFreshWriteAccess::end()
{
    if (m_access)
        m_access->end();
}

std::int64_t numberOrZero(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that doesn't fit, so p must have reached the end:
    // "-12" gives -12, while "12a", "+5", an empty text and an overflow give 0.
    return ec == std::errc() && p == end ? value : 0;
}

} // namespace transfer
