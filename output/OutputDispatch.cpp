/*
 * Turns a filled print order into a finished file and hands that file on to the user. RunTemplate
 * picks the Word or the HTML run; the HTML run converts alias placeholders, expands the template
 * with the order's sampler and passes the text to MakePdf, which chooses between the converter and
 * the own engine. The order carries the state the steps share: ResultFile, ResultIsTemporary,
 * OwnEngine, Stopped and ResultState are set along the way and read by later steps.
 * AfterOutputActions therefore needs a ResultFile from an earlier run, and ShowAfterPdf needs that
 * or an ExportFile.
 */
#include "output/OutputDispatch.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/InstanceTemp.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StoppableWait.h"
#include "output/AfterPDFUnit.h"
#include "output/HtmlConverter.h"
#include "output/HtmlToPdfRoads.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/SignPadUnit.h"
#include "output/WordDocOLEUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellWait.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace
{

bool dispatchTerminating()
{
    return shellContext().terminating && shellContext().terminating();
}

// The year comes first, so names that begin with this text sort by day. With a four-digit year it
// takes 11 of the 16 bytes, terminator included.
std::string dispatchIsoToday()
{
    const TPackedDate today = todayPacked();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", packedYear(today), packedMonth(today), packedDay(today));
    return text;
}

// Skipping an empty part keeps a missing holder or marking from leaving a double blank: "A", ""
// and "B" give "A B".
void appendPart(std::string& name, const std::string& part)
{
    if (part.empty())
        return;
    if (!name.empty())
        name += ' ';
    name += part;
}

// Without a database, or for an id of 0 or less, the name is empty and appendPart then drops it.
// The id is narrowed to the 32 bits getName is called with.
std::string recordName(std::int64_t id)
{
    if (!MainDB || id <= 0)
        return {};
    return MainDB->getName(static_cast<std::int32_t>(id));
}

// The converter road: its own file handling; a failure is the converter's and is reported, not hidden.
void makePdfWithConverter(TStatusResult& status, const std::string& html, TPrintOrder* order)
{
    status.code = Status::Ok;
    status.message.clear();
    if (!ConvertHtmlToPdfWithLibrary(html, order))
        status.code = Status::DllError;
}

// The file is named and written only after the layout has succeeded, so a failed conversion leaves
// an earlier ResultFile untouched.
void makePdfWithOwnEngine(TStatusResult& status, std::string html, TPrintOrder* order)
{
    TRenderOrder render;
    render.html = std::move(html); // the engine frees it once parsed
    render.landscape = order->Landscape;
    SetRenderMargins(render, *order);
    // The conversion moves the bar on from where the work before it (writing a long list's rows) left it.
    IWaitPanel* const panel = OutputWaitPanel();
    // The bar's position as a percentage: 30 of 200 gives 30 * 100 / 200 = 15, and the conversion
    // then runs from 15 to 100. The test for a maximum above 0 also prevents a division by zero.
    const int from =
        panel && panel->progressMax() > 0 ? std::clamp(panel->progressPos() * 100 / panel->progressMax(), 0, 100) : 0;
    if (TWorkProgress report = partOfProgress(panelProgress(panel), from, 100))
        render.progress = [report = std::move(report)](int percent) { report(percent, 100); };
    RenderHtmlToPdf(status, render);
    // The engine opens no box of its own; its faults for the user are shown here, each once.
    for (const std::string& message : render.userMessages)
        (void)showError(message);
    if (static_cast<std::uint32_t>(status.code) > static_cast<std::uint32_t>(Status::Ok)) {
        // A message that came with the status is kept; the engine's error text only fills an empty
        // one.
        if (status.message.empty())
            status.message = render.errorText;
        return;
    }
    // A repeated run finds its earlier temporary file here. If that cannot be deleted, for example
    // because a viewer holds it open, the name is cleared and the next block takes a fresh one.
    if (order->ResultIsTemporary && isRegularFile(order->ResultFile)) {
        std::error_code error;
        if (!std::filesystem::remove(order->ResultFile, error))
            order->ResultFile.clear();
    }
    if (order->ResultFile.empty()) {
        order->ResultFile = getTempFileName(".pdf");
        order->ResultIsTemporary = true;
        deleteLater(order->ResultFile);
    }
    if (!SaveRenderResult(render, order->ResultFile))
        status.code = Status::CannotCreateFile;
}

} // namespace

namespace
{

// Both the progress of the list rows and MakePdf ask this. RunHtmlTemplate can still set OwnEngine
// between the two calls when it finds a picture; the rows have then moved no bar, and the
// conversion starts from wherever the bar stands.
bool ownEngineMakes(const TPrintOrder& order)
{
    return order.OwnEngine || chooseHtmlConverterRoad(htmlConverterSettings()) == THtmlConverterRoad::None;
}

} // namespace

