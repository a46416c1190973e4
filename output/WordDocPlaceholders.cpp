// Texts found and replaced in the main story, and a template's placeholders filled with a sampler's values.
#include "output/WordDocInternal.h"
#include "output/WordDocOLEUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/InstanceTemp.h"
#include "foundation/TextChars.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "tables/FieldCatalogue.h"
#include "tables/TableUnit.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace worddoc
{

namespace
{

// Word's limit for a replacement text, in UTF-16 units.
constexpr std::size_t kMaxReplacement = 255;
// Three units below the limit, the room the "..." takes: 252 + 3 gives 255 again.
constexpr std::size_t kCutReplacement = 252;

// The placeholder values come HTML-escaped from the expansion; this gives back the plain text.
std::string unescapeHtmlValue(std::string_view value)
{
    // Only these five entities are turned back; none is the start of another, so their order does
    // not matter.
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}};
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        bool matched = false;
        if (value[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (value.substr(i, entity.size()) == entity) {
                    out += c;
                    // Steps past the whole entity, so the character just written is not read
                    // again: "&amp;lt;" gives "&lt;", not "<".
                    i += entity.size();
                    matched = true;
                    break;
                }
        // A lone "&" or an entity not listed, such as "&nbsp;", is copied byte by byte.
        if (!matched)
            out += value[i++];
    }
    return out;
}

// At most 255 UTF-16 units; a longer text becomes its first 252 units (whole characters) and "...".
std::string cutReplacement(std::string_view text)
{
    std::size_t units = 0;
    // A byte offset into the UTF-8 text, whereas units counts UTF-16.
    std::size_t cutAt = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence seq = utf8ShapeAt(text, i);
        // A byte that starts no valid sequence counts as one character, so that the loop still
        // moves on.
        const std::size_t len = seq.length ? seq.length : 1;
        // A code point from 0x10000 up takes two units and is not split: with 251 units counted,
        // it would make 253, so the cut falls before it and the result has 254.
        const std::size_t charUnits = seq.codePoint >= 0x10000 ? 2 : 1;
        // Only the first character past 252 units sets the cut. The count runs on to the end, as a
        // text of 254 units passes this point and yet is returned whole.
        if (cutAt == std::string_view::npos && units + charUnits > kCutReplacement)
            cutAt = i;
        units += charUnits;
        i += len;
    }
    if (units <= kMaxReplacement)
        return std::string(text);
    // More than 255 units means that some character passed 252, so cutAt is set here.
    return std::string(text.substr(0, cutAt)) + "...";
}

// The occurrences of the search texts, left to right and without overlap; at one position the first listed text
// that matches wins. Replacement values are never searched again.
std::vector<Hit> findHits(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<Hit> hits;
    for (std::size_t j = 0; j < text.size();) {
        bool matched = false;
        for (const auto& [what, value] : pairs)
            if (!what.empty() && text.compare(j, what.size(), what) == 0) {
                // The hit points at the value inside pairs, which must therefore outlive the hits
                // and stay unchanged.
                hits.push_back({j, what.size(), &value});
                j += what.size();
                matched = true;
                break;
            }
        if (!matched)
            ++j;
    }
    return hits;
}

} // namespace

} // namespace worddoc

// Selects the first occurrence as its paragraph's start in the XML plus an offset and length in
// the paragraph's merged text, which is where InsertTable puts its table. A text that runs across
// two paragraphs is not found. A search that fails leaves nothing selected.
bool TWordOLE::FindText(std::string_view text)
{
    m_hasSelection = false;
    if (!m_open)
        return fail(TWordError::NoDocument);
    if (text.empty())
        return false;
    for (const worddoc::Paragraph& p : worddoc::scanParagraphs(m_members[m_main].bytes, m_prefix)) {
        const std::size_t hit = p.merged.find(text);
        if (hit != std::string::npos) {
            m_selection = p.start;
            m_selStart = hit;
            m_selLength = text.size();
            m_hasSelection = true;
            return true;
        }
    }
    return false;
}

// Unlike FindText, leaves the selection alone and reports no error when no document is open.
bool TWordOLE::ContainsText(std::string_view text)
{
    if (!m_open || text.empty())
        return false;
    for (const worddoc::Paragraph& p : worddoc::scanParagraphs(m_members[m_main].bytes, m_prefix))
        if (p.merged.find(text) != std::string::npos)
            return true;
    return false;
}

bool TWordOLE::ReplaceAll(std::string_view findText, std::string_view replacement)
{
    return ReplaceEach({{std::string(findText), std::string(replacement)}});
}

