#pragma once
// The own engine's HTML-to-PDF conversion: parse, style, lay out and draw onto PDF pages in memory. The output
// side (output/HtmlToPdfRoads.h) chooses between it and the external converter.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One conversion by the own engine.
struct TRenderOrder {
    std::string html; // the complete document, UTF-8; emptied once parsed (the elements copy what they need)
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
    // The errors the user is shown, each once, in order (also lines of errorText). The engine opens no box: its
    // caller shows these.
    std::vector<std::string> userMessages;
    // Called as the conversion advances, with the share done in percent (rising, 100 last); a long list takes
    // seconds, and its wait panel shows how far it got.
    std::function<void(int percent)> progress;
};

// The own engine: Status::Ok with the PDF in the order's stream. 71 when the HTML cannot be parsed; the tree's
// code when no tree can be built; 10 when the pages leave no room for the content, or when a text could not be
// drawn (no font for it; the result's message says which): nothing is written then.
void RenderHtmlToPdf(TStatusResult& result, TRenderOrder& order);
// Writes the order's PDF to the file (created or overwritten); false for an empty name or without a PDF.
bool SaveRenderResult(const TRenderOrder& order, const std::string& fileName);