TListWritingProgress::TListWritingProgress(const TPrintOrder* order)
{
    constexpr int kRowsWritten = 10;
    if (IWaitPanel* panel = OutputWaitPanel(); panel && order && ownEngineMakes(*order))
        m_lent.emplace(panelProgress(panel), 0, kRowsWritten);
}

void MakePdf(TStatusResult& status, std::string html, TPrintOrder* order)
{
    status.message.clear();
    if (html.empty()) {
        status.code = Status::EmptyString;
        return;
    }
    if (!order) {
        status.code = Status::ParameterError;
        return;
    }
    // The own engine is the default; the converter only when asked for and set up.
    if (!ownEngineMakes(*order))
        makePdfWithConverter(status, html, order);
    else
        makePdfWithOwnEngine(status, std::move(html), order);
}

namespace
{

// A wait of the output was stopped since stopsBefore and the output failed for that: said once, in the user's words,
// in place of the failures that follow from it; the order keeps it for its callers.
bool outputStopped(TPrintOrder* order, std::uint64_t stopsBefore)
{
    if (waitsStoppedSoFar() == stopsBefore)
        return false;
    // The flag limits the message to one per run; RunTemplate clears it before each run.
    if (!order->Stopped) {
        order->Stopped = true;
        (void)showInfo(lngGermanOrEnglish("Das Drucken wurde abgebrochen.", "The printing was stopped.").Text);
    }
    return true;
}

} // namespace

bool RunHtmlTemplate(TPrintOrder* order)
{
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(order);
    if (!sampler) {
        DebugShowMessage("Err #36");
        return false;
    }
    // A preview must not use up a document number: with this flag documentNumberValue yields
    // "0000" instead of drawing the next one.
    if (order->RunMode == kRunEditorPreview)
        sampler->ZeroDocNumber = true;
    const std::string templateText = order->Template.HtmlText;
    if (templateText.empty()) {
        (void)showError(lngGermanOrEnglish("Druckvorlage nicht gefunden", "Print template not found").Text);
        return false;
    }
    // The conversion changes its text in place, so it works on a copy; templateText stays as it
    // was for the Err #37 message.
    std::string converted = templateText;
    (void)ConvertAliasPlaceholders(converted);
    std::string html;
    int structuralLine = 0;
    int unknownLine = 0;
    std::string unknown;
    {
        // The block ends the rows' share of the progress bar before MakePdf reads the bar's
        // position.
        const TListWritingProgress writing(order);
        ExpandTemplate(html, converted, sampler, structuralLine, unknownLine, unknown);
    }
    if (dispatchTerminating())
        return false;
    if (html.empty()) {
        DebugShowMessage("Err #37\rXmlErrInLine = " + std::to_string(structuralLine) + "\rVarErrInLine = " +
                         std::to_string(unknownLine) + "\runknownVar = " + unknown + "\r\r" + templateText);
        return false;
    }
    // Pictures are laid out by the own engine only.
    if (html.find("<img src=\"") != std::string::npos)
        order->OwnEngine = true;

    TStatusResult status;
    // Taken just before MakePdf, so only a wait stopped during the conversion counts as the reason
    // for its failure.
    const std::uint64_t stopsBefore = waitsStoppedSoFar();
    MakePdf(status, std::move(html), order);
    if (static_cast<std::uint32_t>(status.code) > static_cast<std::uint32_t>(Status::Ok)) {
        if (outputStopped(order, stopsBefore))
            return false;
        DebugShowMessage("Err #38a\r" + statusResultText(status));
        return false;
    }
    if (!isRegularFile(order->ResultFile)) {
        DebugShowMessage("Err #38b");
        return false;
    }
    // A time already set is kept, so repeating the output does not change the document's time.
    if (order->DocumentTime == 0)
        order->DocumentTime = nowLocal();
    return true;
}

