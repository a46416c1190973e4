#pragma once
// The HTML/CSS-to-PDF engine, stage by stage (each stage's unit in render/):
//   1. tokenizer: HTML text to a flat element list with paired end tags       XmlAsListUnit.h, HtmlEntities.h
//   2. HTML document: nesting classes, parents and the structure check          HtmlUnit.h
//   3. style sheets: the built-in sheet, linked files, <style> elements; CSS    CssFilesUnit.h, CssSelectors.h,
//      values and declarations, matched per element                              CssValues.h, CssNamedValues.h
//   4. style properties: fonts, colours, lengths and boxes from declarations    StyleProps.h, FontStoreUnit.h
//   5. draw-element tree: block and text elements built from the document       HtmlRenderingUnit.h, DOMUnit.h
//   6. layout: widths, wrapped lines and heights; tables reflowed               WidthResolver.h, TableReflowUnit.h
//   7. positions and pagination on the output device                            HtmlRenderingUnit.h
//   8. drawing through the device: the PDF adapter on libharu, with the fonts   OutputAdapterForPdfUnit.h,
//      embedded from the font index (FreeType) and images from files            FontCache.h, ImageFile.h
//   9. the PDF document, written to memory                                       PdfDocument.h
// RenderHtmlToPdf runs them all for one document; the engine reports into its error list and never opens a box.
// It links only foundation/ and platform/ with libharu and FreeType.
#include "render/HtmlToPdfUnit.h"
