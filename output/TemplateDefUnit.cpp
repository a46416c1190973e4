/*
 * Holds the value helpers for template definitions and moves their margins between text fields and
 * database records. Margins stay texts throughout, and an empty text stands for the default, which
 * reading and SetMargins fill in. Writing limits the numbers and drops unusable ones, so these
 * come back as defaults on the next read.
 */
#include "output/TemplateDefUnit.h"

#include "foundation/NumberParse.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <array>

namespace
{

constexpr std::size_t kMarginMaxLength = 7;

// The order left, right, top, bottom is shared with kDefaults and kMarginFields, which are used
// with the same index; changing one alone would swap margins.
std::array<std::string*, 4> fieldsOf(TPrintMargins& m)
{
    return {&m.MarginLeft, &m.MarginRight, &m.MarginTop, &m.MarginBottom};
}

std::array<const std::string*, 4> fieldsOf(const TPrintMargins& m)
{
    return {&m.MarginLeft, &m.MarginRight, &m.MarginTop, &m.MarginBottom};
}

} // namespace

void ResetTemplateDef(TTemplateDsRec& def, std::uint8_t dskind, std::int32_t transtype)
{
    def.id = 0;
    def.name.clear();
    def.useWord.clear();
    def.WordFN.clear();
    def.html.clear();
    def.dskind = dskind;
    def.transtype = transtype;
}

bool MarginsEqual(const TPrintMargins& a, const TPrintMargins& b)
{
    return a.MarginLeft == b.MarginLeft && a.MarginRight == b.MarginRight && a.MarginTop == b.MarginTop &&
           a.MarginBottom == b.MarginBottom;
}

bool TemplateDefsEqual(const TTemplateDsRec& a, const TTemplateDsRec& b)
{
    return MarginsEqual(a.margins, b.margins) && a.id == b.id && a.name == b.name && a.useWord == b.useWord &&
           a.WordFN == b.WordFN && a.HtmlStamp == b.HtmlStamp;
}

void DefaultMargins(TPrintMargins& margins)
{
    static constexpr std::array<const char*, 4> kDefaults = {"22", "15", "16", "16"};
    const auto fields = fieldsOf(margins);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->empty())
            *fields[i] = kDefaults[i];
}

std::string MarginText(std::int64_t millimetres)
{
    if (millimetres < 0)
        return {};
    return std::to_string(millimetres >= 100 ? 100 : millimetres);
}

// The parameters run top, right, bottom, left, unlike the struct. A negative value becomes empty
// and then its default: left -1 ends as "22".
void SetMargins(TPrintMargins& margins, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t left)
{
    margins.MarginTop = MarginText(top);
    margins.MarginRight = MarginText(right);
    margins.MarginBottom = MarginText(bottom);
    margins.MarginLeft = MarginText(left);
    DefaultMargins(margins);
}

TPrintMargins ReadMarginsOfRecord(std::int32_t recordId)
{
    TPrintMargins margins;
    if (MainDB && recordId > 0) {
        const auto fields = fieldsOf(margins);
        // Cuts overlong stored text to the length limit of TPrintMargins; the text is not checked
        // for being a number.
        for (std::size_t i = 0; i < fields.size(); ++i)
            *fields[i] = MainDB->getField(recordId, kMarginFields[i]).substr(0, kMarginMaxLength);
    }
    DefaultMargins(margins);
    return margins;
}

void WriteMarginsToRecord(const TPrintMargins& margins, std::int32_t recordId)
{
    if (!MainDB || recordId <= 0)
        return;
    const auto fields = fieldsOf(margins);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // "250" is stored as 100, while "-5" removes the field.
        std::int64_t mm = strToInt64M1(*fields[i]);
        if (mm > 100)
            mm = 100;
        if (mm < 0)
            MainDB->deleteField(recordId, kMarginFields[i]);
        else
            MainDB->setIntField(recordId, kMarginFields[i], mm);
    }
}
