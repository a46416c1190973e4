#pragma once
// The HTML-to-PDF driver. Two roads: the own engine (parse, style, lay out and draw onto PDF pages in memory), and
// the external wkhtmltox converter, which gets the HTML as temporary files and writes the PDF file itself with a
// running header and footer. The output dispatch chooses between them.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPrintOrder;

// One conversion by the own engine.
struct TRenderOrder {
    std::string html; // the complete document, UTF-8
    bool landscape = false;
    // Whole millimetres.
    std::int32_t marginTop = 0;
    std::int32_t marginRight = 0;
    std::int32_t marginBottom = 0;
    std::int32_t marginLeft = 0;
    // The PDF; made by the conversion when absent.
    std::unique_ptr<std::string> outputStream;
    // The engine's error list after the conversion, one line per error.
    std::string errorText;
};

// The own engine: Status::Ok with the PDF in the order's stream. 71 when the HTML cannot be parsed; the tree's
// code when no tree can be built; 10 when the pages leave no room for the content (nothing is written then).
void RenderHtmlToPdf(TStatusResult& result, TRenderOrder& order);
// Writes the order's PDF to the file (created or overwritten); false for an empty name or without a PDF.
bool SaveRenderResult(const TRenderOrder& order, const std::string& fileName);
// Fills the order's margins from the print order's margin texts (0 for a text that is not a whole number).
void SetRenderMargins(TRenderOrder& order, const TPrintOrder& printOrder);

// The converter road for one text: false for an empty text or without print order.
bool ConvertHtmlToPdfWithLibrary(const std::string& html, TPrintOrder* order);
// Every non-empty text becomes a temporary .htm file and one page object of the PDF, in order; the files are
// deleted afterwards, also after a failure. An empty ResultFile becomes a temporary .pdf (ResultIsTemporary).
bool ConvertHtmlTextsToPdf(const std::vector<std::string>* texts, TPrintOrder* order);
// Converts the existing files into the order's ResultFile and logs the outcome under "convertHtmlFileToPdf()".
// False without log entry when no converter is available or ResultFile is not an absolute file name.
bool convertHtmlFileToPdf(const std::vector<std::string>* files, TPrintOrder* order);
