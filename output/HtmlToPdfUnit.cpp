/*
 * Renders HTML to PDF bytes in memory with the own engine, and also converts HTML through
 * temporary files with the external converter. RenderHtmlToPdf parses the text, connects a PDF
 * adapter and a renderer, lays out and draws the pages, and leaves the bytes in the order's
 * outputStream, from where SaveRenderResult writes them to disk. SetRenderMargins has to run
 * before rendering if the print order's margins are to count. The converter functions pass a print
 * order down to convertHtmlFileToPdf and never touch a render order.
 */
#include "output/HtmlToPdfUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/InstanceTemp.h"
#include "foundation/StatusMsgList.h"
#include "output/HtmlConverter.h"
#include "output/HtmlRenderingUnit.h"
#include "output/HtmlUnit.h"
#include "output/OutputAdapterForPdfUnit.h"
#include "output/PdfDocument.h"
#include "output/PrintSettingsUnit.h"

#include <charconv>
#include <filesystem>

namespace
{

constexpr std::string_view kConvertRoutine = "convertHtmlFileToPdf()";

// Line breaks stand only between entries, so an empty list gives an empty text and one entry gives
// its line alone.
std::string joinedLines(const TErrorList& errors)
{
    std::string text;
    for (int i = 0; i < errors.count(); ++i) {
        if (i > 0)
            text += '\n';
        text += errors.line(i);
    }
    return text;
}

// The second condition rejects a number followed by anything else: "20mm" would otherwise pass as
// 20 but gives 0. A minus sign is accepted, a plus sign is not.
std::int32_t wholeNumberOr0(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The error_code overload keeps a missing or unreachable path from throwing; it simply counts as
// absent, as does a directory.
bool fileExists(const std::string& name)
{
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

// Lays the tree out, gives it pages and draws them; false when the pages leave no room for the content.
bool layOutAndDraw(THtmlRenderer& renderer)
{
    if (!renderer.layout())
        return false;
    // Positions are settled before pages are made, and drawing comes last, so a refusal by either
    // check leaves nothing drawn.
    renderer.positionPass();
    if (!renderer.paginate())
        return false;
    renderer.drawPages();
    return true;
}

} // namespace

void RenderHtmlToPdf(TStatusResult& result, TRenderOrder& order)
{
    // Failure is assumed from the start; each later step overwrites the code. Message and error
    // text are cleared so that nothing from an earlier run of the same order remains.
    result.code = Status::Error;
    result.message.clear();
    order.errorText.clear();

    TPdfDocument document(poCompressFonts | poCompressImages | poCompressText | poPageOriginAtTop);
    TPdfSection* section = document.addSection();

    auto html = std::make_unique<THtml>();
    if (!html->parseHtml(order.html)) {
        order.errorText = "Error parseHtml()";
        result.code = Status::StructureError;
        return;
    }
    html->collectStyleSheets();
    // Without elements the document has no error list of its own.
    TErrorList ownErrors;
    // This pointer may lead into the parsed document, which is handed to the renderer below. It is
    // read once more at the end of the function, so the renderer must keep the document until
    // then.
    TErrorList* errors = html->elementList() ? html->elementList()->errors() : &ownErrors;

    auto adapter = std::make_unique<TPdfAdapter>();
    adapter->landscape = order.landscape;
    adapter->setErrorList(errors);
    adapter->setDocument(&document, section);
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(order.marginTop, order.marginRight, order.marginBottom, order.marginLeft);

    // Declared after the PDF document and ownErrors, hence destroyed before them; the adapter it
    // takes over holds pointers to both the document and the error list.
    THtmlRenderer renderer;
    renderer.setAdapter(adapter.release(), true);
    renderer.setHtml(html.release(), true);
    result.code = renderer.transferHtmlToDOM();
    // Compared as unsigned, so a code with its top bit set also counts as a failure. The failed
    // code itself stays in the result; only the text goes to the error list.
    if (static_cast<std::uint32_t>(result.code) > code(Status::Ok)) {
        const std::string detail = result.message.empty() ? errorText(result.code) : result.message;
        (void)addError(errors, Status::Error, "Error transferHtmlToDOM()\r" + detail);
    } else if (!layOutAndDraw(renderer)) {
        // The layout refused (no content width or height): no PDF at all rather than empty pages.
        result.code = Status::Error;
    } else {
        std::string bytes;
        result.code = document.saveToString(bytes);
        if (isOk(result.code)) {
            // The stream is replaced only after a successful save. After a failed rendering an
            // older stream is still there, so callers need the result code to know whether the
            // bytes belong to this run.
            if (!order.outputStream)
                order.outputStream = std::make_unique<std::string>();
            *order.outputStream = std::move(bytes);
        }
    }
    // Filled after success as well, so a text here does not mean that the rendering failed.
    order.errorText = joinedLines(*errors);
}

// Looks only at the stream, not at the outcome of the rendering: false without a file name,
// without a stream or when writing fails.
bool SaveRenderResult(const TRenderOrder& order, const std::string& fileName)
{
    if (fileName.empty() || !order.outputStream)
        return false;
    return isOk(saveStringToFile(fileName, *order.outputStream));
}

void SetRenderMargins(TRenderOrder& order, const TPrintOrder& printOrder)
{
    const TPrintMargins margins = TPrintOrder::GetPrintMargins(&printOrder);
    order.marginTop = wholeNumberOr0(margins.MarginTop);
    order.marginRight = wholeNumberOr0(margins.MarginRight);
    order.marginBottom = wholeNumberOr0(margins.MarginBottom);
    order.marginLeft = wholeNumberOr0(margins.MarginLeft);
}

bool ConvertHtmlToPdfWithLibrary(const std::string& html, TPrintOrder* order)
{
    if (html.empty() || !order)
        return false;
    const std::vector<std::string> texts{html};
    return ConvertHtmlTextsToPdf(&texts, order);
}

// Works in three stages: write all texts, convert, delete the files. The stages share the file
// list, which holds only files that were written completely, so the last loop cleans up after
// success and failure alike.
bool ConvertHtmlTextsToPdf(const std::vector<std::string>* texts, TPrintOrder* order)
{
    if (!texts || !order)
        return false;
    std::vector<std::string> files;
    bool written = true;
    for (const std::string& text : *texts) {
        if (text.empty())
            continue;
        const std::string file = getTempFileName(".htm");
        if (file.empty()) {
            written = false;
            break;
        }
        if (!isOk(saveStringToFile(file, text))) {
            deleteFileNowOrLater(file);
            written = false;
            break;
        }
        files.push_back(file);
    }

    bool converted = false;
    if (written && !files.empty()) {
        // A ResultFile set by the caller is kept and not marked as temporary. The generated name
        // stays in the order even if the conversion fails.
        if (order->ResultFile.empty()) {
            order->ResultFile = getTempFileName(".pdf");
            order->ResultIsTemporary = true;
            deleteLater(order->ResultFile);
        }
        converted = convertHtmlFileToPdf(&files, order);
    }
    for (const std::string& file : files)
        deleteFileNowOrLater(file);
    return converted;
}

bool convertHtmlFileToPdf(const std::vector<std::string>* files, TPrintOrder* order)
{
    if (!files || !order || !isValidFullFileName(order->ResultFile))
        return false;
    const THtmlConverterSettings settings = htmlConverterSettings();
    const THtmlConverterRoad road = chooseHtmlConverterRoad(settings);
    // Only the chosen road is checked: initDLL() runs for the library alone, the search for the
    // program for the program alone.
    if (road == THtmlConverterRoad::None || (road == THtmlConverterRoad::Library && !initDLL()) ||
        (road == THtmlConverterRoad::Program && !wkHtmlToPdfProgramPresent(settings)))
        return false;

    std::vector<std::string> usable;
    for (const std::string& file : *files)
        if (!file.empty() && fileExists(file))
            usable.push_back(file);

    bool converted = false;
    std::string detail;
    if (road == THtmlConverterRoad::Library) {
        const TPrintMargins margins = TPrintOrder::GetPrintMargins(order);
        wkHtmlToXDynamic::TConversionJob job;
        job.globals = {{"out", order->ResultFile},
                       {"dpi", "300"},
                       {"useCompression", "true"},
                       {"imageDPI", "300"},
                       {"imageQuality", "90"},
                       {"orientation", order->Landscape ? "Landscape" : "Portrait"},
                       {"margin.left", margins.MarginLeft + "mm"},
                       {"margin.right", margins.MarginRight + "mm"},
                       {"margin.top", margins.MarginTop + "mm"},
                       {"margin.bottom", margins.MarginBottom + "mm"}};
        // Each file is an object of its own, so header and footer settings are repeated for every
        // one; the order of the files becomes the order in the PDF.
        for (const std::string& file : usable) {
            job.objects.push_back({{"page", file},
                                   {"web.enableJavascript", "false"},
                                   {"load.blockLocalFileAccess", "false"},
                                   {"header.fontSize", "10"},
                                   {"header.left", order->HeaderLeft},
                                   {"header.right", order->HeaderRight},
                                   {"header.spacing", order->HeaderSpacing},
                                   {"footer.right", order->FooterRight},
                                   {"footer.spacing", order->FooterSpacing}});
        }
        converted = !job.objects.empty() && convertWithLibraryHelper(settings, job);
    } else if (usable.size() == 1) {
        converted = convertWithProgram(settings, *order, usable.front(), detail);
    } else {
        // The program takes one input file only (its unpatched build cannot join documents).
        detail = usable.empty() ? "no input file" : "more than one input file";
    }

    if (converted)
        logStatus(0, Status::Ok, kConvertRoutine, {}, order->ResultFile);
    else
        logStatus(3, Status::Error, kConvertRoutine, detail, order->ResultFile);
    return converted;
}