bool RunWordTemplate(TPrintOrder* order)
{
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(order);
    if (!sampler) {
        DebugShowMessage("Err #36w");
        return false;
    }
    if (order->RunMode == kRunEditorPreview)
        sampler->ZeroDocNumber = true;
    const std::string& templateFile = order->Template.WordFile;
    if (templateFile.empty()) {
        (void)showError(lngGermanOrEnglish("Druckvorlage nicht gefunden", "Print template not found").Text);
        return false;
    }
    if (dispatchTerminating())
        return false;
    const bool asDocx = order->OutputKind == kOutputWord;
    // The file needs its name before filling, since FillWordTemplate is given it as the target.
    // The extension matches the format passed below.
    if (order->ResultFile.empty()) {
        order->ResultFile = getTempFileName(asDocx ? ".docx" : ".pdf");
        order->ResultIsTemporary = true;
        deleteLater(order->ResultFile);
    }
    // Filling works on a temporary copy of the template; only the PDF step needs LibreOffice.
    TWordError error = TWordError::None;
    const std::uint64_t stopsBefore = waitsStoppedSoFar();
    const bool ok =
        FillWordTemplate(templateFile, sampler, order->ResultFile, asDocx ? kWordFormatDocx : kWordFormatPdf, &error);
    if (!ok) {
        // Checked before the converter message, because a stopped wait has already been explained
        // to the user.
        if (outputStopped(order, stopsBefore))
            return false;
        if (error == TWordError::ConverterMissing)
            (void)showErrorNumbered(208);
        return false;
    }
    if (order->DocumentTime == 0)
        order->DocumentTime = nowLocal();
    return isRegularFile(order->ResultFile);
}

bool RunTemplate(TPrintOrder* order)
{
    // Stopped is cleared here and not in the two runs, so a caller that starts one of them
    // directly must clear it itself. A null order goes on to RunHtmlTemplate, which asks for the
    // sampler before it touches the order.
    if (order)
        order->Stopped = false;
    if (order && order->Template.IsWord)
        return RunWordTemplate(order);
    return RunHtmlTemplate(order);
}

void AfterOutputActions(TPrintOrder* order)
{
    if (!order || order->ResultFile.empty())
        return;
    if (order->SignPad && order->RunMode != kRunEditorPreview && order->OutputKind == kOutputPdf &&
        SigningProgramAvailable()) {
        const std::int32_t mode = order->TransferMode;
        // The range test protects the array index; a mode outside it goes on with an empty set
        // name.
        const std::string_view setName =
            mode >= tmOrder && mode <= tmNotDamaged ? TransferModeNames[static_cast<std::size_t>(mode)] : "";
        // When signing does not start, control falls through and the PDF is opened like any other
        // result.
        if (SignPdfWithPad(order->ResultFile, setName, order->SignAutostart)) {
            order->ResultState = kResultSigning;
            return;
        }
    }
    order->ResultState = order->OutputKind == kOutputWord ? kResultWordOpened : kResultOpened;
    (void)OpenUrl(order->ResultFile);
}

void ShowAfterPdf(TPrintOrder* order)
{
    if (!order)
        return;
    // An export comes first, even in a preview, and ends the method without the after-PDF window.
    if (!order->ExportFile.empty()) {
        order->ResultState = kResultExported;
        (void)ExploreSelectFile(order->ExportFile);
        return;
    }
    if (order->RunMode == kRunEditorPreview || order->ResultFile.empty())
        return;
    // Lets the dialog that led here close before the window comes up.
    ProcessMessagesCounted();
    if (desktopServices().sleep)
        desktopServices().sleep(50);
    TPrintOrder* shown = order;
    RunAfterPdfWindow(shown);
}

// Each part is optional and is added in a fixed order; textToFileName runs last because names and
// words from the data may hold characters a file name cannot.
std::string DefaultDocumentName(const TPrintOrder* order)
{
    std::string name = dispatchIsoToday();
    if (order) {
        if (const TValuesSampler* sampler = order->Sampler) {
            std::string holder = recordName(sampler->RecordOfKind[kKindPerson]);
            // Only the holder's blanks are replaced, so that "Front Desk" becomes "Front_Desk" and
            // stays one word among the parts joined by blanks.
            for (char& c : holder)
                if (c == ' ')
                    c = '_';
            appendPart(name, holder);
            const std::string keyName = recordName(sampler->ItemId);
            // The key system is named only together with a key; without a key name both are left
            // out.
            if (!keyName.empty())
                appendPart(name, KeySystemNameOfItem(sampler->ItemId) + " " + keyName);
            const int copy = sampler->Values.indexOfName("item.copyid");
            if (copy >= 0)
                appendPart(name, sampler->Values.valueFromIndex(copy));
        }
        const std::int32_t mode = order->TransferMode;
        // The bounds keep the index within the words used here, and an entry of "-" adds nothing
        // to the name.
        if (mode >= 0 && mode <= 12 && CoreWords[static_cast<std::size_t>(mode)] != "-")
            appendPart(name, CoreWords[static_cast<std::size_t>(mode)]);
    }
    std::string fileName;
    textToFileName(fileName, name, 255);
    return fileName;
}
