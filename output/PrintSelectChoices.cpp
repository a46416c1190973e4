/*
 * Carries the dialog's decisions into the print order and settles which template the order uses.
 * ResolveOrderTemplate loads a template definition into the order and selects its solution.
 * CloseQuery later copies the choices over and checks them against that template, which it may
 * replace by the standard Word file, and asks for an export file where one is needed.
 */
#include "output/PrintSelectChoices.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "output/HtmlConverter.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "output/TemplateStoreUnit.h"
#include "output/WordDocOLEUnit.h"
#include "shell/MainSettings.h"
#include "shell/ProgramFiles.h"

namespace
{

constexpr int kModalYes = 6;

// Resolved as if Word were missing: a Word template (kept, or refused without fallback) needs the Word test.
bool needsWord(std::int32_t code)
{
    return code == kSolutionOwnWordFile || code == kSolutionStandardWord || code == kSolutionFormTemplate ||
           code == kSolutionWordUnavailable;
}

} // namespace

bool TPrintSelectChoices::InitialSignPad(bool signPadFlag)
{
    return signPadFlag && SigPadEnabled;
}

int TPrintSelectChoices::ChosenWhatIndex() const
{
    for (const TWhatChoice& choice : What)
        if (choice.checked)
            return choice.number;
    return 0;
}

void TPrintSelectChoices::ReadChoices(TPrintOrder& order) const
{
    order.WhatIndex = static_cast<std::uint8_t>(ChosenWhatIndex());
    order.Landscape = LandscapeChecked;
    // PDF is the default and the later checks override it, so Word wins when both the Word and the
    // spreadsheet box are checked.
    order.OutputKind = kOutputPdf;
    if (ExcelChecked)
        order.OutputKind = kOutputSpreadsheet;
    if (WordChecked)
        order.OutputKind = kOutputWord;
    // Cleared first, so that signing flags from an earlier reading do not survive a change to Word
    // or spreadsheet output.
    order.SignPad = false;
    order.SignAutostart = false;
    if (order.OutputKind == kOutputPdf) {
        order.SignPad = SignPadChecked;
        order.SignAutostart = SignAutostartChecked;
    }
    if (!FieldListSet || !Columns)
        return;
    // The two counts may differ; columns beyond the shorter one keep their hidden flag. A nil
    // column is skipped without shifting the checks of those after it.
    const int lines = std::min(Columns->count(), static_cast<int>(FieldChecked.size()));
    for (int i = 0; i < lines; ++i)
        if (TTableCol* col = Columns->col(i))
            col->Hidden = !FieldChecked[static_cast<std::size_t>(i)];
}

bool TPrintSelectChoices::CloseQuery(TPrintOrder* order, int modalResult,
                                     const TExportFileChooser& chooseExportFile) const
{
    if (!order)
        return true;
    // Done before the result is looked at, so the order and the column flags take the choices even
    // when the dialog is cancelled.
    ReadChoices(*order);
    if (modalResult != mrOk && modalResult != kModalYes)
        return true;
    // A name from an earlier attempt must not remain when this one is refused or is not for a
    // spreadsheet.
    order->ExportFile.clear();
    if (order->OutputKind == kOutputWord && !order->Template.IsWord && !UseStandardWordTemplate(order->Template)) {
        (void)showError(lngNumberedText(kNoWordTemplateText));
        return false;
    }
    if (order->OutputKind == kOutputSpreadsheet) {
        const std::string file =
            chooseExportFile ? chooseExportFile(DefaultExcelFileName(order->ListName)) : std::string();
        if (file.empty())
            return false;
        order->ExportFile = file;
    }
    return true;
}

std::string StandardWordTemplateOf(const TTemplateSolutionRec& solution)
{
    if (solution.id != 0 || solution.IsWord)
        return {};
    std::string file;
    TemplateName(file, solution.dskind, solution.transtype, true, true);
    // Word is asked about only when a file was found, which spares the slow test otherwise.
    return !file.empty() && WordAvailable() ? file : std::string();
}

bool UseStandardWordTemplate(TTemplateSolutionRec& solution)
{
    const std::string file = StandardWordTemplateOf(solution);
    if (file.empty())
        return false;
    solution.IsWord = true;
    solution.WordFile = file;
    solution.SolutionCode = kSolutionStandardWord;
    return true;
}

void ResolveOrderTemplate(TPrintOrder& order, std::int32_t templateId, const std::function<void()>& beforeSlowStep)
{
    // Both slow steps below may announce themselves; the flag lets only the first one reach the
    // callback.
    bool slowStepAnnounced = false;
    const auto announce = [&] {
        if (!slowStepAnnounced && beforeSlowStep)
            beforeSlowStep();
        slowStepAnnounced = true;
    };
    TTemplateSolutionRec& solution = order.Template;
    if (templateId != 0) {
        solution.id = templateId;
        (void)LoadTemplateDef(solution);
    } else {
        ResetTemplateDef(solution, order.RecordKind, order.TransferMode);
    }
    ApplyTemplateDef(solution);
    if (WordState == kWordStateUnknown) {
        // A trial on a copy, as if Word were missing: its solution code tells whether the Word
        // test matters, while the order's own template stays as it is for the real selection
        // below.
        TTemplateSolutionRec probe = solution;
        SelectTemplateSolution(probe, false, true, true, false);
        if (needsWord(probe.SolutionCode))
            announce();
    }
    SelectTemplateSolution(solution, WordAvailable(), true, true, true);
    // The library is needed only for an HTML template, and only when the settings choose that road
    // and it is not loaded yet.
    if (!solution.IsWord && !WkHtmlToXLoaded() &&
        chooseHtmlConverterRoad(htmlConverterSettings()) == THtmlConverterRoad::Library) {
        announce();
        (void)initDLL();
    }
}
