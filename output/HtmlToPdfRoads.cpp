/*
 * Turns HTML texts or files into a PDF through an external converter, and copies print margins
 * into a render order for the own engine. ConvertHtmlToPdfWithLibrary wraps one text in a list for
 * ConvertHtmlTextsToPdf, which writes temporary files and passes their names to
 * convertHtmlFileToPdf, where the converter is picked and the outcome logged. The print order
 * carries data both ways: it supplies margins, header and footer texts, and it receives a
 * ResultFile if it came without one.
 */
#include "output/HtmlToPdfRoads.h"

#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/InstanceTemp.h"
#include "foundation/StatusMsgList.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"

#include <charconv>
#include <filesystem>

namespace
{

constexpr std::string_view kConvertRoutine = "convertHtmlFileToPdf()";

// The whole text must be digits with at most a leading minus: "15" gives 15, while "12.5" stops at
// the point and gives 0. Empty, blank-padded and overflowing texts also give 0.
std::int32_t wholeNumberOr0(const std::string& text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace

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
        // This file is not in the list yet, so the loop at the end would miss it; it is deleted
        // here because a failed save may leave part of it behind.
        if (!isOk(saveStringToFile(file, text))) {
            deleteFileNowOrLater(file);
            written = false;
            break;
        }
        files.push_back(file);
    }

    bool converted = false;
    // One text that could not be written cancels the whole PDF instead of leaving a gap in it. If
    // all texts are empty, the order stays unchanged and the result is false.
    if (written && !files.empty()) {
        if (order->ResultFile.empty()) {
            order->ResultFile = getTempFileName(".pdf");
            order->ResultIsTemporary = true;
            // Registered before the conversion, so the file is due for deletion even when the
            // conversion fails.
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
    if (road == THtmlConverterRoad::None || (road == THtmlConverterRoad::Library && !initDLL()) ||
        (road == THtmlConverterRoad::Program && !wkHtmlToPdfProgramPresent(settings)))
        return false;

    // Missing files are dropped without a message. Of two names with one missing, one usable file
    // remains, which the program road still accepts.
    std::vector<std::string> usable;
    for (const std::string& file : *files)
        if (!file.empty() && isRegularFile(file))
            usable.push_back(file);

    bool converted = false;
    std::string detail;
    if (road == THtmlConverterRoad::Library) {
        // The margin texts go to the library as they are, with the unit appended: "12.5" becomes
        // "12.5mm" here, whereas SetRenderMargins would turn it into 0.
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
        // Without a usable file the helper is not called; the failure is then logged with an empty
        // detail, which only the program road fills.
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