// True only when something was replaced. False without an error means that no search text was
// found or all were empty. Where two texts match at one place, the order of the pairs decides.
bool TWordOLE::ReplaceEach(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (!m_open)
        return fail(TWordError::NoDocument);
    // Filled completely before the first findHits, since the hits point at the strings in it.
    std::vector<std::pair<std::string, std::string>> cut;
    for (const auto& [what, value] : pairs)
        if (!what.empty())
            cut.emplace_back(what, worddoc::cutReplacement(value));
    if (cut.empty())
        return false;
    std::string& xml = m_members[m_main].bytes;
    // Gathered for all paragraphs while the XML is unchanged, then applied together: an edit made
    // at once would shift the offsets of the paragraphs after it.
    std::vector<worddoc::Edit> edits;
    for (const worddoc::Paragraph& p : worddoc::scanParagraphs(xml, m_prefix)) {
        const std::vector<worddoc::Hit> hits = worddoc::findHits(p.merged, cut);
        if (!hits.empty())
            worddoc::replacementEdits(p, hits, m_prefix, edits);
    }
    if (edits.empty())
        return false;
    worddoc::applyEdits(xml, edits);
    // The selection's offset refers to the XML as it was before the edits.
    m_hasSelection = false;
    return true;
}

std::vector<std::string> TWordOLE::ParagraphTexts() const
{
    std::vector<std::string> texts;
    if (!m_open)
        return texts;
    for (const worddoc::Paragraph& p : worddoc::scanParagraphs(m_members[m_main].bytes, m_prefix)) {
        std::string text;
        for (const worddoc::TextPiece& piece : p.pieces)
            text += piece.separator ? std::string(1, piece.separator) : piece.text;
        texts.push_back(std::move(text));
    }
    return texts;
}

void FillWordPlaceholders(const TPlaceholderList& list, TWordOLE& document, TValuesSampler* sampler)
{
    if (!sampler || !LoadFieldCatalogue(FieldCatalogue, true))
        return;
    sampler->DoorsWithBreaks = false;
    // All values in one pass, before the tables: a record text that reads like a placeholder stays as it is.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> listSearches;
    std::string value;
    for (int i = 0; i < list.count(); ++i) {
        const TPlaceholder* p = list.placeholder(i);
        if (p->NewName.empty())
            continue;
        // A placeholder is expanded only once one of its aliases occurs in the document, and then
        // once for both aliases.
        bool expanded = false;
        for (const std::string* alias : {&p->SecondAlias, &p->FirstAlias}) {
            if (alias->empty())
                continue;
            const std::string search = "#" + *alias + "#";
            // These stand for the whole table and wait until the texts are replaced.
            if (*alias == "List" || *alias == "KeyTable") {
                listSearches.push_back(search);
                continue;
            }
            if (!document.ContainsText(search))
                continue;
            if (!expanded) {
                expanded = true;
                // Without a value the placeholder's text stays in the document, and its other
                // alias is not tried.
                if (ExpandPlaceholderTag(p->NewName, sampler, value) != kPlaceholderExpanded)
                    break;
                value = worddoc::unescapeHtmlValue(value);
            }
            // An empty value takes the ", " that joins it to the next one along ("Bearbeitet von: #User#, #Today#"),
            // as the HTML templates' suffix does.
            if (value.empty())
                pairs.emplace_back(search + ", ", "");
            // Comes after the longer search with ", ", because the first listed match wins; the
            // other way round the comma would be left over.
            pairs.emplace_back(search, value);
        }
    }
    if (!pairs.empty())
        (void)document.ReplaceEach(pairs);
    // Without a table in ListObject the list placeholders stay as they are. FindText must come
    // right before InsertTable, which takes its place from the selection.
    if (const auto* table = dynamic_cast<const TTable*>(sampler->ListObject))
        for (const std::string& search : listSearches)
            if (document.FindText(search))
                (void)document.InsertTable(table);
}

// Works on a temporary copy, so the template itself is not changed. Placeholders that find no
// match do not count as failure: the result hangs on opening and saving.
bool FillWordTemplate(const std::string& templateFile, TValuesSampler* sampler, const std::string& resultFile,
                      int format, TWordError* error)
{
    TWordError failure = TWordError::None;
    bool ok = false;
    const std::string copy = getTempFileName(fs::path(templateFile).extension().string());
    if (copy.empty() || !copyFileChecked(templateFile, copy, false, true, false)) {
        failure = TWordError::Unreadable;
    } else {
        // The block ends the document object's life before the copy is deleted below.
        TWordOLE word;
        if (word.Connect() && word.OpenDocument(copy, false)) {
            FillWordPlaceholders(PlaceholderList(), word, sampler);
            ok = word.SaveAs(resultFile, format);
        }
        // Read while the object still exists; it is passed on only when ok is false.
        failure = word.LastError();
    }
    if (!copy.empty())
        deleteFileNowOrLater(copy);
    if (error)
        *error = ok ? TWordError::None : failure;
    return ok;
}
