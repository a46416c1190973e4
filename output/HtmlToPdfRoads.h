#pragma once
// The output side of HTML to PDF. Two roads: the own engine (render/HtmlToPdf.h), which gets its margins from the
// print order here, and the external wkhtmltox converter, which gets the HTML as temporary files and writes the
// PDF file itself with a running header and footer. The output dispatch chooses between them.
#include "render/HtmlToPdfUnit.h"

#include <string>
#include <vector>

class TPrintOrder;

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
