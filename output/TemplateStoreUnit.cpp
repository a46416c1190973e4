/*
 * Lists, loads and saves the print templates kept as records in MainDB, and decides which template
 * a print job uses. A job's solution is first filled from its definition by ApplyTemplateDef;
 * SelectTemplateSolution then settles on a Word file or an HTML text and leaves the reason in
 * SolutionCode. Loading and saving have to agree on the field names and on the quoting of the html
 * text. Saving runs under write access and a record lock, while listing and loading take neither.
 */
#include "output/TemplateStoreUnit.h"

#include "foundation/CommaText.h"
#include "foundation/FileCtrl2.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/NumberParse.h"
#include "foundation/PgmSet.h"
#include "foundation/StringList.h"
#include "output/OutputQuittungUnit.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/ViewSettings.h"

#include <filesystem>

namespace
{

// A whole number, else 0.
std::int64_t wholeNumberOrZero(const std::string& text)
{
    // strToInt64M1 answers -1 for text that is no number, so a negative result counts only when
    // the text really is "-1". Other negative numbers become 0 as well.
    const std::int64_t n = strToInt64M1(text);
    return n < 0 && text != "-1" ? 0 : n;
}

// An HTML text without an own one: the standard template (3), else none at all (8).
void resolveHtml(TTemplateSolutionRec& solution, std::int32_t transtype)
{
    solution.IsWord = false;
    // An own text keeps the code set by the caller: 1 for a plain HTML template, 2 after a
    // fallback from Word. Only without one is the code replaced by 3 or 8.
    if (!solution.HtmlText.empty())
        return;
    LoadDefaultTemplateText(solution.HtmlText, solution.dskind, transtype);
    solution.SolutionCode = solution.HtmlText.empty() ? kSolutionNoTemplate : kSolutionStandardHtml;
}

} // namespace

void ListTemplateDefs(std::uint8_t dskind, std::int32_t transtype, TItemList& ids)
{
    ids.clear();
    if (!MainDB)
        return;
    TItemList all;
    MainDB->listIdsOfClass(kKindPrintTemplate, all);
    for (int i = 0; i < all.count(); ++i) {
        const auto id = static_cast<std::int32_t>(all.get(i));
        if (!MainDB->isActive(id))
            continue;
        if (wholeNumberOrZero(MainDB->getField(id, "dskind")) == dskind &&
            wholeNumberOrZero(MainDB->getField(id, "transtype")) == transtype)
            ids.add(id);
    }
}

void FillTemplateNames(std::uint8_t dskind, std::int32_t transtype, TStringList& strings)
{
    strings.beginUpdate();
    strings.clear();
    TItemList ids;
    ListTemplateDefs(dskind, transtype, ids);
    for (int i = 0; i < ids.count(); ++i) {
        const auto id = static_cast<std::int32_t>(ids.get(i));
        strings.addObjectInt(MainDB->getField(id, "n"), id);
    }
    // Also reached without a database, since the list is empty then; for the same reason the loop
    // above uses MainDB only when it exists.
    if (ids.count() == 0)
        strings.add(lngNumberedText(kNoOwnTemplateText));
    strings.endUpdate();
}

bool LoadTemplateDef(TTemplateDsRec& def)
{
    if (!MainDB || def.id <= 0 || MainDB->getClass(def.id) != kKindPrintTemplate)
        return false;
    def.name = MainDB->getField(def.id, "n");
    const std::int64_t kind = wholeNumberOrZero(MainDB->getField(def.id, "dskind"));
    // A kind that does not fit the byte becomes 0 instead of wrapping: 256 and -1 both give 0.
    def.dskind = kind >= 0 && kind <= 255 ? static_cast<std::uint8_t>(kind) : 0;
    def.transtype = static_cast<std::int32_t>(wholeNumberOrZero(MainDB->getField(def.id, "transtype")));
    def.useWord = MainDB->getField(def.id, "useWord");
    def.WordFN = MainDB->getField(def.id, "WordFN");
    def.html = commaTextUnquote(MainDB->getField(def.id, "html"));
    def.margins = ReadMarginsOfRecord(def.id);
    return true;
}

void ApplyTemplateDef(TTemplateSolutionRec& solution)
{
    solution.SolutionCode = kSolutionOwnHtml;
    solution.IsWord = !solution.useWord.empty();
    solution.WordFile = IsDataPathMacro(solution.WordFN) ? ExpandDataPathMacro(solution.WordFN) : solution.WordFN;
    solution.HtmlText = solution.html;
}

