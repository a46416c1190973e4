#include "render/HtmlToPdfUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/WaitPanelUnit.h"
#include "render/HtmlRenderingUnit.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "render/PdfDocument.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace
{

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

void report(const TRenderOrder& order, int percent)
{
    if (order.progress)
        order.progress(percent);
}

// Below this many bytes a document is converted in well under a second: its stages leave the panel's bar alone.
constexpr std::size_t kLongDocument = 200'000;

// The shares of a long list's time up to the end of each stage; the pages are drawn between the last two.
constexpr int kParsed = 15;
constexpr int kTreeBuilt = 35;
constexpr int kLaidOut = 60;
constexpr int kPaginated = 70;
constexpr int kDrawn = 95;

// The order's report as a work's, for the steps a stage lends its stretch to.
TWorkProgress workProgress(const TRenderOrder& order)
{
    if (!order.progress)
        return {};
    return [&order](std::int64_t done, std::int64_t total) {
        report(order, static_cast<int>(total > 0 ? done * 100 / total : 0));
    };
}

// The steps inside a stage (each pass over a long list's rows) move the bar across the stage's stretch, each on from
// where the one before left it: the bar never falls back.
void lendStage(std::optional<TLentProgress>& lent, const TRenderOrder& order, int from, int to)
{
    lent.reset();
    if (order.progress)
        lent.emplace(workProgress(order), from, to);
}

// Lays the built tree out, gives it pages and draws them; false when the pages leave no room for the content.
bool layOutAndDraw(THtmlRenderer& renderer, const TRenderOrder& order)
{
    report(order, kTreeBuilt);
    std::optional<TLentProgress> lent;
    lendStage(lent, order, kTreeBuilt, kLaidOut);
    if (!renderer.layout(true))
        return false;
    lent.reset();
    report(order, kLaidOut);
    lendStage(lent, order, kLaidOut, kPaginated);
    renderer.positionPass();
    renderer.releaseLines();
    if (!renderer.paginate())
        return false;
    lent.reset();
    report(order, kPaginated);
    std::function<void(std::int32_t, std::int32_t)> pageDone;
    if (order.progress) {
        pageDone = [&order](std::int32_t page, std::int32_t pages) {
            report(order, kPaginated + (kDrawn - kPaginated) * page / std::max(pages, 1));
        };
    }
    renderer.drawPages(pageDone, true);
    return true;
}

} // namespace

void RenderHtmlToPdf(TStatusResult& result, TRenderOrder& order)
{
    result.code = Status::Error;
    result.message.clear();
    order.errorText.clear();
    order.userMessages.clear();

    // The stages of a long document move the bar of the panel standing over it; not those of a short one, nor of one
    // nobody listens to: that one stands under a panel counting something else (a batch's documents).
    const TStandingPanelBarsKept barsKept(!order.progress || order.html.size() < kLongDocument);
    TPdfDocument document(poCompressFonts | poCompressImages | poCompressText | poPageOriginAtTop);
    TPdfSection* section = document.addSection();

    auto html = std::make_unique<THtml>();
    // A long table's rows stay text, laid out one by one as they are drawn, rather than a tree of all of them.
    std::optional<TLentProgress> lent;
    lendStage(lent, order, 0, kParsed);
    const bool parsed = html->parseHtmlKeepingText(std::move(order.html));
    lent.reset();
    std::string().swap(order.html);
    if (!parsed) {
        order.errorText = "Error parseHtml()";
        if (html->elementList() && html->elementList()->errors()->count() > 0)
            order.errorText += '\n' + joinedLines(*html->elementList()->errors());
        if (!html->structureError().empty())
            order.userMessages.push_back(html->structureError());
        result.code = Status::StructureError;
        return;
    }
    html->collectStyleSheets();
    report(order, kParsed);
    // Without elements the document has no error list of its own.
    TErrorList ownErrors;
    TErrorList* errors = html->elementList() ? html->elementList()->errors() : &ownErrors;

    auto adapter = std::make_unique<TPdfAdapter>();
    const TPdfAdapter& device = *adapter; // owned by the renderer below
    adapter->landscape = order.landscape;
    adapter->setErrorList(errors);
    adapter->setDocument(&document, section);
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(order.marginTop, order.marginRight, order.marginBottom, order.marginLeft);

    THtmlRenderer renderer;
    renderer.setAdapter(adapter.release(), true);
    renderer.setHtml(html.release(), true);
    lendStage(lent, order, kParsed, kTreeBuilt);
    result.code = renderer.transferHtmlToDOM(true);
    lent.reset();
    if (static_cast<std::uint32_t>(result.code) > code(Status::Ok)) {
        const std::string detail = result.message.empty() ? errorText(result.code) : result.message;
        (void)addError(errors, Status::Error, "Error transferHtmlToDOM()\r" + detail);
    } else if (!layOutAndDraw(renderer, order)) {
        // The layout refused (no content width or height): no PDF at all rather than empty pages.
        result.code = Status::Error;
    } else if (!device.lostContent().empty()) {
        // A receipt with a text left out (no font for it) must not pass for a complete one.
        result.code = Status::Error;
        result.message = device.lostContent();
    } else {
        std::string bytes;
        lendStage(lent, order, kDrawn, 100);
        result.code = document.saveToString(bytes);
        lent.reset();
        if (isOk(result.code)) {
            if (!order.outputStream)
                order.outputStream = std::make_unique<std::string>();
            *order.outputStream = std::move(bytes);
            report(order, 100);
        }
    }
    order.errorText = joinedLines(*errors);
    order.userMessages = device.faults();
}

bool SaveRenderResult(const TRenderOrder& order, const std::string& fileName)
{
    if (fileName.empty() || !order.outputStream)
        return false;
    return isOk(saveStringToFile(fileName, *order.outputStream));
}
