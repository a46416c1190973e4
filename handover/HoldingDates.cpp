/*
 * Compares an order's date with the day the holding it ends began, and builds the texts that
 * report a conflict. DatedBeforeEndedHolding decides, EndedHoldingLine gives a line for one key,
 * and the question and reason functions join such lines to the numbered text. CR characters divide
 * these texts and mark where the statement stops.
 */
#include "handover/HoldingDates.h"

#include "foundation/DateUnit.h"
#include "foundation/LngUnit.h"
#include "handover/TransferTexts.h"
#include "store/MiniDBUnit.h"
#include "store/TypesUnit.h"

namespace
{

// "Das Datum liegt vor dem Beginn des Schlüsselbesitzes, der damit endet.#13#Trotzdem fortsetzen? (nicht
// empfohlen)", in the words of the deadline question.
constexpr int kTextDatedBeforeHolding = 278;

std::string questionText()
{
    std::string text = lngNumberedText(kTextDatedBeforeHolding);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

} // namespace

TPackedDate EndedHoldingDate(const TTransferOrder& order)
{
    return transfer::endsHolding(order.Kind) ? textToPackedDate(order.PrevDateText, true) : 0;
}

bool DatedBeforeEndedHolding(const TTransferOrder& order, TPackedDate date)
{
    const TPackedDate began = EndedHoldingDate(order);
    // A 0 on either side means no known date and gives false; without the check on date, 0 would
    // count as earlier than every holding.
    return began > 0 && date > 0 && date < began;
}

std::string EndedHoldingLine(const TTransferOrder& order, std::int64_t key)
{
    return KeyDayLine(key != 0 ? key : order.Key, EndedHoldingDate(order));
}

std::string KeyDayLine(std::int64_t key, TPackedDate day)
{
    const std::string dayText = gPackedDateToText ? gPackedDateToText(day) : packedDateToIsoText(day);
    const TMiniDB* db = transfer::openDatabase();
    const std::string name = db && key != 0 ? db->getDisplayName(static_cast<std::int32_t>(key)) : std::string();
    return name.empty() ? dayText : name + ": " + dayText;
}

std::string DatedBeforeHoldingQuestion(const std::string& lines)
{
    return WithLinesBeforeQuestion(questionText(), lines);
}

std::string DatedBeforeHoldingReason(const std::string& lines)
{
    const std::string text = questionText();
    // Without a CR, find gives npos and substr keeps the whole text.
    const std::string statement = text.substr(0, text.find('\r'));
    return statement.empty() ? lines : statement + "\r" + lines;
}

std::string WithLinesBeforeQuestion(std::string text, const std::string& lines)
{
    if (lines.empty())
        return text;
    // The last CR precedes the question: "A\rB" with lines "x" becomes "A\rx\rB".
    const std::size_t last = text.rfind('\r');
    if (last == std::string::npos)
        return text.empty() ? lines : text + "\r" + lines;
    text.insert(last, "\r" + lines);
    return text;
}