// The definition is applied even when loading fails; the solution then rests on the fields it
// already held, so callers have to look at the result.
bool LoadAndApplyTemplateDef(TTemplateSolutionRec& solution, std::int32_t id)
{
    solution.id = id;
    const bool loaded = LoadTemplateDef(solution);
    ApplyTemplateDef(solution);
    return loaded;
}

void SelectTemplateSolution(TTemplateSolutionRec& solution, bool wordAvailable, bool checkExistence,
                            bool missingIsError, bool fallbackAllowed)
{
    // Sets code 1 and the Word flag that the branches below start from; every later outcome only
    // overwrites these.
    ApplyTemplateDef(solution);
    const std::int32_t transtype = solution.transtype;
    // Only the standard template (id 0) without Word flag and HTML text may turn into a form
    // template here. An own record stays HTML even when its text is empty.
    if (!solution.IsWord && wordAvailable && solution.id == 0 && solution.HtmlText.empty()) {
        const std::string form = FormTemplateFile(solution.dskind, transtype);
        if (!form.empty()) {
            solution.IsWord = true;
            solution.WordFile = form;
            solution.SolutionCode = kSolutionFormTemplate;
            return;
        }
    }
    if (solution.IsWord && !wordAvailable) {
        solution.IsWord = false;
        if (!fallbackAllowed) {
            solution.SolutionCode = kSolutionWordUnavailable;
            return;
        }
        // Code 2 lasts only if the definition has its own HTML text; otherwise resolveHtml changes
        // it to 3 or 8.
        solution.SolutionCode = kSolutionWordFellBackToHtml;
        resolveHtml(solution, transtype);
        return;
    }
    if (solution.IsWord) {
        solution.SolutionCode = kSolutionOwnWordFile;
        // A Word template without a file name takes the form template first and then the standard
        // Word file. The existence check below applies only to a file named by the definition.
        if (solution.WordFile.empty()) {
            const std::string form = FormTemplateFile(solution.dskind, transtype);
            if (!form.empty()) {
                solution.WordFile = form;
                solution.SolutionCode = kSolutionFormTemplate;
                return;
            }
            TemplateName(solution.WordFile, solution.dskind, transtype, true, true);
            if (!solution.WordFile.empty())
                solution.SolutionCode = kSolutionStandardWord;
        } else if (checkExistence && !isRegularFile(solution.WordFile)) {
            if (missingIsError) {
                solution.SolutionCode = kSolutionWordFileMissing;
                return;
            }
            // Emptying the name leads into the fallback below. With fallbackAllowed and no own
            // HTML text, the code goes from 4 to 2 and ends as 3 when a standard text exists.
            solution.WordFile.clear();
            solution.IsWord = false;
        }
        // Two cases meet here: no standard Word file was found, or the named file is missing and
        // that is no error.
        if (solution.WordFile.empty()) {
            solution.IsWord = false;
            if (!fallbackAllowed) {
                solution.SolutionCode = kSolutionWordFileMissing;
                return;
            }
            solution.SolutionCode = kSolutionWordFellBackToHtml;
            resolveHtml(solution, transtype);
        }
        return;
    }
    resolveHtml(solution, transtype);
}

bool SaveTemplateDef(TTemplateDsRec& def)
{
    if (!MainDB)
        return false;
    TMiniDB& db = *MainDB;
    TWriteAccess access(db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)db.reloadDB();
    // The document kinds are written only for a new record; saving an existing one leaves its
    // stored kinds as they are.
    if (def.id <= 0) {
        const std::int32_t id = db.newRecord(kKindPrintTemplate);
        if (id <= 0)
            return false;
        db.setIntField(id, "dskind", def.dskind);
        db.setIntField(id, "transtype", def.transtype);
        def.id = id;
    }
    TRecordLock lock(db, def.id, true, access);
    if (!lock.locked())
        return false;
    db.setField(def.id, "n", def.name);
    // Relies on the write access and record lock taken above, which WriteMarginsToRecord expects
    // of its caller.
    WriteMarginsToRecord(def.margins, def.id);
    if (!def.html.empty())
        db.setField(def.id, "html", commaTextQuote(def.html));
    // The field is removed because any text in it marks a Word template.
    if (def.useWord.empty())
        db.deleteField(def.id, "useWord");
    else
        db.setField(def.id, "useWord", def.useWord);
    db.setField(def.id, "WordFN", def.WordFN);
    // The record lock was taken under the write access, so it is released first. The list text is
    // updated after both are given up.
    lock.unlock();
    access.end();
    db.updateListText(def.id);
    return true;
}
